#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <tuple>

#include "platform/atomic_file.h"
#include "image_fixtures.h"
#include "relationships/photo_references.h"
#include "test_support/temp_folder.h"

namespace velmora::relationships::test {
namespace {

namespace fs = std::filesystem;
using Kind = RelationshipPhotoReferenceError::Kind;

TEST(RelationshipPhotoReferences, BoundedSizes) {
    const std::vector<std::tuple<int, int, int, int>> table = {
        {4000, 3000, 768, 576}, {500, 20, 500, 20}, {10000, 1, 768, 1}, {1000, 1000, 768, 768}, {1, 3000, 1, 768}};
    for (const auto& [w, h, ew, eh] : table) {
        EXPECT_EQ(image::boundedSize(w, h, 768), std::make_pair(ew, eh)) << w << "x" << h;
    }
}

TEST(RelationshipPhotoReferences, PreparesBoundedCopiesAndRemovesThem) {
    velmora::test::TempFolder dir;
    const fs::path pictures = dir / "Pictures";
    fs::create_directories(pictures / "trip");
    const auto jpeg = image::encodeJPEG(gradient(1600, 1200), 90);
    ASSERT_TRUE(jpeg);
    platform::writeFileAtomically(pictures / "trip" / "beach.JPG", *jpeg);
    platform::writeFileAtomically(pictures / "small.png", pngOf(gradient(500, 20)));
    platform::writeFileAtomically(pictures / "broken.jpg", "\xFF\xD8 not really");
    platform::writeFileAtomically(dir / "outside.jpg", *jpeg);
    fs::create_symlink(dir / "outside.jpg", pictures / "link.jpg");

    RelationshipPhotoReferenceService service(pictures, dir / "VisionInput");
    const auto library = service.library();
    EXPECT_EQ(library.size(), 3u);  // the link is not followed
    const std::string beach = service.localIdentifier(pictures / "trip" / "beach.JPG");
    EXPECT_EQ(beach.size(), 64u);
    EXPECT_TRUE(service.file(beach));
    EXPECT_FALSE(service.file(" " + beach));  // identifiers are exact

    struct Case {
        std::string file;
        int width;
        int height;
    };
    for (const auto& c : std::vector<Case>{{"trip/beach.JPG", 768, 576}, {"small.png", 500, 20}}) {
        const auto id = service.localIdentifier(pictures / c.file);
        const fs::path first = service.prepareVisionImage(id);
        const fs::path second = service.prepareVisionImage(id);
        EXPECT_NE(first, second) << c.file;
        EXPECT_EQ(first.parent_path(), dir / "VisionInput");
        EXPECT_EQ(first.extension(), ".jpg");
        const std::string copy = platform::readFile(first);
        EXPECT_EQ(image::dimensions(copy), std::make_pair(c.width, c.height)) << c.file;
        struct stat info {};
        ASSERT_EQ(::stat(first.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        ASSERT_EQ(::stat((dir / "VisionInput").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        service.removePreparedVisionImage(first);
        service.removePreparedVisionImage(second);
        EXPECT_FALSE(fs::exists(first));
        EXPECT_FALSE(fs::exists(second));
    }
    // Only prepared copies can be removed this way.
    service.removePreparedVisionImage(pictures / "small.png");
    EXPECT_TRUE(fs::exists(pictures / "small.png"));

    const std::vector<std::pair<std::string, Kind>> failures = {
        {service.localIdentifier(pictures / "broken.jpg"), Kind::unreadable},
        {service.localIdentifier(pictures / "link.jpg"), Kind::unavailable},
        {"no-such-photo", Kind::unavailable},
    };
    for (const auto& [id, kind] : failures) {
        try {
            service.prepareVisionImage(id);
            ADD_FAILURE() << id;
        } catch (const RelationshipPhotoReferenceError& e) {
            EXPECT_EQ(e.kind(), kind) << id;
        }
    }
    EXPECT_EQ(std::string(RelationshipPhotoReferenceError(Kind::unreadable).what()),
              "Velmora Local could not prepare that photo for the local vision model.");

    const auto thumb = service.thumbnail(beach);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width, 112);
    EXPECT_EQ(thumb->height, 112);
    EXPECT_FALSE(service.thumbnail(service.localIdentifier(pictures / "broken.jpg")));
}

TEST(RelationshipPhotoReferences, ThumbnailsAndVisionCopiesStandUpright) {
    velmora::test::TempFolder dir;
    const fs::path pictures = dir / "Pictures";
    fs::create_directories(pictures);
    // Stored with red on the left; turned a quarter clockwise, red is on top. The JPEG says so in
    // its EXIF block, the phone's HEIC in its container (and its EXIF block).
    platform::writeFileAtomically(pictures / "turned.jpg", rotatedJPEG(halves(400, 200)));
    fs::copy_file(fs::path(VELMORA_TEST_FIXTURES) / "pictures" / "turned.heic", pictures / "turned.HEIC");
    const RelationshipPhotoReferenceService service(pictures, dir / "VisionInput");
    EXPECT_EQ(service.library().size(), 2u);
    for (const char* name : {"turned.jpg", "turned.HEIC"}) {
        SCOPED_TRACE(name);
        const std::string identifier = service.localIdentifier(pictures / name);
        const auto thumb = service.thumbnail(identifier);
        ASSERT_TRUE(thumb);
        const auto pixel = [&](int x, int y) { return &thumb->pixels[(static_cast<std::size_t>(y) * thumb->width + x) * 3]; };
        EXPECT_GT(pixel(thumb->width / 2, 2)[0], 200);                  // top: red
        EXPECT_GT(pixel(thumb->width / 2, thumb->height - 3)[2], 200);  // bottom: blue

        // The copy for the vision model carries no EXIF, so its pixels themselves must stand upright.
        const fs::path copyFile = service.prepareVisionImage(identifier);
        const auto copy = image::decode(platform::readFile(copyFile));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->width, 200);
        EXPECT_EQ(copy->height, 400);
        const auto copyPixel = [&](int x, int y) { return &copy->pixels[(static_cast<std::size_t>(y) * copy->width + x) * 3]; };
        EXPECT_GT(copyPixel(copy->width / 2, 2)[0], 200);
        EXPECT_GT(copyPixel(copy->width / 2, copy->height - 3)[2], 200);
        service.removePreparedVisionImage(copyFile);
    }
}

// A picked file is judged by its path, and an identifier is found again through an index of the
// folder: walked once for the first identifier it does not know, and again only once a folder
// changed; a picked file needs no walk at all, a file gone is dropped at its next lookup.
TEST(RelationshipPhotoReferences, IdentifiersAreFoundThroughAnIndexKeptFresh) {
    velmora::test::TempFolder dir;
    const fs::path pictures = dir / "Pictures";
    fs::create_directories(pictures / "trip");
    fs::create_directories(dir / "elsewhere");
    const std::string png = pngOf(gradient(40, 30));
    for (const auto* name : {"Pictures/a.jpg", "Pictures/trip/b.png", "Pictures/old.png", "Pictures/notes.txt",
                             "outside.jpg", "elsewhere/c.jpg"}) {
        platform::writeFileAtomically(dir / name, png);
    }
    fs::create_symlink(dir / "outside.jpg", pictures / "link.jpg");
    fs::create_symlink(dir / "elsewhere", pictures / "album");
    // As a folder left alone for a while: one changed just now counts as changed again.
    const auto settled = [&] {
        for (const auto& folder : {pictures, pictures / "trip"})
            fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(1));
    };
    settled();

    const RelationshipPhotoReferenceService service(pictures, dir / "VisionInput");
    using Outcome = RelationshipPhotoReferenceService::PickedFile::Outcome;
    const std::vector<std::tuple<fs::path, Outcome, fs::path>> picks = {
        {pictures / "a.jpg", Outcome::identified, pictures / "a.jpg"},
        {pictures / "trip" / ".." / "trip" / "b.png", Outcome::identified, pictures / "trip" / "b.png"},
        {dir / "outside.jpg", Outcome::outsidePictures, {}},
        {pictures / "link.jpg", Outcome::outsidePictures, {}},
        {pictures / "album" / "c.jpg", Outcome::outsidePictures, {}},
        {pictures, Outcome::outsidePictures, {}},
        {pictures / "notes.txt", Outcome::notAPicture, {}},
        {pictures / "trip", Outcome::notAPicture, {}},
        {pictures / "missing.jpg", Outcome::notAPicture, {}},
    };
    for (const auto& [path, outcome, file] : picks) {
        SCOPED_TRACE(path.string());
        const auto picked = service.identifyPickedFile(path);
        EXPECT_EQ(picked.outcome, outcome);
        if (outcome != Outcome::identified) continue;
        EXPECT_EQ(picked.identifier, service.localIdentifier(file));
        EXPECT_EQ(service.file(picked.identifier), file);
    }
    EXPECT_EQ(service.folderWalks(), 0u) << "a picked file is found again without a walk";

    // A photo linked before (not picked in this run): the first lookup walks the folder once, and
    // every later one, found or not, is answered from the index while no folder changes.
    const auto old = service.localIdentifier(pictures / "old.png");
    EXPECT_EQ(service.file(old), pictures / "old.png");
    EXPECT_EQ(service.folderWalks(), 1u);
    EXPECT_FALSE(service.file("no-such-photo"));
    EXPECT_FALSE(service.file("no-such-photo"));
    EXPECT_TRUE(service.thumbnail(old));
    EXPECT_EQ(service.folderWalks(), 1u);

    // Gone: dropped at its next lookup, which walks the changed folder once; a missing photo asked
    // for again (each refresh) walks nothing while the folder stays as it is. Put back (or moved
    // in), it is found again by the walk its folder's change asks for.
    fs::remove(pictures / "old.png");
    settled();
    EXPECT_FALSE(service.file(old));
    EXPECT_EQ(service.folderWalks(), 2u);
    EXPECT_FALSE(service.thumbnail(old));
    EXPECT_FALSE(service.file(old));
    EXPECT_EQ(service.folderWalks(), 2u) << "a missing photo walks the folder at every lookup";
    platform::writeFileAtomically(pictures / "trip" / "old.png", png);
    fs::rename(pictures / "trip" / "old.png", pictures / "old.png");
    EXPECT_EQ(service.file(old), pictures / "old.png");
    EXPECT_EQ(service.folderWalks(), 3u);
    EXPECT_EQ(service.file(old), pictures / "old.png");
    EXPECT_EQ(service.folderWalks(), 3u) << "a known photo still there needs no walk";
}

}  // namespace
}  // namespace velmora::relationships::test
