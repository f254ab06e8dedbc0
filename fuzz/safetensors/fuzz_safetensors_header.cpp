// Feeds arbitrary bytes to the safetensors reader and reads every tensor it accepts as floats. Every
// failure must be the pipeline's own error, and no read may leave the input.
#include <cstddef>
#include <cstdint>
#include <span>

#include "images/image_pipeline_error.h"
#include "images/safetensors_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmora::images;
    try {
        const auto file = SafetensorsFile::parse(std::span(reinterpret_cast<const std::byte*>(data), size));
        for (const auto& tensor : file.tensors()) {
            if (tensor.elementCount > (1u << 20)) continue;
            try {
                (void)file.floats(tensor.name, tensor.shape);
            } catch (const ImagePipelineError&) {
            }
        }
    } catch (const ImagePipelineError&) {
    }
    return 0;
}
