#include <fstream>

#include <gtest/gtest.h>

#include "images/local_image_model_store.h"
#include "platform/user_defaults.h"
#include "test_support/temp_folder.h"

namespace velmora::images {
namespace {
namespace fs = std::filesystem;

const char* const kEntries[] = {"model_index.json",           "scheduler/scheduler_config.json",
                                "tokenizer/vocab.json",       "tokenizer/merges.txt",
                                "text_encoder/config.json",   "text_encoder/model.fp16.safetensors",
                                "unet/config.json",           "unet/diffusion_pytorch_model.safetensors",
                                "vae/config.json",            "vae/diffusion_pytorch_model.fp16.safetensors"};

void writeModelFolder(const fs::path& folder, const std::string& skip = "") {
    for (const char* entry : kEntries) {
        if (skip == entry) continue;
        fs::create_directories((folder / entry).parent_path());
        std::ofstream(folder / entry) << "x";
    }
}

struct StoreFixture : ::testing::Test {
    test::TempFolder temp;
    platform::UserDefaults defaults{temp / "defaults.json"};
    LocalImageModelStore store{defaults, temp / "support"};
    const LocalImageModelDescriptor& sd15 = LocalImageModelDescriptor::coreMLSD15();
};

TEST_F(StoreFixture, ActiveDescriptorFallsBackToTheRecommendedModel) {
    EXPECT_EQ(store.descriptor(), LocalImageModelDescriptor::recommended());
    defaults.set(LocalImageModelStore::activeModelKey(), "not-in-catalog");
    EXPECT_EQ(store.descriptor(), LocalImageModelDescriptor::recommended());
    EXPECT_FALSE(defaults.string(LocalImageModelStore::activeModelKey()) == LocalImageModelDescriptor::recommended().id);
    defaults.set(LocalImageModelStore::activeModelKey(), sd15.id);
    EXPECT_EQ(store.descriptor(), sd15);
    EXPECT_EQ(LocalImageModelStore::activeModelKey(), "app.velmora.VelmoraLocal.active-local-image-model-id");
}

TEST_F(StoreFixture, ReadyCheckNeedsEveryEntry) {
    const fs::path folder = store.imageModelsDirectory() / sd15.packageFolderName;
    EXPECT_EQ(store.status(sd15), LocalImageModelStatus::notInstalled(sd15));
    for (const char* missing : kEntries) {
        fs::remove_all(folder);
        writeModelFolder(folder, missing);
        EXPECT_FALSE(store.status(sd15).isReady()) << missing;
    }
    fs::remove_all(folder);
    writeModelFolder(folder);
    EXPECT_EQ(store.status(sd15), LocalImageModelStatus::ready(sd15, folder));
}

TEST_F(StoreFixture, InstallsADownloadedFolderFromAWrapperAndReplacesAnEarlierInstall) {
    for (int round = 0; round < 2; ++round) {
        const fs::path package = temp / "download";
        writeModelFolder(package / "wrapper" / "some-name");
        std::ofstream(package / "wrapper" / "some-name" / ("round" + std::to_string(round))) << "";
        const fs::path installed = store.installDownloadedModelPackage(package, sd15);
        EXPECT_EQ(installed, store.imageModelsDirectory() / sd15.packageFolderName);
        EXPECT_FALSE(fs::exists(package));
        EXPECT_EQ(store.status(sd15), LocalImageModelStatus::ready(sd15, installed));
        EXPECT_EQ(store.descriptor(), sd15);
        EXPECT_TRUE(fs::exists(installed / ("round" + std::to_string(round))));
        EXPECT_EQ(fs::exists(installed / "round0"), round == 0);
    }
    // No work folder is left behind.
    for (const auto& entry : fs::directory_iterator(temp / "support"))
        EXPECT_EQ(entry.path().filename().string().rfind("TolvaImageModel-", 0), std::string::npos);
}

// The download cache and the models folder on two disks: the folder is copied, nothing is lost.
TEST_F(StoreFixture, InstallsADownloadedFolderThatLiesOnAnotherFileSystem) {
    const test::ForeignFolder cache(temp.path());
    if (cache.path().empty()) GTEST_SKIP() << "no second file system to download onto";
    const fs::path package = cache / "download";
    writeModelFolder(package / "wrapper" / "some-name");
    std::ofstream(package / "wrapper" / "some-name" / "unet" / "weights.bin") << std::string(1 << 16, 'w');
    fs::create_directory_symlink("/", package / "wrapper" / "some-name" / "root-link");
    const fs::path installed = store.installDownloadedModelPackage(package, sd15);
    EXPECT_EQ(store.status(sd15), LocalImageModelStatus::ready(sd15, installed));
    EXPECT_EQ(fs::file_size(installed / "unet" / "weights.bin"), 1u << 16);
    EXPECT_FALSE(fs::exists(fs::symlink_status(installed / "root-link"))) << "links are not copied";
    EXPECT_FALSE(fs::exists(package));
    for (const auto& entry : fs::directory_iterator(store.imageModelsDirectory()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "no staging folder is left";
}

TEST_F(StoreFixture, InstallFailures) {
    try {
        store.installDownloadedModelPackage(temp / "absent.zip", sd15);
        ADD_FAILURE();
    } catch (const LocalImageModelInstallError& error) {
        EXPECT_STREQ(error.what(), "The downloaded image model package could not be found.");
    }
    const fs::path incomplete = temp / "incomplete";
    writeModelFolder(incomplete, "unet/diffusion_pytorch_model.safetensors");
    try {
        store.installDownloadedModelPackage(incomplete, sd15);
        ADD_FAILURE();
    } catch (const LocalImageModelInstallError& error) {
        EXPECT_EQ(error.kind(), LocalImageModelInstallError::Kind::missingCoreMLResources);
        EXPECT_STREQ(error.what(), "The image model package did not contain the model files Velmora Local needs.");
    }
    EXPECT_FALSE(fs::exists(incomplete));
    std::ofstream(temp / "bad.zip") << "this is not a zip archive";
    try {
        store.installDownloadedModelPackage(temp / "bad.zip", sd15);
        ADD_FAILURE();
    } catch (const LocalImageModelInstallError& error) {
        EXPECT_EQ(error.kind(), LocalImageModelInstallError::Kind::unzipFailed);
        EXPECT_EQ(std::string(error.what()).rfind("The image model package could not be unpacked. ", 0), 0u);
    }
    EXPECT_FALSE(fs::exists(temp / "bad.zip"));
    EXPECT_FALSE(store.status(sd15).isReady());
}

TEST(LocalImageModelInstallError, UnzipTextUsesTheStatusWhenTheOutputIsBlank) {
    EXPECT_STREQ(LocalImageModelInstallError::unzipFailed(2, " \n\t").what(),
                 "The image model package could not be unpacked. ditto exited with 2.");
    EXPECT_STREQ(LocalImageModelInstallError::unzipFailed(2, "  bad crc\n").what(),
                 "The image model package could not be unpacked. bad crc");
}

TEST_F(StoreFixture, UnpacksAZipAndRefusesEntriesLeavingTheFolder) {
    // python3's zipfile writes entry names as given, "../" included.
    const fs::path good = temp / "good.zip", evil = temp / "evil.zip";
    std::string script = "import zipfile\nz=zipfile.ZipFile('" + good.string() + "','w')\n";
    for (const char* entry : kEntries) script += std::string("z.writestr('pkg/") + entry + "','x')\n";
    script += "z.close()\nz=zipfile.ZipFile('" + evil.string() + "','w')\nz.writestr('../escaped','x')\nz.close()\n";
    std::ofstream(temp / "make.py") << script;
    ASSERT_EQ(std::system(("python3 " + (temp / "make.py").string()).c_str()), 0);
    const auto installed = store.installDownloadedModelPackage(good, sd15);
    EXPECT_TRUE(LocalImageModelStore::containsPipelineResources(installed));
    EXPECT_THROW(LocalImageModelStore::unzipPackage(evil, temp / "out"), LocalImageModelInstallError);
    EXPECT_FALSE(fs::exists(temp / "escaped"));
}

}  // namespace
}  // namespace velmora::images
