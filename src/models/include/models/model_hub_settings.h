#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "inference/local_model_descriptor.h"
#include "platform/trusted_certificates.h"

namespace velmora::models {

// Where the model hub is and how its answers are bounded. Tests point the hub at a local
// server and trust its certificate.
struct ModelHubSettings {
    // The hub's own origin: lists are read from it, and the access token goes to it only (the
    // same scheme, host and port).
    // Every address the catalog gives on the built-in hub is asked of this origin instead.
    std::string hubBaseURL{environmentHubBaseURL()};
    // Hosts the hub may redirect a file request to, over HTTPS only: a host matches a name
    // when it equals it or ends with "." and the name.
    std::vector<std::string> fileHosts{"huggingface.co", "hf.co"};
    // The certificates trusted for the hub instead of the system's (SSL_CERT_FILE, for a mirror
    // behind a private certificate authority).
    std::optional<std::filesystem::path> certificateAuthorityFile{platform::environmentCertificateAuthorityFile()};

    std::chrono::milliseconds connectTimeout{15'000};
    // A transfer slower than lowSpeedBytesPerSecond for idleTimeout ends: a server that trickles
    // bytes holds nothing for hours.
    std::chrono::seconds idleTimeout{60};
    long lowSpeedBytesPerSecond = 1024;
    std::chrono::seconds downloadTimeout{43'200};   // a whole model file
    std::chrono::seconds accessCheckTimeout{30};
    std::chrono::seconds sizeCheckTimeout{12};
    std::chrono::seconds listTimeout{60};
    std::size_t maximumListBytes = 32u << 20;       // one search answer or tree listing
    int maximumRedirects = 5;
    int maximumResumeAttempts = 5;                  // reconnections after a dropped transfer

    // HF_ENDPOINT when it holds an https address (the hub tools' convention for mirrors), without
    // a trailing "/"; else the built-in hub. Anything else is ignored, so the token never travels
    // in the clear.
    static std::string environmentHubBaseURL();
    static std::string hubBaseURLFrom(const char* endpoint);
    // An address on the built-in hub moved onto the given origin; any other address unchanged.
    static std::string rebasedOnHub(const std::string& url, const std::string& hubBaseURL);
};

}  // namespace velmora::models
