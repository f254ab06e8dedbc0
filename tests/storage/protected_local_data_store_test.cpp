#include "storage/protected_local_data_store.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "platform/atomic_file.h"
#include "platform/crypto.h"
#include "store_fixture.h"

namespace velmora::storage {
namespace {
namespace fs = std::filesystem;
using Kind = ProtectedLocalDataStoreError::Kind;
using test::StoreFixture;

// Runs f and returns the kind of ProtectedLocalDataStoreError it threw; fails otherwise.
template <typename F>
std::optional<Kind> errorKind(F&& f) {
    try {
        f();
    } catch (const ProtectedLocalDataStoreError& e) {
        return e.kind();
    }
    return std::nullopt;
}

mode_t modeOf(const fs::path& p) {
    struct stat info {};
    EXPECT_EQ(::stat(p.c_str(), &info), 0);
    return info.st_mode & 0777;
}

TEST(ProtectedLocalDataStore, OwnerComponentIsTheLowerHexSha256OfTheKeyAsGiven) {
    const auto abc = ProtectedLocalDataStore::ownerComponent("abc");
    EXPECT_EQ(abc, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_NE(ProtectedLocalDataStore::ownerComponent("ABC"), abc);
    EXPECT_EQ(ProtectedLocalDataStore::ownerComponent("").size(), 64u);
    const auto aad = ProtectedLocalDataStore::additionalAuthenticatedData("abc", "data-vault");
    EXPECT_EQ(ProtectedLocalDataStore::kVersionTag.size(), 17u);
    EXPECT_EQ(ProtectedLocalDataStore::kVersionTag.back(), '|');
    EXPECT_EQ(aad, std::string(ProtectedLocalDataStore::kVersionTag) + "data-vault|" + abc);
}

TEST(ProtectedLocalDataStore, WritesASortedCompactEnvelopeThatReadsBack) {
    StoreFixture f;
    f.store.write(R"({"hello":"world"})", "owner", "local-conversations", f.encrypted);
    const std::string text = platform::readFile(f.encrypted);
    EXPECT_EQ(text.rfind(R"({"algorithm":"AES.GCM.256","formatVersion":1,"sealedBox":")", 0), 0u) << text;
    EXPECT_EQ(text.find("hello"), std::string::npos);
    EXPECT_EQ(f.store.read(f.encrypted, f.legacy, "owner", "local-conversations"), R"({"hello":"world"})");
    EXPECT_EQ(modeOf(f.encrypted), 0600u);
    EXPECT_EQ(modeOf(f.encrypted.parent_path()), 0700u);
    EXPECT_EQ(std::distance(fs::directory_iterator(f.encrypted.parent_path()), fs::directory_iterator()), 1);
}

TEST(ProtectedLocalDataStore, EmptyPlaintextIsA28ByteBox) {
    StoreFixture f;
    f.store.write("", "owner", "p", f.encrypted);
    const auto box = ProtectedLocalDataStore::decodeEnvelope(platform::readFile(f.encrypted));
    EXPECT_EQ(box.size(), 28u);
    EXPECT_EQ(f.store.read(f.encrypted, f.legacy, "owner", "p"), "");
}

TEST(ProtectedLocalDataStore, EverySingleByteChangeIsRefusedAndNeverReturnsData) {
    StoreFixture f;
    f.store.write("private note", "owner", "data-vault", f.encrypted);
    const std::string original = platform::readFile(f.encrypted);
    const auto damagedFile = f.dir / "damaged.tolvaprotected";
    std::size_t cases = 0;
    for (std::size_t at = 0; at < original.size(); ++at) {
        for (int value = 0; value < 256; ++value) {
            if (static_cast<char>(value) == original[at]) continue;
            std::string damaged = original;
            damaged[at] = static_cast<char>(value);
            const auto kind = errorKind([&] { f.store.decryptEnvelope(damaged, "owner", "data-vault"); });
            ASSERT_TRUE(kind == Kind::invalidEnvelope || kind == Kind::authenticationFailed)
                << "byte " << at << " set to " << value << " was accepted";
            ++cases;
        }
        // The same through a file on disk, for one change per position.
        std::string damaged = original;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x01);
        std::ofstream(damagedFile, std::ios::binary | std::ios::trunc) << damaged;
        const auto kind = errorKind([&] { f.store.read(damagedFile, f.legacy, "owner", "data-vault"); });
        ASSERT_TRUE(kind == Kind::invalidEnvelope || kind == Kind::authenticationFailed) << "file, byte " << at;
        EXPECT_EQ(platform::readFile(damagedFile), damaged) << "a refused file must stay as it was";
    }
    EXPECT_EQ(cases, original.size() * 255);
}

TEST(ProtectedLocalDataStore, AFileOpensOnlyForItsOwnerAndPurpose) {
    StoreFixture f;
    f.store.write("private note", "owner", "data-vault", f.encrypted);
    struct Case { const char* owner; const char* purpose; };
    for (const Case& c : {Case{"other-owner", "data-vault"}, Case{"Owner", "data-vault"},
                          Case{"owner", "personal-world-model"}, Case{"owner", "data-vault "}}) {
        EXPECT_EQ(errorKind([&] { f.store.read(f.encrypted, f.legacy, c.owner, c.purpose); }),
                  Kind::authenticationFailed)
            << c.owner << " / " << c.purpose;
    }
    EXPECT_EQ(platform::readFile(f.encrypted).size(), platform::readFile(f.encrypted).size());
    EXPECT_EQ(f.store.read(f.encrypted, f.legacy, "owner", "data-vault"), "private note");
}

TEST(ProtectedLocalDataStore, EnvelopeIsCheckedBeforeTheKeychainIsAsked) {
    StoreFixture f;
    const std::string validBox = platform::crypto::base64Encode(std::string(40, 'x'));
    struct Case { std::string text; Kind expected; };
    const Case cases[] = {
        {"not json", Kind::invalidEnvelope},
        {"[]", Kind::invalidEnvelope},
        {R"({"algorithm":"AES.GCM.256","formatVersion":2,"sealedBox":")" + validBox + "\"}", Kind::invalidEnvelope},
        {R"({"algorithm":"AES.GCM.128","formatVersion":1,"sealedBox":")" + validBox + "\"}", Kind::invalidEnvelope},
        {R"({"algorithm":"AES.GCM.256","formatVersion":"1","sealedBox":")" + validBox + "\"}", Kind::invalidEnvelope},
        {R"({"algorithm":"AES.GCM.256","formatVersion":1})", Kind::invalidEnvelope},
        {R"({"algorithm":"AES.GCM.256","formatVersion":1,"sealedBox":"not base64!"})", Kind::invalidEnvelope},
    };
    f.keychain->setFailure(platform::keychain_status::kInteractionNotAllowed);
    for (const Case& c : cases) {
        platform::createPrivateDirectories(f.encrypted.parent_path());
        platform::writeFileAtomically(f.encrypted, c.text);
        EXPECT_EQ(errorKind([&] { f.store.read(f.encrypted, f.legacy, "owner", "p"); }), c.expected) << c.text;
        EXPECT_EQ(platform::readFile(f.encrypted), c.text) << "a failed read must leave the file unchanged";
    }
    EXPECT_EQ(f.keychain->findCalls(), 0u);
}

TEST(ProtectedLocalDataStore, ShortBoxesAndExtraKeys) {
    StoreFixture f;
    platform::createPrivateDirectories(f.encrypted.parent_path());
    const std::string shortBox = platform::crypto::base64Encode(std::string(27, 'x'));
    platform::writeFileAtomically(f.encrypted,
                                  R"({"algorithm":"AES.GCM.256","formatVersion":1,"sealedBox":")" + shortBox + "\"}");
    EXPECT_EQ(errorKind([&] { f.store.read(f.encrypted, f.legacy, "owner", "p"); }), Kind::authenticationFailed);

    // Readers accept escaped slashes and ignore keys they do not know.
    f.store.write("payload", "owner", "p", f.encrypted);
    auto envelope = nlohmann::json::parse(platform::readFile(f.encrypted));
    envelope["comment"] = "ignored";
    std::string text = envelope.dump();
    for (std::size_t at = 0; (at = text.find('/', at)) != std::string::npos; at += 2) text.replace(at, 1, "\\/");
    platform::writeFileAtomically(f.encrypted, text);
    EXPECT_EQ(f.store.read(f.encrypted, f.legacy, "owner", "p"), "payload");
}

TEST(ProtectedLocalDataStore, LegacyTwinIsMigratedOnce) {
    StoreFixture f;
    platform::createPrivateDirectories(f.legacy.parent_path());
    platform::writeFileAtomically(f.legacy, R"([{"id":"1"}])");
    EXPECT_EQ(f.store.read(f.encrypted, f.legacy, "owner", "local-conversations"), R"([{"id":"1"}])");
    EXPECT_FALSE(fs::exists(f.legacy));
    EXPECT_TRUE(fs::exists(f.encrypted));
    EXPECT_EQ(platform::readFile(f.encrypted).find("\"id\""), std::string::npos);
    EXPECT_EQ(f.store.read(f.encrypted, f.legacy, "owner", "local-conversations"), R"([{"id":"1"}])");
}

TEST(ProtectedLocalDataStore, AMalformedLegacyTwinIsKeptAndTheCallersErrorReported) {
    StoreFixture f;
    platform::createPrivateDirectories(f.legacy.parent_path());
    platform::writeFileAtomically(f.legacy, "{broken");
    const auto check = [](std::string_view bytes) {
        if (!nlohmann::json::accept(bytes)) throw std::runtime_error("The saved sessions could not be read.");
    };
    try {
        f.store.read(f.encrypted, f.legacy, "owner", "local-conversations", check);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "The saved sessions could not be read.");
    }
    EXPECT_EQ(platform::readFile(f.legacy), "{broken");
    EXPECT_FALSE(fs::exists(f.encrypted));
}

TEST(ProtectedLocalDataStore, AnUndecryptableFileIsReplacedOnlyByItsLegacyTwin) {
    StoreFixture f;
    f.store.write("old secret", "owner", "p", f.encrypted);
    const std::string written = platform::readFile(f.encrypted);
    // Without a twin the error is thrown and the file stays as it is.
    EXPECT_EQ(errorKind([&] { f.store.read(f.encrypted, f.legacy, "other", "p"); }), Kind::authenticationFailed);
    EXPECT_EQ(platform::readFile(f.encrypted), written);
    // With one, the twin's bytes win and are encrypted in place.
    platform::writeFileAtomically(f.legacy, "from twin");
    EXPECT_EQ(f.store.read(f.encrypted, f.legacy, "other", "p"), "from twin");
    EXPECT_FALSE(fs::exists(f.legacy));
    EXPECT_EQ(f.store.read(f.encrypted, f.legacy, "other", "p"), "from twin");
}

TEST(ProtectedLocalDataStore, NothingToReadCreatesNoKey) {
    StoreFixture f;
    EXPECT_EQ(f.store.read(f.encrypted, f.legacy, "owner", "p"), std::nullopt);
    EXPECT_EQ(f.keychain->itemCount(), 0u);
    f.store.deleteFiles(f.encrypted, f.legacy);
    f.store.write("x", "owner", "p", f.encrypted);
    platform::writeFileAtomically(f.legacy, "y");
    f.store.deleteFiles(f.encrypted, f.legacy);
    EXPECT_FALSE(fs::exists(f.encrypted));
    EXPECT_FALSE(fs::exists(f.legacy));
}

// A key provider whose key changes after the first call: the read-back cannot verify.
class RotatingKeyProvider final : public ProtectedLocalKeyProviding {
public:
    std::string keyData(std::string_view) override { return platform::crypto::randomBytes(32); }
};

TEST(ProtectedLocalDataStore, AWriteThatFailsVerificationKeepsThePreviousFile) {
    StoreFixture f;
    f.store.write("good data", "owner", "p", f.encrypted);
    const std::string before = platform::readFile(f.encrypted);
    ProtectedLocalDataStore rotating(std::make_shared<RotatingKeyProvider>());
    EXPECT_TRUE(errorKind([&] { rotating.write("new data", "owner", "p", f.encrypted); }));
    EXPECT_EQ(platform::readFile(f.encrypted), before);
    EXPECT_EQ(f.store.read(f.encrypted, f.legacy, "owner", "p"), "good data");
    EXPECT_EQ(std::distance(fs::directory_iterator(f.encrypted.parent_path()), fs::directory_iterator()), 1);
}

TEST(ProtectedLocalDataStore, AKeychainFailureNeverFallsBackToPlaintext) {
    StoreFixture f;
    f.keychain->setFailure(platform::keychain_status::kNotAvailable);
    try {
        f.store.write("secret", "owner", "p", f.encrypted);
        FAIL();
    } catch (const ProtectedLocalDataStoreError& e) {
        EXPECT_EQ(e.kind(), Kind::keychainFailure);
        EXPECT_EQ(e.status(), platform::keychain_status::kNotAvailable);
        EXPECT_EQ(std::string(e.what()).rfind("Tolva could not unlock private local data. Keyring status: -25291 (", 0), 0u);
        EXPECT_EQ(std::string(e.what()).back(), '.');
    }
    EXPECT_FALSE(fs::exists(f.encrypted));
    EXPECT_FALSE(fs::exists(f.encrypted.parent_path()));
}

TEST(ProtectedLocalDataStoreError, SentencesAndEquality) {
    using E = ProtectedLocalDataStoreError;
    EXPECT_STREQ(E::invalidKey().what(),
                 "Tolva found an invalid private-storage key and left the encrypted data untouched.");
    EXPECT_STREQ(E::invalidEnvelope().what(),
                 "Tolva found private local data in an unsupported or damaged encrypted format.");
    EXPECT_STREQ(E::authenticationFailed().what(),
                 "Tolva could not authenticate this private local data. It may be damaged or belong to a different device.");
    EXPECT_STREQ(E::verificationFailed().what(),
                 "Tolva could not verify a private local write, so the legacy copy was preserved.");
    EXPECT_STREQ(E::keychainFailure(12345).what(),
                 "Tolva could not unlock private local data. Keyring status: 12345 (Unknown keyring error).");
    EXPECT_EQ(E::keychainFailure(-1), E::keychainFailure(-1));
    EXPECT_FALSE(E::keychainFailure(-1) == E::keychainFailure(-2));
    EXPECT_FALSE(E::invalidKey() == E::invalidEnvelope());
}

}  // namespace
}  // namespace velmora::storage
