#include "vision/vision_tower.h"

#include <new>
#include <string>

#include "lm/error.h"
#include "lm/thread_pool.h"

namespace velmora::lm::vision {

namespace {

[[noreturn]] void refuseImage(const std::string& message) {
    throw LmError(ErrorFamily::message, ErrorKind::invalidArgument, message);
}

bool consistent(const RgbImage& image) {
    return image.width > 0 && image.height > 0 &&
           image.pixels.size() == static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3;
}

}  // namespace

void throwIfCancelled(const std::atomic<bool>* cancelled) {
    if (cancelled != nullptr && cancelled->load(std::memory_order_acquire)) {
        throw LmError(ErrorFamily::conversation, ErrorKind::cancelled, "The generation was cancelled.");
    }
}

VisionEncoder::VisionEncoder(const GgufFile& file, std::size_t threads) {
    const ProjectorConfig config = readProjectorConfig(file);
    tower_ = config.kind == ProjectorKind::gemma3n ? makeMobileNetTower(file, config, threads)
                                                   : makeGemma4Tower(file, config, threads);
}

VisionEncoder::~VisionEncoder() = default;

const ProjectorConfig& VisionEncoder::config() const { return tower_->config(); }

std::size_t VisionEncoder::scratchBytes(int tokenBudget) const { return tower_->scratchBytes(tokenBudget); }

ImageEmbeddings VisionEncoder::encodeResized(const RgbImage& image, const std::atomic<bool>* cancelled) const {
    try {
        // The products skip their remaining work once cancelled; the tower notices between its blocks.
        const ThreadPool::CancellationScope scope(cancelled);
        return tower_->run(image, cancelled);
    } catch (const std::bad_alloc&) {
        throw LmError(ErrorFamily::engine, ErrorKind::resourceExhausted, "There is not enough memory to read this image.");
    }
}

ImageEmbeddings VisionEncoder::encode(const RgbImage& image, int tokenBudget, const std::atomic<bool>* cancelled) const {
    if (!consistent(image)) refuseImage("The image's pixels do not match its size.");
    const ProjectorConfig& c = config();
    if (c.kind == ProjectorKind::gemma3n) {
        checkTokenBudget(c, tokenBudget, ErrorFamily::message);
        try {
            return encodeResized(fitIntoSquare(image, static_cast<int>(c.imageSize)), cancelled);
        } catch (const std::bad_alloc&) {
            throw LmError(ErrorFamily::engine, ErrorKind::resourceExhausted, "There is not enough memory to read this image.");
        }
    }
    const PixelSize size = resizedSize(c, image.width, image.height, tokenBudget);
    if (size.width == image.width && size.height == image.height) return encodeResized(image, cancelled);
    return encodeResized(resizeBicubic(image, size.width, size.height, cancelled), cancelled);
}

void checkTokenBudget(const ProjectorConfig& config, int tokenBudget, ErrorFamily family) {
    if (tokenBudget < 1 || tokenBudget > kMaximumImageTokens) {
        throw LmError(family, ErrorKind::invalidArgument,
                      "The visual token budget must lie between 1 and " + std::to_string(kMaximumImageTokens) + ".");
    }
    if (config.kind == ProjectorKind::gemma3n && static_cast<std::size_t>(tokenBudget) < config.imageTokens) {
        throw LmError(family, ErrorKind::invalidArgument,
                      "This model reads every image as " + std::to_string(config.imageTokens) +
                          " tokens, more than the visual token budget of " + std::to_string(tokenBudget) + " allows.");
    }
}

}  // namespace velmora::lm::vision
