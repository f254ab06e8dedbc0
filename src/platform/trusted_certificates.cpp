#include "platform/trusted_certificates.h"

#include <cstdlib>
#include <system_error>

namespace velmora::platform {

std::optional<std::filesystem::path> certificateAuthorityFileFrom(const char* file) {
    if (!file || !*file) return std::nullopt;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    return std::filesystem::path(file);
}

std::optional<std::filesystem::path> environmentCertificateAuthorityFile() {
    return certificateAuthorityFileFrom(std::getenv("SSL_CERT_FILE"));
}

}  // namespace velmora::platform
