#include "app_test_fixture.h"

#include <QEventLoop>
#include <algorithm>
#include <fstream>
#include <QThreadPool>

#include "app/worker.h"
#include <QTimer>

#include "records/dates.h"
#include "records/token_pair.h"
#include "storage/protected_local_key_provider.h"
#include "fixture_files.h"
#include "test_support/local_https_server.h"

namespace velmora::app::test {

namespace {

// One QCoreApplication for the whole test program: coroutines resume through its event loop.
class QtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "app_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QCoreApplication>(argc, argv);
        // Tests hold several background reads at once; a two-core machine must not queue them.
        velmora::app::workerPool()->setMaxThreadCount(std::max(velmora::app::workerPool()->maxThreadCount(), 8));
    }
    void TearDown() override {
        velmora::app::finishWorkers();
        app_.reset();
    }

private:
    std::unique_ptr<QCoreApplication> app_;
};

[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

bool waitUntil(const std::function<bool()>& condition, int milliseconds) {
    for (int i = 0; i < milliseconds / 5 && !condition(); ++i) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return condition();
}

AppServiceDependencies AppTestHome::dependencies(const std::string& baseURL) const {
    AppServiceDependencies d;
    d.defaults = defaults;
    d.keychain = keychain;
    d.tokenStore = std::make_shared<storage::KeychainTokenStore>(keychain);
    account::AccountHTTPSettings settings;
    settings.certificateAuthorityFile = velmora::test::TestCertificate::shared().certificateFile;
    settings.connectTimeout = std::chrono::milliseconds(20'000);
    settings.idleTimeout = std::chrono::seconds(20);
    d.apiSession = std::make_shared<account::AccountHTTPSession>(settings);
    d.accountBaseURL = baseURL;
    auto keys = std::make_shared<storage::KeychainProtectedLocalKeyProvider>(keychain);
    d.localConversationStore = std::make_shared<storage::LocalConversationStore>(keys, folder / "data");
    d.guestWorkspaceStore = std::make_shared<storage::LocalGuestWorkspaceStore>(defaults);
    d.privateStoreDirectory = folder / "data";
    d.privateKeyProvider = keys;
    d.modelDirectory = folder / "models";
    d.environment = environment;
    d.generatedImagePreviewFolder = folder / "cache" / "previews";
    d.openWithDefaultApplication = [opened = openedFiles](const std::filesystem::path& path) { opened->push_back(path); };
    d.inferenceTransportOptions = serviceAt(folder / "no-inference-service");
    d.modelDownloadsRoot = folder / "downloads";
    // Life context reads a home of the test's own; no desktop tells which window is active.
    d.lifeContextLocations = lifecontext::test::homeLocations(folder.path());
    d.activeWindowSource = [] { return std::shared_ptr<lifecontext::ActiveWindowSource>(); };
    return d;
}

inference::PrivateInferenceTransportOptions AppTestHome::serviceAt(const std::filesystem::path& program) {
    inference::PrivateInferenceTransportOptions options;
    options.serviceExecutable = program;
    return options;
}

std::filesystem::path AppTestHome::stubService() const {
    const auto program = folder / "stub-service" / "private-tolva-inference-service";
    if (!std::filesystem::exists(program)) {
        std::filesystem::create_directories(program.parent_path());
        std::ofstream(program) << "#!/bin/sh\nexit 1\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    return program;
}

std::unique_ptr<Workspace> AppTestHome::makeWorkspace(const std::string& baseURL) {
    return std::make_unique<Workspace>(dependencies(baseURL),
                                       Workspace::Desktop{authenticator, [this](const std::string& url) {
                                                              openedUrls.push_back(url);
                                                          }});
}

}  // namespace velmora::app::test

namespace velmora::app::test {

void AppTestHome::storeTokens() const {
    storage::KeychainTokenStore store(keychain);
    records::TokenPair pair;
    pair.accessToken = "access-1";
    pair.refreshToken = "refresh-1";
    pair.expiresIn = 3600;
    store.saveTokens(records::StoredTokenPair::received(pair, records::currentDate()));
}

bool AppTestHome::hasTokens() const { return storage::KeychainTokenStore(keychain).loadTokens().has_value(); }

namespace {

std::string envelope(const nlohmann::ordered_json& data) {
    return nlohmann::ordered_json{{"success", true}, {"data", data}}.dump();
}

}  // namespace

FakeAccountServer::FakeAccountServer() {
    server = std::make_unique<velmora::test::LocalHTTPSServer>([this](const velmora::test::RecordedRequest& request) {
        const nlohmann::ordered_json user{
            {"id", userID}, {"phone", "+15551234567"}, {"createdAt", "2024-01-01T00:00:00Z"}};
        const std::string path = request.target.substr(0, request.target.find('?'));
        if (path == "/user/me") {
            if (meStatus != 200) return velmora::test::Reply(meStatus, R"({"success":false,"message":"No."})");
            return velmora::test::Reply(200, envelope(user));
        }
        if (path == "/user/refresh") {
            // A server that refuses the session refuses its refresh too.
            if (meStatus == 401) return velmora::test::Reply(401, R"({"success":false,"message":"Expired."})");
            return velmora::test::Reply(
                200, envelope({{"accessToken", "A3"}, {"refreshToken", "R3"}, {"expiresIn", 3600}}));
        }
        if (path == "/user/verify") {
            if (verifyStatus != 200) {
                return velmora::test::Reply(verifyStatus,
                                            nlohmann::ordered_json{{"success", false}, {"message", verifyError}}.dump());
            }
            return velmora::test::Reply(
                200, envelope({{"user", user}, {"tokens", {{"accessToken", "A2"}, {"refreshToken", "R2"}}}}));
        }
        if (path == "/user/signup" || path == "/user/signout") return velmora::test::Reply(200, envelope(nullptr));
        if (path == "/user/profile") return velmora::test::Reply(200, envelope({{"id", "profile-1"}}));
        if (path == "/user/traits" || path == "/user/memories" || path == "/threads") {
            return velmora::test::Reply(200, envelope(nlohmann::ordered_json::array()));
        }
        return velmora::test::Reply(404, R"({"success":false,"message":"Not found."})");
    });
}

std::string FakeAccountServer::baseURL() const { return server->baseURL(); }

int FakeAccountServer::count(const std::string& target) const {
    return static_cast<int>(server->requestsTo(target).size());
}

std::string unreachableBaseURL() { return "https://127.0.0.1:1"; }

}  // namespace velmora::app::test
