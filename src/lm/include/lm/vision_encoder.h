#pragma once
#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "lm/gguf_file.h"
#include "lm/vision_image.h"

namespace velmora::lm::vision {

// The hyper-parameters of a Gemma 4 vision projector file: a ViT over square patches with 2-D rotary
// positions, whose outputs are averaged over poolKernel x poolKernel patches and projected to the text
// model's embedding width.
struct ProjectorConfig {
    std::size_t embedding = 0;       // the encoder's width
    std::size_t feedForward = 0;
    std::size_t layers = 0;
    std::size_t heads = 0;
    std::size_t headDim = 0;
    std::size_t patchSize = 0;       // pixels on a side
    std::size_t poolKernel = 3;      // patches on a side averaged into one token
    std::size_t positionSlots = 0;   // learned positions per axis
    std::size_t textEmbedding = 0;   // width of the embeddings handed to the text model
    float epsilon = 1e-6f;
    float ropeBase = 100.0f;
    std::array<float, 3> mean{};     // per channel, on pixel values scaled to [0, 1]
    std::array<float, 3> deviation{1.0f, 1.0f, 1.0f};
};

// Reads and checks the metadata. A file of another kind (a language model, another projector family):
// LmError(engine, unsupported); missing or out-of-range values: LmError(engine, malformed).
ProjectorConfig readProjectorConfig(const GgufFile& file);

// Whether the text model reads an image's rows both ways on its sliding-window layers: the larger
// Gemma 4 models do; E2B and E4B, told apart by the widths they take (1536 and 2560), read them causally.
bool imageSeenBothWays(const ProjectorConfig& config);

// The fewest and most visual tokens an image may take by default; a smaller budget lowers the floor.
constexpr int kMinimumImageTokens = 70;
constexpr int kMaximumImageTokens = 1120;

// The size, in pixels, an image is resized to: both sides multiples of patchSize * poolKernel, the
// aspect ratio kept as nearly as that allows, and at most `tokenBudget` tokens (at least
// min(kMinimumImageTokens, tokenBudget)). LmError(message, invalidArgument) for an empty image or a
// budget outside 1 to kMaximumImageTokens.
struct PixelSize {
    int width = 0;
    int height = 0;
};
PixelSize resizedSize(const ProjectorConfig& config, int width, int height, int tokenBudget);

// Bicubic resampling as common imaging libraries do it: separable, the filter widened when shrinking,
// weights in fixed point, results rounded and clamped to bytes.
RgbImage resizeBicubic(const RgbImage& image, int width, int height);

// What the text model receives for one image: `tokens` rows of `width` values.
struct ImageEmbeddings {
    std::size_t tokens = 0;
    std::size_t width = 0;
    std::size_t gridWidth = 0, gridHeight = 0;   // tokens per row and column
    std::vector<float> values;
};

// A Gemma 4 vision tower and projector with its weights read in place from the projector file, which
// must outlive it. Encoding runs on the encoder's own threads.
class VisionEncoder final {
public:
    // `threads` counts the threads the products are split over; 0 means one per core.
    VisionEncoder(const GgufFile& file, std::size_t threads = 0);
    ~VisionEncoder();
    VisionEncoder(const VisionEncoder&) = delete;
    VisionEncoder& operator=(const VisionEncoder&) = delete;

    const ProjectorConfig& config() const;

    // Resizes the image within the budget, normalises it and runs the tower. LmError(message,
    // invalidArgument) for an empty or inconsistent image, (engine, resourceExhausted) without memory.
    ImageEmbeddings encode(const RgbImage& image, int tokenBudget) const;
    // Runs the tower on an image already at a valid size (both sides multiples of patchSize * poolKernel).
    ImageEmbeddings encodeResized(const RgbImage& image) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace velmora::lm::vision
