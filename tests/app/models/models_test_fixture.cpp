#include "models_test_fixture.h"

#include <fstream>

#include "storage/hugging_face_access_token_store.h"
#include "test_support/model_file_bytes.h"

namespace velmora::app::test {

void ModelsHome::open(velmora::test::LocalHTTPSServer::Handler handler, bool runtimeAvailable,
                      std::function<void(AppServiceDependencies&)> adjust) {
    hub = std::make_unique<velmora::test::LocalHTTPSServer>(std::move(handler));
    auto deps = home.dependencies(unreachableBaseURL());
    models::ModelHubSettings settings;
    settings.hubBaseURL = hub->baseURL();
    settings.fileHosts = {"localhost"};
    settings.certificateAuthorityFile = velmora::test::TestCertificate::shared().certificateFile;
    settings.connectTimeout = std::chrono::milliseconds(10'000);
    settings.idleTimeout = std::chrono::seconds(20);
    deps.modelHub = settings;
    if (runtimeAvailable) deps.inferenceTransportOptions = AppTestHome::serviceAt(home.stubService());
    if (adjust) adjust(deps);
    workspace = std::make_unique<Workspace>(deps, Workspace::Desktop{home.authenticator, [](const std::string&) {}});
    auto environment = home.environment;
    services().modelDownloadService->setAvailableStorageProbe(
        [environment](const std::filesystem::path&) { return environment->storageGB; });
    runTask(model().workspace()->bootstrapIfNeeded(true));
}

void ModelsHome::install(const inference::LocalModelDescriptor& descriptor, std::size_t bytes) const {
    const auto file = home.folder / "models" / "Models" / descriptor.id / descriptor.fileName;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(bytes, 'x');
}

void ModelsHome::storeHubToken(const std::string& token) const {
    storage::HuggingFaceAccessTokenStore(home.keychain).saveToken(token);
    model().setHasHuggingFaceAccessToken(true);
}

inference::LocalModelDescriptor hubModel(const ModelsHome& home, const std::string& name, double storageGB) {
    inference::LocalModelDescriptor d;
    d.id = "test-" + name;
    d.displayName = "Tiny " + name;
    d.fileName = "tiny.gguf";
    d.sourceURL = home.url("/o/" + name);
    d.downloadURL = home.url("/o/" + name + "/resolve/main/tiny.gguf?download=true");
    d.minimumMemoryGB = 4;
    d.estimatedStorageGB = storageGB;
    d.runtimeSupport = inference::LocalModelStore::customModelRuntimeSupport();
    return d;
}

std::string fileBytes(std::size_t size) { return velmora::test::modelFileBytes(size); }

}  // namespace velmora::app::test
