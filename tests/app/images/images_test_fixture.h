#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "app/images/images_facet.h"
#include "inference/local_image_model_descriptor.h"
#include "records/local_generated_image.h"
#include "../chat/chat_test_fixture.h"

namespace velmora::app::test {

// A controller with the image facet; installTinyImageModel puts a tiny random-weight model
// where the store looks for the recommended image model.
struct ImagesHome : ChatHome {
    ImagesFacet& images() const { return *model().images(); }
    std::filesystem::path installTinyImageModel() const;
    // Makes one picture and returns the published last picture.
    records::LocalGeneratedImage generate(const std::string& prompt, const std::string& negativePrompt = "");
    std::vector<records::LocalGeneratedImage> library() const { return images().localGeneratedImagesValue(); }
    std::vector<std::filesystem::path> previewFiles() const;
};

// A library record made up by a test (nothing is stored for it).
records::LocalGeneratedImage madeUpImage(const std::string& id, int minutesAgo);

}  // namespace velmora::app::test
