#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/crypto.h"
#include "platform/secret_service_keychain.h"
#include "store_fixture.h"

namespace velmora::storage {
namespace {
namespace fs = std::filesystem;
using test::StoreFixture;

// A child process writes two documents in turn through the store and is killed with
// SIGKILL at random moments; the file must always be one whole document.
TEST(ProtectedStoreCrash, SigkillAtAnyMomentLeavesTheOldOrTheNewDocument) {
    StoreFixture f;
    const std::string first = platform::crypto::randomBytes(256 * 1024);
    const std::string second = platform::crypto::randomBytes(300 * 1024);
    f.store.write(first, "owner", "crash", f.encrypted);

    std::mt19937 random(20261214);
    int sawFirst = 0, sawSecond = 0;
    for (int round = 0; round < 60; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                for (unsigned i = 0;; ++i) f.store.write(i % 2 ? first : second, "owner", "crash", f.encrypted);
            } catch (...) {
                ::_exit(3);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 25000));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own with status " << status;

        const auto got = f.store.read(f.encrypted, f.legacy, "owner", "crash");
        ASSERT_TRUE(got.has_value()) << "round " << round << ": the file is missing";
        ASSERT_TRUE(*got == first || *got == second) << "round " << round << ": partial document";
        (*got == first ? sawFirst : sawSecond)++;
    }
    EXPECT_GT(sawFirst + sawSecond, 0);
}

// With no Secret Service on the bus, the user gets the keychain sentence: no crash and
// nothing written in the clear.
TEST(ProtectedStoreWithoutSecretService, ReportsTheKeychainFailure) {
    velmora::test::TempFolder dir;
    velmora::test::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "no-bus").string()).c_str());
    velmora::test::ScopedEnvironment display("DISPLAY", nullptr);
    velmora::test::ScopedEnvironment runtime("XDG_RUNTIME_DIR", dir.path().c_str());
    auto keychain = std::make_shared<platform::SecretServiceKeychain>(dir / "keychain.lock");
    ProtectedLocalDataStore store(std::make_shared<KeychainProtectedLocalKeyProvider>(keychain));
    const auto file = dir / "data/vault.tolvaprotected";
    try {
        store.write("secret", "owner", "data-vault", file);
        FAIL();
    } catch (const ProtectedLocalDataStoreError& e) {
        EXPECT_EQ(e.kind(), ProtectedLocalDataStoreError::Kind::keychainFailure);
        EXPECT_EQ(e.status(), platform::keychain_status::kNotAvailable);
        EXPECT_EQ(std::string(e.what()).rfind("Tolva could not unlock private local data. Keyring status: -25291 (", 0), 0u)
            << e.what();
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(store.read(file, dir / "data/vault.json", "owner", "data-vault"), std::nullopt);
}

}  // namespace
}  // namespace velmora::storage
