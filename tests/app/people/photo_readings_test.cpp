// Photo readings of saved people, through the real inference service on a tiny model.
#include "people_test_fixture.h"

#include <fstream>

#include "inference/private_inference_xpc_transport.h"
#include "relationships/image_codec.h"
#include "support/chat_model.h"
#include "test_support/temp_folder.h"

namespace velmora::app::test {
namespace {

namespace fs = std::filesystem;

class PhotoReadings : public PeopleTest {
protected:
    PhotoReadings() : runtime("XDG_RUNTIME_DIR", (c.home.folder / "run").c_str()),
                      cache("XDG_CACHE_HOME", (c.home.folder / "cache").c_str()) {
        platform::createPrivateDirectories(c.home.folder / "run");
        c.serviceProgram = VELMORA_SERVICE_PROGRAM;
        open();

        const fs::path pictures = c.home.folder / "Pictures";
        fs::create_directories(pictures);
        relationships::image::RGBImage image{64, 48, std::vector<std::uint8_t>(64 * 48 * 3, 90)};
        platform::writeFileAtomically(pictures / "park.jpg", *relationships::image::encodeJPEG(image, 90));
        auto references = std::make_shared<relationships::RelationshipPhotoReferenceService>(
            pictures, c.home.folder / "data" / "VisionInput");
        photo = references->localIdentifier(pictures / "park.jpg");
        people().photoReferences = references;
        EXPECT_TRUE(people().saveRelationshipPerson("Ann", {}, 1, {photo}, std::nullopt)) << error();
        ann = people().relationshipPerson(1)->id;
    }

    // Installs a model file where a vision-capable catalog entry expects it, and a projector
    // file beside it unless told otherwise.
    void installVisionModel(const inference::LocalModelDescriptor& descriptor, bool withProjector = true) {
        const auto file = c.home.folder / "models" / "Models" / descriptor.id / descriptor.fileName;
        fs::create_directories(file.parent_path());
        lm::test::writeChatModel(file, lm::test::chatModelSpec("gemma"));
        if (withProjector) std::ofstream(file.parent_path() / "mmproj-model-f16.gguf") << "GGUF";
    }

    std::string message() const { return c.model().relationshipVisionMessage().toStdString(); }

    velmora::test::ScopedEnvironment runtime;
    velmora::test::ScopedEnvironment cache;
    std::string photo;
    std::string ann;
};

TEST_F(PhotoReadings, RefusalsBeforeAnyRequest) {
    runTask(people().analyzeRelationshipPhoto(ann, "not-linked", c.home.folder / "x.jpg"));
    EXPECT_EQ(error(), "Choose a photo already connected to this person before asking Tolva to look.");
    EXPECT_FALSE(people().installedVisionModelDescriptor());
    runTask(people().analyzeRelationshipPhoto(ann, photo, c.home.folder / "x.jpg"));
    EXPECT_EQ(message(), "Download Gemma 4 E2B in Models to unlock private photo understanding.");
    EXPECT_EQ(error(), message());
    EXPECT_FALSE(people().saveRelationshipVisionDraft(ann));
    EXPECT_EQ(error(), "There is no reviewed photo draft to save.");

    // A reading in progress makes every other request a no-op.
    c.model().setActiveRelationshipVisionPersonID(QString::fromStdString(ann));
    c.model().setErrorMessage(QString());
    runTask(people().analyzeRelationshipPhoto(ann, "not-linked", c.home.folder / "x.jpg"));
    EXPECT_TRUE(c.model().errorMessage().isNull());
}

TEST_F(PhotoReadings, TheTableChoosesTheVisionModel) {
    installVisionModel(inference::LocalModelDescriptor::gemma4E4B());
    installVisionModel(inference::LocalModelDescriptor::gemma3nE2B());
    ASSERT_TRUE(people().installedVisionModelDescriptor());
    EXPECT_EQ(people().installedVisionModelDescriptor()->id, "gemma-3n-e2b");
    // The best-ranked model without its projector reads no pictures, so it is passed over.
    installVisionModel(inference::LocalModelDescriptor::gemma4E2B(), false);
    EXPECT_EQ(people().installedVisionModelDescriptor()->id, "gemma-3n-e2b");
}

// The runtime has no vision encoder yet: the reading fails with the runtime's own error,
// which the photo flow shows, and the prepared copy is removed.
TEST_F(PhotoReadings, AReadingFailsWithTheRuntimeError) {
    installVisionModel(inference::LocalModelDescriptor::gemma3nE2B());
    people().readPhoto(QString::fromStdString(ann), QString::fromStdString(photo));
    ASSERT_TRUE(waitUntil([&] {
        return c.model().activeRelationshipVisionPersonID().isNull() &&
               message() != "Looking at one chosen photo locally\u2026" && !message().empty();
    }));
    EXPECT_EQ(error(), message());
    EXPECT_FALSE(message().empty());
    EXPECT_FALSE(people().relationshipVisionDraft(ann));
    EXPECT_TRUE(c.model().relationshipVisionDrafts().isEmpty());
    EXPECT_TRUE(fs::is_empty(c.home.folder / "data" / "VisionInput"));
}

}  // namespace
}  // namespace velmora::app::test
