#include <gtest/gtest.h>

#include <filesystem>

#include "platform/atomic_file.h"
#include "platform/in_memory_keychain.h"
#include "storage/protected_local_key_provider.h"
#include "test_support/temp_folder.h"
#include "wallet/local_wallet_store.h"

namespace velmora::wallet {
namespace {

namespace fs = std::filesystem;
using storage::ProtectedLocalDataStoreError;

struct StoreFixture {
    velmora::test::TempFolder dir;
    std::shared_ptr<platform::InMemoryKeychain> keychain = std::make_shared<platform::InMemoryKeychain>();
    std::shared_ptr<storage::KeychainProtectedLocalKeyProvider> keys =
        std::make_shared<storage::KeychainProtectedLocalKeyProvider>(keychain);
    LocalWalletStore store{keys, dir.path()};

    void writeLegacy(const std::string& owner, const std::string& text) const {
        fs::create_directories(store.directory());
        platform::writeFileAtomically(store.legacyURL(owner), text);
    }
};

LocalWalletProfile wallet(std::string id, std::string name) {
    return {std::move(id), std::move(name), "SP2J6ZY48GV1EZ5V2V5RB9MP66SW86PYKKNRV9EJ7", LocalWalletNetwork::mainnet,
            *records::parseISO8601("2025-01-02T03:04:05Z")};
}

std::string legacyDocument(const std::string& owner, int version) {
    return R"({"ownerKey":")" + owner + R"(","schemaVersion":)" + std::to_string(version) +
           R"(,"wallets":[{"address":"SP2J6ZY48GV1EZ5V2V5RB9MP66SW86PYKKNRV9EJ7","createdAt":"2025-01-02T03:04:05Z","id":"w1","name":"Main","network":"mainnet"}]})";
}

TEST(LocalWalletStore, FilesAndRoundTrip) {
    StoreFixture f;
    EXPECT_EQ(f.store.directory(), f.dir / "Wallets");
    EXPECT_EQ(f.store.encryptedURL("owner-a").filename(),
              "wallets-" + storage::ProtectedLocalDataStore::ownerComponent("owner-a") + ".tolvaprotected");
    EXPECT_NE(f.store.encryptedURL("Owner-A"), f.store.encryptedURL("owner-a"));

    EXPECT_TRUE(f.store.load("owner-a").empty());
    EXPECT_FALSE(fs::exists(f.store.directory()));  // a read creates nothing

    const std::vector<LocalWalletProfile> list{wallet("w2", "Savings"), wallet("w1", "Main")};
    f.store.save(list, "owner-a");
    EXPECT_EQ(f.store.load("owner-a"), list);
    EXPECT_EQ(platform::readFile(f.store.encryptedURL("owner-a")).find("Savings"), std::string::npos);
    EXPECT_TRUE(f.store.load("Owner-A").empty());

    const std::string text = LocalWalletStore::encode({wallet("w1", "Main")}, "owner-a");
    EXPECT_LT(text.find("\"ownerKey\""), text.find("\"schemaVersion\""));
    EXPECT_LT(text.find("\"schemaVersion\""), text.find("\"wallets\""));
    EXPECT_LT(text.find("\"address\""), text.find("\"createdAt\""));
    EXPECT_NE(text.find("\"createdAt\": \"2025-01-02T03:04:05Z\""), std::string::npos);

    f.store.save({}, "owner-a");
    EXPECT_TRUE(f.store.load("owner-a").empty());
}

TEST(LocalWalletStore, MigratesLegacyFileOnce) {
    StoreFixture f;
    f.writeLegacy("owner-a", legacyDocument("owner-a", 1));
    EXPECT_EQ(f.store.load("owner-a"), std::vector{wallet("w1", "Main")});
    EXPECT_FALSE(fs::exists(f.store.legacyURL("owner-a")));
    EXPECT_TRUE(fs::exists(f.store.encryptedURL("owner-a")));
    EXPECT_EQ(f.store.load("owner-a"), std::vector{wallet("w1", "Main")});

    // A save deletes a legacy twin after the encrypted write.
    f.writeLegacy("owner-a", legacyDocument("owner-a", 1));
    f.store.save({}, "owner-a");
    EXPECT_FALSE(fs::exists(f.store.legacyURL("owner-a")));
}

TEST(LocalWalletStore, RefusesAnotherOwnerOrSchema) {
    for (const auto& [owner, version] : {std::pair{"owner-b", 1}, std::pair{"owner-a", 2}}) {
        StoreFixture f;
        f.writeLegacy("owner-a", legacyDocument(owner, version));
        for (int load = 0; load < 2; ++load) {
            try {
                f.store.load("owner-a");
                ADD_FAILURE() << "loaded " << owner << " " << version;
            } catch (const ProtectedLocalDataStoreError& e) {
                EXPECT_EQ(e, ProtectedLocalDataStoreError::invalidEnvelope());
            }
        }
        EXPECT_FALSE(fs::exists(f.store.legacyURL("owner-a")));
        EXPECT_TRUE(fs::exists(f.store.encryptedURL("owner-a")));
    }
}

TEST(LocalWalletStore, DamagedEncryptedFileYieldsToLegacyAndIsNeverSavedOver) {
    StoreFixture f;
    f.store.save({wallet("w1", "Main")}, "owner-a");
    const fs::path url = f.store.encryptedURL("owner-a");
    std::string envelope = platform::readFile(url);
    envelope[envelope.size() - 5] = envelope[envelope.size() - 5] == 'A' ? 'B' : 'A';
    platform::writeFileAtomically(url, envelope);

    EXPECT_THROW(f.store.load("owner-a"), ProtectedLocalDataStoreError);
    // A save of a list that never loaded would drop the stored wallets.
    EXPECT_THROW(f.store.save({wallet("w9", "New")}, "owner-a"), ProtectedLocalDataStoreError);
    EXPECT_EQ(platform::readFile(url), envelope);

    f.writeLegacy("owner-a", legacyDocument("owner-a", 1));
    EXPECT_EQ(f.store.load("owner-a"), std::vector{wallet("w1", "Main")});
    EXPECT_NE(platform::readFile(url), envelope);
}

TEST(LocalWalletStore, MalformedLegacyFileStaysInPlace) {
    StoreFixture f;
    f.writeLegacy("owner-a", R"({"ownerKey":"owner-a","schemaVersion":1,"wallets":[{"id":"w1"}]})");
    EXPECT_THROW(f.store.load("owner-a"), records::DecodingError);
    EXPECT_TRUE(fs::exists(f.store.legacyURL("owner-a")));
    EXPECT_FALSE(fs::exists(f.store.encryptedURL("owner-a")));
}

}  // namespace
}  // namespace velmora::wallet
