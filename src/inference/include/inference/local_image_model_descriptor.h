#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::inference {

// One built-in diffusion image model: its package on the model hub and its defaults.
struct LocalImageModelDescriptor {
    std::string id;
    std::string displayName;
    std::string fileName;  // the ZIP package: packageFolderName + ".zip"
    std::string packageFolderName;
    std::string tagline;
    std::string recommendation;
    std::string sourceURL;
    std::string downloadURL;
    double estimatedDownloadGB = 0;
    double estimatedStorageGB = 0;
    std::string speedLabel;
    std::int64_t defaultStepCount = 0;
    float defaultGuidanceScale = 0;

    friend bool operator==(const LocalImageModelDescriptor&, const LocalImageModelDescriptor&) = default;

    // The three built-in image models, in catalog order; built once on first use.
    static const std::vector<LocalImageModelDescriptor>& catalog();
    static const LocalImageModelDescriptor& recommended();  // coreMLSD21

    static const LocalImageModelDescriptor& coreMLSD21();
    static const LocalImageModelDescriptor& coreMLSD20();
    static const LocalImageModelDescriptor& coreMLSD15();
};

}  // namespace velmora::inference
