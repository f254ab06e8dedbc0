#pragma once
#include <atomic>
#include <cstddef>
#include <memory>

#include "lm/vision_encoder.h"

namespace velmora::lm::vision {

// One family's tower behind VisionEncoder: it checks the image's size and runs on its own threads.
class VisionTower {
public:
    virtual ~VisionTower() = default;
    virtual const ProjectorConfig& config() const = 0;
    // The image already at the size the tower takes (VisionEncoder::encodeResized).
    virtual ImageEmbeddings run(const RgbImage& image, const std::atomic<bool>* cancelled) const = 0;
    // VisionEncoder::scratchBytes.
    virtual std::size_t scratchBytes(int tokenBudget) const = 0;
};

// Between the tower's blocks: LmError(conversation, cancelled) once `cancelled` (may be null) is set.
void throwIfCancelled(const std::atomic<bool>* cancelled);

std::unique_ptr<VisionTower> makeGemma4Tower(const GgufFile& file, const ProjectorConfig& config, std::size_t threads);
std::unique_ptr<VisionTower> makeMobileNetTower(const GgufFile& file, const ProjectorConfig& config, std::size_t threads);

}  // namespace velmora::lm::vision
