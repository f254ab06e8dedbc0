#include "platform/app_identity.h"

namespace velmora::platform {

std::string bundleScoped(std::string_view suffix) {
    std::string out(kBundleIdentifier);
    out += suffix;
    return out;
}

}  // namespace velmora::platform
