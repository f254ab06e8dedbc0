#pragma once
#include <filesystem>
#include <optional>

namespace velmora::platform {

// The certificates every HTTPS client of this program trusts instead of the system's
// authorities: the file SSL_CERT_FILE names, when it is a regular file (OpenSSL's convention,
// which libcurl does not follow by itself), for servers behind a private certificate authority.
// None otherwise, and the system's authorities are used.
std::optional<std::filesystem::path> environmentCertificateAuthorityFile();
std::optional<std::filesystem::path> certificateAuthorityFileFrom(const char* file);

}  // namespace velmora::platform
