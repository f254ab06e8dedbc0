#include <gtest/gtest.h>

#include "fixture_files.h"
#include "lifecontext/life_context_builder.h"
#include "lifecontext/photo_library_reader.h"
#include "test_locale.h"
#include "test_support/temp_folder.h"

namespace velmora::lifecontext {
namespace {

namespace fs = std::filesystem;
using test::utc;

TEST(PhotoLibrary, ReadsCaptureDatesAndFlagsNewestFirst) {
    velmora::test::TempFolder pictures;
    test::writeFile(pictures / "2026/beach.jpg", test::jpegBytes("2026:03:07 18:30:00"));
    test::writeFile(pictures / "2026/pano.JPG", test::jpegBytes("2026:02:01 12:00:00", 4000, 1000));
    test::writeFile(pictures / "2026/fav.jpg",
                    test::jpegBytes("2026:01:15 09:00:00", 4, 3, R"(<x:xmpmeta><rdf:Description xmp:Rating="5"/></x:xmpmeta>)"));
    test::writeFile(pictures / "Screenshots/Screenshot from 2026-03-01.png", "not really a png");
    test::writeFile(pictures / "plain.jpg", test::jpegBytes(std::nullopt));
    test::writeFile(pictures / ".thumbnails/hidden.jpg", test::jpegBytes("2026:03:10 10:00:00"));
    test::writeFile(pictures / "notes.txt", "x");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(pictures / "plain.jpg", old);
    fs::last_write_time(pictures / "Screenshots/Screenshot from 2026-03-01.png", old);

    const auto assets = photo_library::newestAssets(pictures.path(), 500);
    ASSERT_EQ(assets.size(), 5u);
    EXPECT_EQ(assets[0].creationDate, utc(2026, 3, 7, 18, 30));
    EXPECT_EQ(assets[1].creationDate, utc(2026, 2, 1, 12));
    EXPECT_TRUE(assets[1].isPanorama);
    EXPECT_EQ(assets[2].creationDate, utc(2026, 1, 15, 9));
    EXPECT_TRUE(assets[2].isFavorite);
    EXPECT_FALSE(assets[0].isFavorite || assets[0].isPanorama || assets[0].isScreenshot);
    EXPECT_TRUE(assets[3].isScreenshot || assets[4].isScreenshot);
    EXPECT_EQ(photo_library::newestAssets(pictures.path(), 2).size(), 2u);

    const auto source = builder::photosSource(assets, utc(2026, 3, 12));
    EXPECT_EQ(source.documents[0].title, "Photo rhythm \u2022 March 2026");
    EXPECT_EQ(source.documents[0].preview, "0 favorites \u2022 0 screenshots \u2022 1 on weekends");
}

TEST(PhotoLibrary, CaptureTimeTakesTheStoredOffsetAndPanoramasTheDisplayedSize) {
    velmora::test::TempFolder pictures;
    const struct {
        const char* name;
        std::string bytes;
        Date captured;
        bool panorama;
    } cases[] = {
        {"east.jpg", test::jpegBytes("2026:03:07 17:18:00", 4, 3, {}, "+07:00"), utc(2026, 3, 7, 10, 18), false},
        {"loose.jpg", test::jpegBytes("2026:03:07 05:00:00", 4, 3, {}, "-5:00"), utc(2026, 3, 7, 10), false},
        {"floating.jpg", test::jpegBytes("2026:03:07 17:18:00"), utc(2026, 3, 7, 17, 18), false},
        // Stored 4000x1000 but turned a quarter: a tall portrait, not a panorama.
        {"sideways.jpg", test::jpegBytes("2026:03:07 12:00:00", 4000, 1000, {}, {}, 6), utc(2026, 3, 7, 12), false},
        {"wide.jpg", test::jpegBytes("2026:03:07 12:00:00", 4000, 1000, {}, {}, 1), utc(2026, 3, 7, 12), true},
    };
    for (const auto& c : cases) {
        test::writeFile(pictures / c.name, c.bytes);
        const auto found = photo_library::asset(pictures / c.name);
        ASSERT_TRUE(found) << c.name;
        EXPECT_EQ(found->creationDate, c.captured) << c.name;
        EXPECT_EQ(found->isPanorama, c.panorama) << c.name;
    }
}

TEST(PhotoLibrary, DamagedImagesFallBackToTheFileTime) {
    velmora::test::TempFolder pictures;
    std::string truncated = test::jpegBytes("2026:03:07 18:30:00");
    truncated.resize(30);
    test::writeFile(pictures / "cut.jpg", truncated);
    test::writeFile(pictures / "junk.jpeg", std::string(1000, '\xFF'));
    const auto assets = photo_library::newestAssets(pictures.path(), 500);
    ASSERT_EQ(assets.size(), 2u);
    for (const auto& a : assets) EXPECT_TRUE(a.creationDate.has_value());
}

TEST(PhotoLibrary, PicturesFolderFromUserDirs) {
    velmora::test::TempFolder home;
    EXPECT_EQ(photo_library::picturesFolder(home.path(), home / ".config"), home / "Pictures");
    test::writeFile(home / ".config/user-dirs.dirs", "# comment\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(photo_library::picturesFolder(home.path(), home / ".config"), home / "Bilder");
}

}  // namespace
}  // namespace velmora::lifecontext
