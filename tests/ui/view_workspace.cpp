#include "view_workspace.h"

#include <filesystem>
#include <fstream>

#include "app/app_services.h"
#include "images/local_image_model_download_service.h"
#include "models/model_download_service.h"
#include "app/models/models_facet.h"
#include "inference/local_model_benchmark.h"
#include "inference/local_model_store.h"

#include "records/dates.h"
#include "storage/keychain_token_store.h"
#include "storage/local_conversation_store.h"
#include "storage/local_guest_workspace_store.h"
#include "storage/protected_local_key_provider.h"
#include "fixture_files.h"
#include "test_support/local_https_server.h"

namespace velmora::ui::test {

ViewWorkspace::ViewWorkspace(bool runtimeAvailable, const std::function<void(app::AppServiceDependencies&)>& adjust)
    : ViewWorkspace(Options{{}, nullptr, runtimeAvailable, adjust}) {}

ViewWorkspace::ViewWorkspace(Options options) : options_(std::move(options)) { start(); }

void ViewWorkspace::restart() {
    workspace.reset();
    start();
}

void ViewWorkspace::start() {
    const Options& options = options_;
    app::AppServiceDependencies d;
    d.defaults = defaults;
    d.keychain = keychain;
    d.tokenStore = std::make_shared<storage::KeychainTokenStore>(keychain);
    account::AccountHTTPSettings http;
    if (!options.accountBaseURL.empty()) {
        http.certificateAuthorityFile = velmora::test::TestCertificate::shared().certificateFile;
    }
    d.apiSession = std::make_shared<account::AccountHTTPSession>(http);
    d.accountBaseURL = options.accountBaseURL.empty() ? "https://127.0.0.1:9" : options.accountBaseURL;
    auto keys = std::make_shared<storage::KeychainProtectedLocalKeyProvider>(keychain);
    d.localConversationStore = std::make_shared<storage::LocalConversationStore>(keys, folder / "data");
    d.guestWorkspaceStore = std::make_shared<storage::LocalGuestWorkspaceStore>(defaults);
    d.privateStoreDirectory = folder / "data";
    d.privateKeyProvider = keys;
    d.modelDirectory = folder / "models";
    d.environment = environment;
    d.modelDownloadsRoot = folder / "downloads";
    // Life context reads a home of the test's own; no desktop tells which window is active.
    d.lifeContextLocations = lifecontext::test::homeLocations(folder.path());
    d.activeWindowSource = [] { return std::shared_ptr<lifecontext::ActiveWindowSource>(); };
    d.inferenceTransportOptions.emplace();
    d.inferenceTransportOptions->serviceExecutable = folder / "no-inference-service";  // no runtime here
    if (options.runtimeAvailable) {
        const auto program = folder / "stub-service" / "private-tolva-inference-service";
        std::filesystem::create_directories(program.parent_path());
        std::ofstream(program) << "#!/bin/sh\nexit 1\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        d.inferenceTransportOptions->serviceExecutable = program;
    }
    if (options.adjust) options.adjust(d);
    workspace = std::make_unique<app::Workspace>(
        std::move(d), app::Workspace::Desktop{options.authenticator ? options.authenticator
                                                                    : std::make_shared<AcceptingAuthenticator>(),
                                              [this](const std::string& url) { openedUrls.push_back(url); }});
    // Downloads check the same free space the controller reports.
    const auto probe = [env = environment](const std::filesystem::path&) { return env->storageGB; };
    model().services().modelDownloadService->setAvailableStorageProbe(probe);
    model().services().localImageDownloadService->files().setAvailableStorageProbe(probe);
}

void ViewWorkspace::storeAccountTokens() {
    records::TokenPair pair;
    pair.accessToken = "access-1";
    pair.refreshToken = "refresh-1";
    pair.expiresIn = 3600;
    storage::KeychainTokenStore(keychain).saveTokens(records::StoredTokenPair::received(pair, records::currentDate()));
}

void ViewWorkspace::installModel(const inference::LocalModelDescriptor& descriptor, bool makeActive) {
    const auto file = folder / "models" / "Models" / descriptor.id / descriptor.fileName;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "GGUF";
    if (makeActive) defaults->set(inference::LocalModelStore::activeModelIDKey(), descriptor.id);
    model().models()->refreshLocalModelStatus();
}

void ViewWorkspace::markActiveModelVerified() {
    auto& services = model().services();
    auto records = services.localModelBenchmarkStore->loadAll();
    const auto id = model().models()->activeLocalModelID().toStdString();
    auto& record = records[id];
    record.modelID = id;
    record.recordPassedCheck("CPU", model().models()->localRuntimeSettingsValue().summary(), 0.4, 1.2,
                             inference::referenceDate(std::chrono::system_clock::now()));
    services.localModelBenchmarkStore->saveAll(records);
    model().models()->refreshLocalModelStatus();
}

QVariantMap ViewWorkspace::objects() const {
    return {{"appModel", QVariant::fromValue<QObject*>(&model())},
            {"appLock", QVariant::fromValue<QObject*>(&lock())},
            {"appUpdater", QVariant::fromValue<QObject*>(&updater())}};
}

QVariantList sessions(int count) {
    QVariantList list;
    for (int index = 0; index < count; ++index) {
        list << QVariantMap{{"id", QStringLiteral("session-%1").arg(index)},
                            {"title", QStringLiteral("Thread %1").arg(index + 1)},
                            {"modelDisplayName", QStringLiteral("Gemma 3 1B")}};
    }
    return list;
}

}  // namespace velmora::ui::test
