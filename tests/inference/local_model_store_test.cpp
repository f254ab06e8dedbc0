#include "inference/local_model_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "test_support/temp_folder.h"

namespace velmora::inference {
namespace {
namespace fs = std::filesystem;
using D = LocalModelDescriptor;

void writeFile(const fs::path& path, const std::string& contents) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

LocalModelDescriptor custom(std::string id, std::string fileName = "model.gguf") {
    LocalModelDescriptor d;
    d.id = std::move(id);
    d.displayName = "Custom " + d.id;
    d.fileName = std::move(fileName);
    d.tagline = "t";
    d.recommendation = "r";
    d.sourceURL = "https://huggingface.co/someone/" + d.id;
    d.downloadURL = d.sourceURL + "/resolve/main/" + d.fileName + "?download=true";
    d.minimumMemoryGB = 6;
    d.estimatedStorageGB = 1.25;
    d.supportsImage = false;
    d.supportsAudio = true;
    d.runtimeSupport = LocalModelStore::customModelRuntimeSupport();
    return d;
}

struct ModelStoreFixture {
    test::TempFolder folder;
    fs::path app = folder / "app";
    fs::path models = app / "Models";
    std::shared_ptr<platform::UserDefaults> defaults = std::make_shared<platform::UserDefaults>(folder / "defaults.json");

    LocalModelStore makeStore() const { return LocalModelStore(D::catalog(), defaults, app); }
    void install(const LocalModelDescriptor& d, const std::string& contents = "weights") const {
        writeFile(models / d.id / d.fileName, contents);
    }
    std::optional<std::string> storedCustomModels() const { return defaults->data(LocalModelStore::customModelsKey()); }
};

TEST(LocalModelStore, ChoosesTheActiveModelFromTheStoredIdThenTheFirstInstalledThenTheRecommended) {
    ModelStoreFixture f;
    auto store = f.makeStore();
    EXPECT_EQ(store.activeDescriptor(), D::recommended()) << "nothing installed, nothing chosen";
    EXPECT_FALSE(store.installedModelURL(D::recommended()));

    f.defaults->set(LocalModelStore::activeModelIDKey(), "phi-4-mini-q8");
    f.install(D::gemma31B());
    f.install(D::qwen2_5_1_5B());
    EXPECT_EQ(store.activeDescriptor(), D::qwen2_5_1_5B()) << "the chosen model is not installed: catalog order";
    EXPECT_EQ(f.defaults->string(LocalModelStore::activeModelIDKey()), "phi-4-mini-q8") << "the stored id stays";

    f.defaults->set(LocalModelStore::activeModelIDKey(), "gemma-3-1b");
    EXPECT_EQ(store.activeDescriptor(), D::gemma31B());
    EXPECT_EQ(store.installedDescriptors(), (std::vector<LocalModelDescriptor>{D::qwen2_5_1_5B(), D::gemma31B()}));
    EXPECT_EQ(store.installedModelURL(D::gemma31B()), f.models / "gemma-3-1b" / D::gemma31B().fileName);
}

TEST(LocalModelStore, CountsTheLegacyPlaceOnlyForGemma4E2BAndDeletesBoth) {
    ModelStoreFixture f;
    auto store = f.makeStore();
    writeFile(f.models / D::gemma4E2B().fileName, "legacy");
    LocalModelDescriptor sameFile = custom("lookalike", D::gemma4E2B().fileName);
    EXPECT_EQ(store.installedModelURL(D::gemma4E2B()), f.models / D::gemma4E2B().fileName);
    EXPECT_FALSE(store.installedModelURL(sameFile));
    LocalModelDescriptor edited = D::gemma4E2B();
    edited.tagline = "changed";
    EXPECT_FALSE(store.installedModelURL(edited)) << "only the exact catalog entry has a legacy place";

    f.install(D::gemma4E2B());
    f.defaults->set(LocalModelStore::activeModelIDKey(), "gemma-4-e2b");
    store.deleteInstalledModel(D::gemma4E2B());
    EXPECT_FALSE(fs::exists(f.models / "gemma-4-e2b"));
    EXPECT_FALSE(fs::exists(f.models / D::gemma4E2B().fileName));
    EXPECT_FALSE(f.defaults->string(LocalModelStore::activeModelIDKey()));
    EXPECT_FALSE(f.storedCustomModels()) << "a catalog model leaves the custom list alone";
}

TEST(LocalModelStore, ComputesStatusFromTheInstalledFile) {
    ModelStoreFixture f;
    auto store = f.makeStore();
    f.install(D::gemma4E4B());
    EXPECT_EQ(store.status(D::gemma4E4B(), true),
              LocalModelStatus::unsupported(D::gemma4E4B(), f.models / "gemma-4-e4b" / D::gemma4E4B().fileName));
    EXPECT_EQ(store.status(D::qwen3_0_6B(), true), LocalModelStatus::notInstalled(D::qwen3_0_6B()));
    f.install(D::qwen3_0_6B());
    EXPECT_EQ(store.status(D::qwen3_0_6B(), false).kind(), LocalModelStatus::Kind::installedButRuntimeUnavailable);
    EXPECT_EQ(store.status(D::qwen3_0_6B(), true).kind(), LocalModelStatus::Kind::ready);
}

TEST(LocalModelStore, KeepsCustomModelsInOrderAndIgnoresBuiltInIds) {
    ModelStoreFixture f;
    {
        auto store = f.makeStore();
        LocalModelDescriptor imposter = custom("gemma-4-e2b");
        store.upsertCustomDescriptor(imposter);
        EXPECT_TRUE(store.customDescriptors().empty());
        EXPECT_FALSE(f.storedCustomModels()) << "nothing is written for a built-in id";

        store.upsertCustomDescriptor(custom("discovered-a"));
        store.upsertCustomDescriptor(custom("discovered-b"));
        LocalModelDescriptor changed = custom("discovered-a");
        changed.tagline = "new tagline";
        store.upsertCustomDescriptor(changed);
        ASSERT_EQ(store.customDescriptors().size(), 2u);
        EXPECT_EQ(store.customDescriptors()[0], changed) << "replaced in place";
    }
    const auto stored = nlohmann::ordered_json::parse(f.storedCustomModels().value());
    ASSERT_EQ(stored.size(), 2u);
    std::vector<std::string> keys;
    for (const auto& [key, value] : stored[0].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "displayName", "fileName", "tagline", "recommendation", "sourceURL",
                                              "downloadURL", "minimumMemoryGB", "estimatedStorageGB", "supportsImage",
                                              "supportsAudio"}));
    auto reopened = f.makeStore();
    ASSERT_EQ(reopened.customDescriptors().size(), 2u);
    EXPECT_EQ(reopened.customDescriptors()[0].tagline, "new tagline");
    EXPECT_EQ(reopened.customDescriptors()[1], custom("discovered-b"));
    EXPECT_EQ(reopened.customDescriptors()[1].runtimeSupport.reason().size(), 100u);
    EXPECT_EQ(reopened.customDescriptors()[1].runtimeSupport.nextStep().size(), 92u);
}

TEST(LocalModelStore, AnUnreadableCustomRecordKeepsTheReadableOnesAndSurvivesTheNextSave) {
    ModelStoreFixture f;
    {
        auto store = f.makeStore();
        store.upsertCustomDescriptor(custom("discovered-a"));
        store.upsertCustomDescriptor(custom("discovered-b"));
    }
    auto records = nlohmann::ordered_json::parse(f.storedCustomModels().value());
    auto wrongType = records[0];
    wrongType["id"] = "discovered-newer";
    wrongType["minimumMemoryGB"] = "lots";
    auto noDownload = records[0];
    noDownload["id"] = "discovered-no-download";
    noDownload["downloadURL"] = "";
    records.insert(records.begin() + 1, wrongType);
    records.push_back(noDownload);
    f.defaults->setData(LocalModelStore::customModelsKey(), records.dump());

    auto store = f.makeStore();
    ASSERT_EQ(store.customDescriptors().size(), 2u);
    EXPECT_EQ(store.customDescriptors()[0].id, "discovered-a");
    EXPECT_EQ(store.customDescriptors()[1].id, "discovered-b");

    store.upsertCustomDescriptor(custom("discovered-c"));
    const auto saved = nlohmann::ordered_json::parse(f.storedCustomModels().value());
    std::vector<std::string> ids;
    for (const auto& record : saved) ids.push_back(record["id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"discovered-a", "discovered-b", "discovered-c", "discovered-newer"}))
        << "the unreadable record is kept as stored; the one without a download address is dropped";
    EXPECT_EQ(saved[3]["minimumMemoryGB"], "lots");
    EXPECT_EQ(f.makeStore().customDescriptors().size(), 3u);
}

TEST(LocalModelStore, UnreadableCustomModelDataReadsAsNoCustomModels) {
    for (const char* text : {"not json", "{\"id\":1}", "\"text\""}) {
        ModelStoreFixture f;
        f.defaults->setData(LocalModelStore::customModelsKey(), text);
        EXPECT_TRUE(f.makeStore().customDescriptors().empty()) << text;
        EXPECT_EQ(f.storedCustomModels(), text) << "left until the next write";
    }
}

TEST(LocalModelStore, InstallsADownloadedFileAndMakesItActive) {
    ModelStoreFixture f;
    auto store = f.makeStore();
    const fs::path download = f.folder / "downloads" / "partial.bin";
    writeFile(download, "new weights");
    const fs::path installed = store.installDownloadedModel(download, D::qwen3_0_6B(), true);
    EXPECT_EQ(installed, f.models / "qwen3-0.6b" / D::qwen3_0_6B().fileName);
    EXPECT_EQ(readFile(installed), "new weights");
    EXPECT_FALSE(fs::exists(download));
    EXPECT_EQ(f.defaults->string(LocalModelStore::activeModelIDKey()), "qwen3-0.6b");
    EXPECT_EQ((fs::status(f.models / "qwen3-0.6b").permissions() & fs::perms::all), fs::perms::owner_all);

    EXPECT_EQ(store.installDownloadedModel(installed, D::qwen3_0_6B(), false), installed) << "already in place";
    EXPECT_EQ(readFile(installed), "new weights");

    writeFile(download, "newer weights");
    store.installDownloadedModel(download, D::qwen3_0_6B(), false);
    EXPECT_EQ(readFile(installed), "newer weights");
    EXPECT_FALSE(store.customDescriptors().size()) << "installing does not add a custom model";
}

TEST(LocalModelStore, AVisionModelIsReadyOnlyWithItsProjectorBesideIt) {
    ModelStoreFixture f;
    auto store = f.makeStore();
    const D& vision = D::gemma4E2B();
    f.install(vision);
    EXPECT_FALSE(store.isVisionReady(vision));
    EXPECT_EQ(store.installedProjectorURL(vision), std::nullopt);

    // Only regular "mmproj...gguf" files count; links, folders and other names do not.
    writeFile(f.folder / "elsewhere" / "mmproj-outside.gguf", "x");
    fs::create_symlink(f.folder / "elsewhere" / "mmproj-outside.gguf", f.models / vision.id / "mmproj-link.gguf");
    fs::create_directories(f.models / vision.id / "mmproj-folder.gguf");
    writeFile(f.models / vision.id / "mmproj-half.gguf.partial", "x");
    writeFile(f.models / vision.id / "projector.gguf", "x");
    EXPECT_FALSE(store.isVisionReady(vision));

    const fs::path download = f.folder / "downloads" / "mmproj-gemma-4-E2B-it-f16.gguf";
    writeFile(download, "projector");
    const fs::path placed = store.installDownloadedProjector(download, vision);
    EXPECT_EQ(placed, f.models / vision.id / "mmproj-gemma-4-E2B-it-f16.gguf");
    EXPECT_EQ(store.installedProjectorURL(vision), placed);
    EXPECT_TRUE(store.isVisionReady(vision));
    EXPECT_FALSE(store.isVisionReady(D::qwen3_0_6B())) << "a text model reads no pictures";

    // A file not named as a projector is refused before anything moves.
    writeFile(f.folder / "downloads" / "weights.gguf", "x");
    EXPECT_THROW(store.installDownloadedProjector(f.folder / "downloads" / "weights.gguf", vision), LocalModelStoreError);
    EXPECT_TRUE(fs::exists(f.folder / "downloads" / "weights.gguf"));

    // Deleting the model removes its projector with its folder.
    store.deleteInstalledModel(vision);
    EXPECT_FALSE(fs::exists(placed));
    EXPECT_FALSE(store.isVisionReady(vision));
}

TEST(LocalModelStore, AFailedInstallLeavesTheInstalledModelInPlace) {
    ModelStoreFixture f;
    auto store = f.makeStore();
    f.install(D::qwen3_0_6B(), "working weights");
    EXPECT_THROW(store.installDownloadedModel(f.folder / "missing.bin", D::qwen3_0_6B(), true),
                 fs::filesystem_error);
    EXPECT_EQ(readFile(f.models / "qwen3-0.6b" / D::qwen3_0_6B().fileName), "working weights");
    EXPECT_FALSE(f.defaults->string(LocalModelStore::activeModelIDKey()));
}

TEST(LocalModelStore, AFolderStandingWhereTheFileGoesIsReplaced) {
    ModelStoreFixture f;
    auto store = f.makeStore();
    writeFile(f.models / "qwen3-0.6b" / D::qwen3_0_6B().fileName / "inner", "x");
    const fs::path download = f.folder / "download.bin";
    writeFile(download, "weights");
    const auto installed = store.installDownloadedModel(download, D::qwen3_0_6B(), false);
    EXPECT_EQ(readFile(installed), "weights");
    EXPECT_EQ(fs::directory_iterator(f.models / "qwen3-0.6b")->path(), installed) << "no staging file is left";
}

TEST(LocalModelStore, InstallsAFileThatLiesOnAnotherFileSystem) {
    ModelStoreFixture f;
    const test::ForeignFolder foreign(f.folder.path());
    if (foreign.path().empty()) GTEST_SKIP() << "no second file system to download onto";
    auto store = f.makeStore();
    f.install(D::qwen3_0_6B(), "old");
    const fs::path download = foreign / "download.bin";
    std::string weights(3 << 20, '\0');
    for (std::size_t i = 0; i < weights.size(); ++i) weights[i] = static_cast<char>(i * 7);
    writeFile(download, weights);
    const auto installed = store.installDownloadedModel(download, D::qwen3_0_6B(), true);
    EXPECT_EQ(readFile(installed), weights);
    EXPECT_FALSE(fs::exists(download));
    EXPECT_EQ(std::distance(fs::directory_iterator(installed.parent_path()), fs::directory_iterator()), 1);
}

TEST(LocalModelStore, DeletingACustomModelForgetsIt) {
    ModelStoreFixture f;
    auto store = f.makeStore();
    store.upsertCustomDescriptor(custom("discovered-a"));
    store.upsertCustomDescriptor(custom("discovered-b"));
    f.install(custom("discovered-a"));
    f.defaults->set(LocalModelStore::activeModelIDKey(), "discovered-a");
    EXPECT_EQ(store.activeDescriptor(), custom("discovered-a"));
    store.deleteInstalledModel(custom("discovered-a"));
    EXPECT_FALSE(fs::exists(f.models / "discovered-a"));
    ASSERT_EQ(store.customDescriptors().size(), 1u);
    EXPECT_EQ(f.makeStore().customDescriptors(), store.customDescriptors());
    EXPECT_EQ(store.activeDescriptor(), D::recommended());
}

TEST(LocalModelStore, NamesThatAreNotOnePlainComponentNeverReachTheFileSystem) {
    const struct {
        std::string id;
        std::string fileName;
    } crafted[] = {
        {"..", "victim"},   {".", "Models"},        {"", "victim"},        {"a/../..", "victim"},
        {"/abs", "victim"}, {"ok", "../../victim"}, {"ok", "/abs/victim"}, {"ok", ".."},
        {"ok", "sub/file"}, {"ok", ""},             {"../app", "victim"},  {std::string("ok\0x", 4), "victim"},
    };
    for (const auto& c : crafted) {
        ModelStoreFixture f;
        const std::string& id = c.id;
        SCOPED_TRACE(id + " / " + c.fileName);
        writeFile(f.app / "victim", "keep");
        writeFile(f.models / "victim", "keep");
        writeFile(f.folder / "victim", "keep");
        writeFile(f.models / "ok" / "keep.bin", "keep");
        const fs::path download = f.folder / "download.bin";
        writeFile(download, "weights");
        auto store = f.makeStore();
        const LocalModelDescriptor d = custom(id, c.fileName);

        EXPECT_FALSE(store.installedModelURL(d));
        EXPECT_THROW(store.installDownloadedModel(download, d, true), LocalModelStoreError);
        EXPECT_THROW(store.deleteInstalledModel(d), LocalModelStoreError);
        EXPECT_THROW(store.upsertCustomDescriptor(d), LocalModelStoreError);
        EXPECT_EQ(store.status(d, true), LocalModelStatus::notInstalled(d));

        EXPECT_EQ(readFile(download), "weights");
        EXPECT_EQ(readFile(f.app / "victim"), "keep");
        EXPECT_EQ(readFile(f.models / "victim"), "keep");
        EXPECT_EQ(readFile(f.folder / "victim"), "keep");
        EXPECT_EQ(readFile(f.models / "ok" / "keep.bin"), "keep");
        EXPECT_FALSE(f.defaults->string(LocalModelStore::activeModelIDKey()));
        EXPECT_FALSE(f.storedCustomModels());
    }
}

TEST(LocalModelStore, StoredCustomRecordsWithCraftedNamesAreNeverUsedButKept) {
    ModelStoreFixture f;
    {
        auto store = f.makeStore();
        store.upsertCustomDescriptor(custom("discovered-a"));
    }
    auto records = nlohmann::ordered_json::parse(f.storedCustomModels().value());
    auto crafted = records[0];
    crafted["id"] = "..";
    records.push_back(crafted);
    f.defaults->setData(LocalModelStore::customModelsKey(), records.dump());
    writeFile(f.app / "model.gguf", "keep");
    auto store = f.makeStore();
    ASSERT_EQ(store.customDescriptors().size(), 1u);
    EXPECT_EQ(store.installedDescriptors().size(), 0u);
    store.deleteInstalledModel(custom("discovered-a"));
    EXPECT_EQ(readFile(f.app / "model.gguf"), "keep");
    const auto saved = nlohmann::ordered_json::parse(f.storedCustomModels().value());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]["id"], "..");
}

TEST(LocalModelStore, PlainComponents) {
    for (const char* good : {"a", "gemma-4-e2b", "...", ".hidden", "Qwen3-0.6B.litertlm", "a b"}) {
        EXPECT_TRUE(isPlainPathComponent(good)) << good;
    }
    using namespace std::string_view_literals;
    for (std::string_view bad : {""sv, "."sv, ".."sv, "/"sv, "a/b"sv, "/a"sv, "a/"sv, "a\0b"sv}) {
        EXPECT_FALSE(isPlainPathComponent(bad)) << bad;
    }
}

TEST(LocalModelStore, UsesTheApplicationFolderUnderTheDataHome) {
    test::TempFolder folder;
    test::ScopedEnvironment data("XDG_DATA_HOME", folder.path().c_str());
    LocalModelStore store(D::catalog(), std::make_shared<platform::UserDefaults>(folder / "defaults.json"));
    EXPECT_EQ(store.applicationSupportDirectory(), folder / "TolvaGemmaLocal");
    EXPECT_EQ(store.modelsDirectory(), folder / "TolvaGemmaLocal" / "Models");
    EXPECT_FALSE(fs::exists(folder / "TolvaGemmaLocal")) << "nothing is created by asking";
}

// The inference transport reads the store on its workers while the main thread adds a discovered
// model or deletes one: the reads see one list or the next, never a list being replaced (the
// sanitizer build tells a freed list read).
TEST(LocalModelStore, IsReadOnWorkersWhileItsCustomModelsAreReplaced) {
    ModelStoreFixture f;
    auto store = f.makeStore();
    f.install(custom("discovered-a"));
    f.defaults->set(LocalModelStore::activeModelIDKey(), "discovered-a");
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread worker([&] {
        while (!done) {
            const auto active = store.activeDescriptor();
            const auto installed = store.installedDescriptors();
            if (!active.id.empty() && !installed.empty()) ++reads;
        }
    });
    for (int i = 0; i < 80; ++i) {
        store.upsertCustomDescriptor(custom("discovered-a"));
        store.upsertCustomDescriptor(custom("discovered-" + std::to_string(i)));
        store.deleteInstalledModel(custom("discovered-" + std::to_string(i)));
    }
    done = true;
    worker.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(store.activeDescriptor().id, "discovered-a");
    EXPECT_EQ(store.customDescriptors().size(), 1u);
}

}  // namespace
}  // namespace velmora::inference
