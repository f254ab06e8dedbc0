#include "assistant/shared_records.h"

namespace velmora::assistant {

std::string_view storageName(ConversationSource source) { return records::rawValue(source); }

}  // namespace velmora::assistant
