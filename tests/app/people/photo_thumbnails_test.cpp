// The photo thumbnails the people screen and the Messages companion keep follow the saved people:
// a removed person's or a removed photo's thumbnail goes at the next refresh, a read that comes
// back for it later is not kept, and a photo not there yet is read again once it is.
#include "people_test_fixture.h"

#include "app/messages/messages_facet.h"
#include "app/worker.h"
#include "../messages/messages_test_support.h"
#include "relationships/image_codec.h"

namespace velmora::app::test {
namespace {

namespace fs = std::filesystem;
using Ids = std::set<std::string>;

// One facet's thumbnails as the tests drive and read them.
struct ThumbnailCache {
    const char* name;
    // Asks for the thumbnails of the saved people as they are now.
    void (*refresh)(AppModel&);
    // The identifiers of the published thumbnails.
    Ids (*shown)(const AppModel&);
};

const ThumbnailCache kCaches[] = {
    {"PeopleScreen", [](AppModel& model) { model.people()->refreshProjection(); },
     [](const AppModel& model) {
         Ids ids;
         for (const auto& [id, url] : model.people()->photoThumbnails()) ids.insert(id);
         return ids;
     }},
    {"MessagesCompanion", [](AppModel& model) { model.messagesCompanion()->refreshPhotoReferences(nullptr); },
     [](const AppModel& model) {
         Ids ids;
         for (const auto& id : model.messagesCompanion()->photoThumbnails().keys()) ids.insert(id.toStdString());
         return ids;
     }},
};

class PhotoThumbnails : public PeopleTest, public ::testing::WithParamInterface<ThumbnailCache> {
protected:
    void SetUp() override {
        open();
        fs::create_directories(pictures);
        for (const char* name : {"park.jpg", "pier.jpg", "dune.jpg"}) writePicture(name);
        photos = std::make_shared<relationships::RelationshipPhotoReferenceService>(pictures, c.home.folder / "data" / "VisionInput");
        people().photoReferences = photos;
    }

    void writePicture(const char* name) const {
        const relationships::image::RGBImage picture{64, 48, std::vector<std::uint8_t>(64 * 48 * 3, 90)};
        platform::writeFileAtomically(pictures / name, *relationships::image::encodeJPEG(picture, 90));
    }
    std::string photo(const char* name) const { return photos->localIdentifier(pictures / name); }
    void saveAnn(const std::vector<std::string>& photoIdentifiers) {
        ASSERT_TRUE(people().saveRelationshipPerson("Ann", {}, 1, photoIdentifiers, std::nullopt)) << error();
    }
    void refresh() { GetParam().refresh(c.model()); }
    // Once every read asked for has come back.
    Ids shown() const {
        velmora::app::test::settle();
        return GetParam().shown(c.model());
    }

    fs::path pictures = c.home.folder / "Pictures";
    std::shared_ptr<relationships::RelationshipPhotoReferenceService> photos;
};

TEST_P(PhotoThumbnails, FollowTheSavedPeople) {
    const auto park = photo("park.jpg"), pier = photo("pier.jpg"), dune = photo("dune.jpg");
    saveAnn({park, pier});
    ASSERT_TRUE(people().saveRelationshipPerson("Bea", {}, 2, {dune}, std::nullopt));
    refresh();
    EXPECT_EQ(shown(), (Ids{park, pier, dune}));

    // A photo taken from Ann and Bea removed: their thumbnails go at the next refresh.
    saveAnn({park});
    people().removeRelationshipPerson(people().relationshipPerson(2)->id);
    settle();  // a removal is shown once written
    refresh();
    EXPECT_EQ(shown(), Ids{park});

    // A read still out for a photo dropped before it comes back is not kept.
    saveAnn({park, pier});
    refresh();
    saveAnn({park});
    refresh();
    EXPECT_EQ(shown(), Ids{park});

    // A photo not there yet is read again at the next refresh, once it is.
    const auto later = photo("later.jpg");
    saveAnn({park, later});
    refresh();
    EXPECT_EQ(shown(), Ids{park});
    writePicture("later.jpg");
    refresh();
    EXPECT_EQ(shown(), (Ids{park, later}));
}

void PrintTo(const ThumbnailCache& cache, std::ostream* out) { *out << cache.name; }

INSTANTIATE_TEST_SUITE_P(BothFacets, PhotoThumbnails, ::testing::ValuesIn(kCaches),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::app::test
