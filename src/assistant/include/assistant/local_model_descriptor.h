#pragma once
#include "inference/local_model_descriptor.h"

namespace velmora::assistant {

using inference::LocalModelDescriptor;

}  // namespace velmora::assistant
