#include "platform/trusted_certificates.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "test_support/temp_folder.h"

namespace velmora::platform {
namespace {
namespace fs = std::filesystem;

TEST(TrustedCertificates, OnlyARegularFileNamedBySslCertFileIsTrusted) {
    test::TempFolder folder;
    const fs::path certificate = folder / "authority.pem", fifo = folder / "fifo", link = folder / "link.pem";
    std::ofstream(certificate) << "-----BEGIN CERTIFICATE-----\n";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(certificate, link);
    const std::string file = certificate.string(), missing = (folder / "missing.pem").string(),
                      directory = folder.path().string(), pipe = fifo.string(), linked = link.string();
    const struct {
        const char* value;
        std::optional<fs::path> expected;
    } cases[] = {
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {missing.c_str(), std::nullopt},
        {directory.c_str(), std::nullopt},
        {pipe.c_str(), std::nullopt},  // never opened, so nothing can hang on it
        {file.c_str(), certificate},
        {linked.c_str(), link},  // a link to a regular file, as the system's bundles are
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        EXPECT_EQ(certificateAuthorityFileFrom(c.value), c.expected);
        const test::ScopedEnvironment variable("SSL_CERT_FILE", c.value);
        EXPECT_EQ(environmentCertificateAuthorityFile(), c.expected);
    }
}

}  // namespace
}  // namespace velmora::platform
