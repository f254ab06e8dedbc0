#pragma once
#include <QCoroTask>
#include <QCoreApplication>
#include <QEventLoop>
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "app/local_app_session.h"
#include "platform/in_memory_keychain.h"
#include "test_support/fake_authenticator.h"
#include "test_support/local_https_server.h"
#include "test_support/temp_folder.h"

namespace velmora::app::test {

// A machine whose state each test sets.
class FakeEnvironment final : public PlatformEnvironment {
public:
    std::uint64_t memoryBytes = 16ull << 30;
    double storageGB = 100;
    ThermalState thermal = ThermalState::nominal;
    bool lowPower = false;

    std::uint64_t physicalMemoryBytes() const override { return memoryBytes; }
    double availableStorageGB() const override { return storageGB; }
    ThermalState thermalState() const override { return thermal; }
    bool isLowPowerModeEnabled() const override { return lowPower; }
};

using velmora::test::FakeAuthenticator;

// Stores, preferences and keychain in a private folder; the account server address is given.
struct AppTestHome {
    velmora::test::TempFolder folder;
    std::shared_ptr<platform::InMemoryKeychain> keychain = std::make_shared<platform::InMemoryKeychain>();
    std::shared_ptr<platform::UserDefaults> defaults =
        std::make_shared<platform::UserDefaults>(folder / "config" / "defaults.json");
    std::shared_ptr<FakeEnvironment> environment = std::make_shared<FakeEnvironment>();
    std::shared_ptr<FakeAuthenticator> authenticator = std::make_shared<FakeAuthenticator>();
    std::vector<std::string> openedUrls;
    // Files and folders handed to the desktop's default application.
    std::shared_ptr<std::vector<std::filesystem::path>> openedFiles = std::make_shared<std::vector<std::filesystem::path>>();

    // The inference service reads as missing unless the test picks one with serviceAt.
    AppServiceDependencies dependencies(const std::string& baseURL = "https://127.0.0.1:9") const;
    // Transport options starting the given program (a missing one reads as no runtime).
    static inference::PrivateInferenceTransportOptions serviceAt(const std::filesystem::path& program);
    // A program that is present but exits at once: the runtime reads as available, and every
    // request fails as the service being unreachable, without starting a real one.
    std::filesystem::path stubService() const;
    // A session token pair valid for an hour, as a sign-in would have stored it.
    void storeTokens() const;
    bool hasTokens() const;
    std::unique_ptr<Workspace> makeWorkspace(const std::string& baseURL = "https://127.0.0.1:9");
};

// The account server's answers the controller's flows need. "/user/me" answers with
// meStatus (200 gives the user); everything else of the snapshot is empty.
struct FakeAccountServer {
    std::atomic<int> meStatus{200};
    std::atomic<int> verifyStatus{200};
    std::string verifyError = "Invalid code.";
    std::string userID = "user-1";
    std::unique_ptr<velmora::test::LocalHTTPSServer> server;

    FakeAccountServer();
    std::string baseURL() const;
    int count(const std::string& target) const;
};

// A base address where nothing listens: every request fails to connect.
std::string unreachableBaseURL();

// Runs the event loop until the condition holds (or a generous limit passes).
bool waitUntil(const std::function<bool()>& condition, int milliseconds = 30'000);

// Runs the event loop until the task has finished and returns its result.
template <class T>
T runTask(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}
inline void runTask(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }

}  // namespace velmora::app::test
