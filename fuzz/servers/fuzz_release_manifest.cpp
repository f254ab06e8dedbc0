// Any body the release host could send: a manifest or nothing, and its build compared with
// this one's without trouble.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/update/release_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::app;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    if (const auto manifest = MacAppReleaseManifest::decode(body)) {
        (void)MacAppUpdateVersioning::isNewer(manifest->build, "52");
        (void)MacAppUpdateVersioning::isNewer("52", manifest->build);
    }
    (void)MacAppUpdateVersioning::compareNumerically(body.substr(0, size / 2), body.substr(size / 2));
    return 0;
}
