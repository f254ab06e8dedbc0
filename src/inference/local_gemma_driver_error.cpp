#include "inference/local_gemma_driver_error.h"

namespace velmora::inference {

LocalGemmaDriverError LocalGemmaDriverError::responseMissing() {
    return {Kind::responseMissing, std::string(driver_messages::kResponseMissing)};
}

LocalGemmaDriverError LocalGemmaDriverError::requestTimedOut() {
    return {Kind::requestTimedOut, std::string(driver_messages::kRequestTimedOut)};
}

std::string driver_messages::modelNotInstalled(std::string_view displayName) {
    return "Download " + std::string(displayName) + " from Models before enabling private local replies.";
}

}  // namespace velmora::inference
