#pragma once
#include <atomic>
#include <filesystem>
#include <string>

#include "inference/local_model_descriptor.h"
#include "models/model_hub_settings.h"
#include "test_support/local_https_server.h"
#include "test_support/model_file_bytes.h"

namespace velmora::models::testing {

inline std::string fileBytes(std::size_t size) { return test::modelFileBytes(size); }

// Settings that reach a local server as the hub, with "localhost" (the same server) as its
// file host.
inline ModelHubSettings localHub(const test::LocalHTTPSServer& server) {
    ModelHubSettings settings;
    settings.hubBaseURL = server.baseURL();
    settings.fileHosts = {"localhost"};
    settings.certificateAuthorityFile = test::TestCertificate::shared().certificateFile;
    settings.connectTimeout = std::chrono::milliseconds(10'000);
    settings.idleTimeout = std::chrono::seconds(20);
    return settings;
}

inline inference::LocalModelDescriptor descriptorAt(const std::string& url, std::string fileName = "tiny.gguf") {
    inference::LocalModelDescriptor d;
    d.id = "test-public";
    d.displayName = "Tiny";
    d.fileName = std::move(fileName);
    d.sourceURL = url.substr(0, url.find("/resolve/"));
    d.downloadURL = url;
    d.minimumMemoryGB = 4;
    d.estimatedStorageGB = 0.1;
    return d;
}

}  // namespace velmora::models::testing
