#include "images_test_fixture.h"

#include "images/random_model_writer.h"

namespace velmora::app::test {

std::filesystem::path ImagesHome::installTinyImageModel() const {
    const auto& store = *services().localImageModelStore;
    const auto folder = store.imageModelsDirectory() / store.descriptor().packageFolderName;
    images::writeRandomModel(folder, images::RandomModelSpec::tiny(true));
    images().refreshLocalImageModelStatus();
    return folder;
}

records::LocalGeneratedImage ImagesHome::generate(const std::string& prompt, const std::string& negativePrompt) {
    runTask(images().generateLocalImage(QString::fromStdString(prompt), QString::fromStdString(negativePrompt)));
    const auto last = images().lastGeneratedLocalImageValue();
    EXPECT_TRUE(last.has_value()) << model().localImageGenerationMessage().toStdString();
    return last.value_or(records::LocalGeneratedImage{});
}

std::vector<std::filesystem::path> ImagesHome::previewFiles() const {
    std::vector<std::filesystem::path> files;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(services().generatedImagePreviewFolder, ignored)) {
        files.push_back(entry.path());
    }
    return files;
}

records::LocalGeneratedImage madeUpImage(const std::string& id, int minutesAgo) {
    records::LocalGeneratedImage image;
    image.id = id;
    image.prompt = "prompt of " + id;
    image.fileURL = "file:///nowhere/" + id;
    image.createdAt = records::Date(std::chrono::seconds(1'700'000'000 - minutesAgo * 60));
    image.modelID = "coreml-sd-2-1-palettized";
    image.modelDisplayName = "Stable Diffusion 2.1";
    return image;
}

}  // namespace velmora::app::test
