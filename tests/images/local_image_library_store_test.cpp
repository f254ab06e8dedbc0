#include <fstream>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "images/local_image_library_store.h"
#include "platform/atomic_file.h"
#include "platform/in_memory_keychain.h"
#include "records/json_coding.h"
#include "storage/protected_local_data_store_error.h"
#include "test_support/temp_folder.h"

namespace velmora::images {
namespace {
namespace fs = std::filesystem;

struct LibraryFixture : ::testing::Test {
    test::TempFolder temp;
    std::shared_ptr<storage::ProtectedLocalKeyProviding> keys =
        std::make_shared<storage::KeychainProtectedLocalKeyProvider>(std::make_shared<platform::InMemoryKeychain>());
    LocalImageLibraryStore store{keys, temp.path()};

    static LocalGeneratedImage image(const std::string& id, int minute) {
        LocalGeneratedImage record;
        record.id = id;
        record.prompt = "a lighthouse at dusk";
        record.fileURL = "file:///nowhere/" + id;
        record.createdAt = records::readISO8601(records::Json("2026-03-01T10:" + std::string(minute < 10 ? "0" : "") +
                                                              std::to_string(minute) + ":00Z"),
                                                "");
        record.modelID = "m";
        record.modelDisplayName = "M";
        record.laneTitle = "Private Tolva";
        record.seed = 7;
        return record;
    }
};

TEST_F(LibraryFixture, EmptyOwnerLoadsNothingAndCreatesNothing) {
    EXPECT_TRUE(store.load(std::nullopt).empty());
    EXPECT_FALSE(fs::exists(store.outputDirectory()));
    EXPECT_EQ(store.approximateSizeBytes(std::nullopt), 0);
    EXPECT_EQ(LocalImageLibraryStore::safeOwnerKey(std::string("+1 (555) 010")), "-1--555--010");
    EXPECT_EQ(LocalImageLibraryStore::safeOwnerKey(std::string("")), "local");
    EXPECT_EQ(store.encryptedIndexURL(std::string("")), store.encryptedIndexURL(std::string("local")));
}

TEST_F(LibraryFixture, AppendReadReplaceAndDeleteKeepPixelsEncrypted) {
    const std::string owner = "owner-1";
    auto list = store.append(image("a.png", 1), "PNG-A", owner);
    list = store.append(image("b", 2), "PNG-B", owner);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, "b");
    EXPECT_EQ(list[0].filePath(), store.protectedPixelURL("b", owner));
    EXPECT_EQ(platform::readFile(store.protectedPixelURL("b", owner)).find("PNG-B"), std::string::npos);
    EXPECT_EQ(store.imageData(list[1], owner), "PNG-A");
    EXPECT_GT(store.approximateSizeBytes(owner), 0);
    // Another owner cannot open these pixels.
    EXPECT_THROW(store.imageData(list[1], std::string("someone-else")), std::exception);

    list = store.append(image("a.png", 3), "PNG-A2", owner);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, "a.png");
    EXPECT_EQ(store.imageData(list[0], owner), "PNG-A2");

    const auto before = platform::readFile(store.encryptedIndexURL(owner));
    EXPECT_EQ(store.deleteImage("absent", owner).size(), 2u);
    EXPECT_EQ(platform::readFile(store.encryptedIndexURL(owner)), before);
    list = store.deleteImage("b", owner);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(fs::exists(store.protectedPixelURL("b", owner)));
    EXPECT_EQ(store.load(owner), list);
}

// Pictures added on one worker while others are deleted on another (a picture made while the
// user deletes an older one): each call sees the index the other wrote, and none is lost.
TEST_F(LibraryFixture, AppendsAndDeletionsOnTwoThreadsKeepEachOthersRecords) {
    const std::string owner = "owner-1";
    for (int i = 0; i < 20; ++i) store.append(image("old-" + std::to_string(i), i), "PNG", owner);
    std::thread deleting([&] {
        for (int i = 0; i < 20; ++i) store.deleteImage("old-" + std::to_string(i), owner);
    });
    for (int i = 0; i < 20; ++i) store.append(image("new-" + std::to_string(i), 30 + i), "PNG", owner);
    deleting.join();
    std::set<std::string> kept;
    for (const auto& record : store.load(owner)) kept.insert(record.id);
    std::set<std::string> added;
    for (int i = 0; i < 20; ++i) added.insert("new-" + std::to_string(i));
    EXPECT_EQ(kept, added);
}

TEST_F(LibraryFixture, KeepsTwoHundredNewestRecords) {
    // A full library written as a plain index of records whose pixel files are in place.
    records::Json list = records::Json::array();
    for (int i = 0; i < 200; ++i) {
        auto record = image("img-" + std::to_string(i), i % 60);
        const auto pixels = store.protectedPixelURL(record.id, std::string("o"));
        fs::create_directories(pixels.parent_path());
        std::ofstream(pixels) << "";
        record.fileURL = LocalGeneratedImage::fileURLText(pixels);
        list.push_back(record.toJSON());
    }
    fs::create_directories(store.legacyIndexURL(std::string("o")).parent_path());
    std::ofstream(store.legacyIndexURL(std::string("o"))) << list.dump();
    const auto before = store.load(std::string("o"));
    ASSERT_EQ(before.size(), 200u);
    const auto after = store.append(image("newest", 59), "p", std::string("o"));
    ASSERT_EQ(after.size(), 200u);
    EXPECT_EQ(after.front().id, "newest");
    EXPECT_EQ(std::vector(after.begin() + 1, after.end()), std::vector(before.begin(), before.end() - 1));
}

TEST_F(LibraryFixture, MigratesLegacyPlainIndexAndPixels) {
    const std::string owner = "Owner A";
    fs::create_directories(store.outputDirectory() / "Indexes");
    const fs::path plainPNG = store.outputDirectory() / "old.png";
    std::ofstream(plainPNG) << "OLD-PIXELS";
    auto legacy = image("old.png", 5);
    legacy.fileURL = LocalGeneratedImage::fileURLText(plainPNG);
    records::Json list = records::Json::array({legacy.toJSON()});
    std::ofstream(store.legacyIndexURL(owner)) << list.dump();

    const auto loaded = store.load(owner);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].filePath(), store.protectedPixelURL("old.png", owner));
    EXPECT_FALSE(fs::exists(plainPNG));
    EXPECT_FALSE(fs::exists(store.legacyIndexURL(owner)));
    EXPECT_EQ(store.imageData(loaded[0], owner), "OLD-PIXELS");
    EXPECT_EQ(store.load(owner), loaded);
}

TEST_F(LibraryFixture, MissingPixelsNameTheRecordAndLeaveTheIndex) {
    const std::string owner = "o";
    store.append(image("gone", 1), "x", owner);
    fs::remove(store.protectedPixelURL("gone", owner));
    const auto index = platform::readFile(store.encryptedIndexURL(owner));
    try {
        store.load(owner);
        ADD_FAILURE();
    } catch (const LocalImageLibraryStoreError& error) {
        EXPECT_STREQ(error.what(), "Tolva found the image record for gone.png, but its protected pixels are missing. "
                                   "The library was left untouched.");
    }
    EXPECT_EQ(platform::readFile(store.encryptedIndexURL(owner)), index);
}

TEST_F(LibraryFixture, UnreadableIndexIsRebuiltFromLegacyOrReported) {
    const std::string owner = "o";
    store.append(image("a", 1), "x", owner);
    std::ofstream(store.encryptedIndexURL(owner)) << R"({"formatVersion":1,"algorithm":"AES.GCM.256","sealedBox":"AAAA"})";
    EXPECT_THROW(store.load(owner), storage::ProtectedLocalDataStoreError);
    auto legacy = image("a", 1);
    legacy.fileURL = LocalGeneratedImage::fileURLText(store.protectedPixelURL("a", owner));
    std::ofstream(store.legacyIndexURL(owner)) << records::Json::array({legacy.toJSON()}).dump();
    const auto loaded = store.load(owner);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_FALSE(fs::exists(store.legacyIndexURL(owner)));
}

}  // namespace
}  // namespace velmora::images
