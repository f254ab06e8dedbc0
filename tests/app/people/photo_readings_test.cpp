// Photo readings of saved people, through the real inference service on a tiny model.
#include "people_test_fixture.h"

#include <fstream>

#include "inference/private_inference_xpc_transport.h"
#include "records/text.h"
#include "relationships/image_codec.h"
#include "support/chat_model.h"
#include "support/tiny_projector.h"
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
        // A phone's HEIC photo, turned by its container.
        fs::copy_file(fs::path(VELMORA_TEST_FIXTURES) / "pictures" / "turned.heic", pictures / "beach.heic");
        phonePhoto = references->localIdentifier(pictures / "beach.heic");
        people().photoReferences = references;
        EXPECT_TRUE(people().saveRelationshipPerson("Ann", {}, 1, {photo, phonePhoto}, std::nullopt)) << error();
        ann = people().relationshipPerson(1)->id;
    }

    enum class Projector { none, broken, working };

    // Installs a model file where a vision-capable catalog entry expects it, with a projector file
    // beside it: none, a broken one beside a text-only model, or a tiny Gemma 4 that reads pictures
    // with its working projector.
    void installVisionModel(const inference::LocalModelDescriptor& descriptor, Projector projector = Projector::broken) {
        const auto file = c.home.folder / "models" / "Models" / descriptor.id / descriptor.fileName;
        const auto projectorFile = file.parent_path() / "mmproj-model-f16.gguf";
        fs::create_directories(file.parent_path());
        if (projector != Projector::working) {
            lm::test::writeChatModel(file, lm::test::chatModelSpec("gemma"));
            if (projector == Projector::broken) std::ofstream(projectorFile) << "GGUF";
            return;
        }
        const lm::test::TinyModelSpec spec = lm::test::gemma4ChatModelSpec(true);
        lm::test::writeChatModel(file, spec);
        lm::test::TinyProjectorSpec tower;
        tower.textEmbedding = spec.embedding;
        tower.positionSlots = 128;   // room for the 280 tokens a reading may take, landscape or portrait
        lm::test::buildTinyProjector(tower).write(projectorFile);
    }

    std::string message() const { return c.model().relationshipVisionMessage().toStdString(); }

    velmora::test::ScopedEnvironment runtime;
    velmora::test::ScopedEnvironment cache;
    std::string photo, phonePhoto;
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
    installVisionModel(inference::LocalModelDescriptor::gemma4E2B(), Projector::none);
    EXPECT_EQ(people().installedVisionModelDescriptor()->id, "gemma-3n-e2b");
}

// A projector the runtime cannot read: the reading fails with the runtime's own error, which the
// photo flow shows, and the prepared copy is removed.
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

// The service reads the prepared photo with the model's projector inside its sandbox: the person
// gets a draft of what the model answered, which the user can save; the prepared copy is removed.
TEST_F(PhotoReadings, AReadingThroughTheServiceLeavesADraftToSave) {
    installVisionModel(inference::LocalModelDescriptor::gemma4E2B(), Projector::working);
    for (const std::string& chosen : {photo, phonePhoto}) {
        SCOPED_TRACE(chosen == photo ? "JPEG" : "HEIC");
        const std::string before = message();
        people().readPhoto(QString::fromStdString(ann), QString::fromStdString(chosen));
        ASSERT_TRUE(waitUntil([&] {
            return c.model().activeRelationshipVisionPersonID().isNull() &&
                   message() != "Looking at one chosen photo locally\u2026" && !message().empty() && message() != before;
        }));
        const auto& model = inference::LocalModelDescriptor::gemma4E2B();
        EXPECT_EQ(message(), "Draft ready from " + model.displayName + ". Review it before saving.") << error();
        const auto draft = people().relationshipVisionDraft(ann);
        ASSERT_TRUE(draft);
        EXPECT_EQ(draft->photoAssetIdentifier, chosen);
        EXPECT_EQ(draft->modelDisplayName, model.displayName);
        EXPECT_FALSE(draft->observation.empty());
        // A tiny model's bytes are seldom whole characters: the draft shows none of them as U+FFFD.
        EXPECT_TRUE(records::text::isValidUTF8(draft->observation));
        EXPECT_EQ(draft->observation.find("\xEF\xBF\xBD"), std::string::npos) << draft->observation;
        EXPECT_EQ(c.model().relationshipVisionDrafts().size(), 1);
        EXPECT_TRUE(fs::is_empty(c.home.folder / "data" / "VisionInput"));

        const std::string saved = "Saved the reviewed photo context for Ann. The image itself was not copied into Tolva.";
        if (chosen == phonePhoto) {
            // The vault cannot be written: the reviewed draft comes back and the confirmation goes.
            runTask(people().settlePeopleSaves());
            const auto vaultFile = c.services().localDataVaultStore->encryptedVaultURL(c.facet().sessionOwnerKeys().front());
            const auto kept = platform::readFile(vaultFile);
            fs::remove(vaultFile);
            fs::create_directories(vaultFile / "blocker");
            ASSERT_TRUE(people().saveRelationshipVisionDraft(ann)) << error();
            EXPECT_FALSE(people().relationshipVisionDraft(ann)) << "it goes at once";
            EXPECT_EQ(message(), saved);
            runTask(people().settlePeopleSaves());
            ASSERT_TRUE(people().relationshipVisionDraft(ann));
            EXPECT_EQ(people().relationshipVisionDraft(ann)->observation, draft->observation);
            EXPECT_EQ(c.model().relationshipVisionDrafts().size(), 1);
            EXPECT_NE(message(), saved);
            EXPECT_FALSE(message().empty());
            fs::remove_all(vaultFile);
            platform::writeFileAtomically(vaultFile, kept);
        }
        ASSERT_TRUE(people().saveRelationshipVisionDraft(ann)) << error();
        EXPECT_FALSE(people().relationshipVisionDraft(ann));
        EXPECT_EQ(message(), saved);
        runTask(people().settlePeopleSaves());
        EXPECT_FALSE(people().relationshipVisionDraft(ann));
        EXPECT_EQ(message(), saved);
    }
}

}  // namespace
}  // namespace velmora::app::test
