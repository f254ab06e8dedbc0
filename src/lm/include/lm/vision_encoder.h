#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "lm/error.h"
#include "lm/gguf_file.h"
#include "lm/vision_image.h"

namespace velmora::lm::vision {

// The vision projector files read: Gemma 4's ViT, and Gemma 3n's convolutional tower (MobileNet-like
// blocks, a few of them attention, fused over two scales) that reads every image as a fixed square.
enum class ProjectorKind { gemma4, gemma3n };

// The hyper-parameters of a vision projector file. Gemma 4: a ViT over square patches with 2-D rotary
// positions, whose outputs are averaged over poolKernel x poolKernel patches and projected to the text
// model's embedding width. Gemma 3n: `embedding` is the tower's output width, the image is fitted into
// an imageSize square and always becomes imageTokens tokens; the ViT fields stay unset.
struct ProjectorConfig {
    ProjectorKind kind = ProjectorKind::gemma4;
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
    std::size_t imageSize = 0;       // Gemma 3n: the square side, in pixels
    std::size_t imageTokens = 0;     // Gemma 3n: tokens per image, whatever the budget
};

// Reads and checks the metadata. A file of another kind (a language model, another projector family):
// LmError(engine, unsupported); missing or out-of-range values: LmError(engine, malformed). A Gemma 3n
// file's tower is checked when an encoder is made of it.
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
// `cancelled` (may be null) is watched between rows: once set, LmError(conversation, cancelled).
RgbImage resizeBicubic(const RgbImage& image, int width, int height, const std::atomic<bool>* cancelled = nullptr);
// The same with the bilinear (triangle) filter or the bicubic one.
enum class ResampleFilter { bilinear, bicubic };
RgbImage resizeImage(const RgbImage& image, int width, int height, ResampleFilter filter,
                     const std::atomic<bool>* cancelled = nullptr);
// Gemma 3n's preprocessing: the image resized bilinearly, its aspect ratio kept, to fit a side x side
// square, centred on black. LmError(message, invalidArgument) for an empty or inconsistent image.
RgbImage fitIntoSquare(const RgbImage& image, int side);

// Bytes Gemma 4's tower of this shape reserves while it encodes one image of at most `tokenBudget` tokens
// on `threads` threads: each patch's rows of activations, the products' copies of their inputs, the
// attention tiles and buffers of every thread, the resized picture and the embeddings it returns.
// clampedInputWidth: the widest input a linear clamps, which takes a copy of it (0: none does).
std::size_t encoderScratchBytes(const ProjectorConfig& config, int tokenBudget, std::size_t threads,
                                std::size_t clampedInputWidth);

// What the text model receives for one image: `tokens` rows of `width` values.
struct ImageEmbeddings {
    std::size_t tokens = 0;
    std::size_t width = 0;
    std::size_t gridWidth = 0, gridHeight = 0;   // tokens per row and column
    std::vector<float> values;
};

class VisionTower;

// A vision tower and projector (Gemma 4's or Gemma 3n's, as the file says) with its weights read in place
// from the projector file, which must outlive it. Encoding runs on the encoder's own threads.
class VisionEncoder final {
public:
    // `threads` counts the threads the products are split over; 0 means one per core.
    VisionEncoder(const GgufFile& file, std::size_t threads = 0);
    ~VisionEncoder();
    VisionEncoder(const VisionEncoder&) = delete;
    VisionEncoder& operator=(const VisionEncoder&) = delete;

    const ProjectorConfig& config() const;
    // Bytes one image's encoding reserves within the budget: encoderScratchBytes for Gemma 4's tower
    // of this shape and threads; for Gemma 3n's, the same for any budget, its maps' buffers at their
    // peak, the products' and attention's scratch, the square picture and the embeddings.
    std::size_t scratchBytes(int tokenBudget) const;

    // Resizes the image within the budget, normalises it and runs the tower. LmError(message,
    // invalidArgument) for an empty or inconsistent image or a budget below a fixed-size tower's tokens
    // (checkTokenBudget), (engine, resourceExhausted) without memory. `cancelled` (may be null) is
    // watched between the tower's blocks and its products' rows: once set, LmError(conversation, cancelled).
    ImageEmbeddings encode(const RgbImage& image, int tokenBudget, const std::atomic<bool>* cancelled = nullptr) const;
    // Runs the tower on an image already at a valid size (Gemma 4: both sides multiples of patchSize *
    // poolKernel; Gemma 3n: the imageSize square).
    ImageEmbeddings encodeResized(const RgbImage& image, const std::atomic<bool>* cancelled = nullptr) const;

private:
    std::unique_ptr<VisionTower> tower_;
};

// Gemma 3n's tower makes imageTokens tokens of any image; a budget below that cannot be kept:
// LmError(family, invalidArgument). Budgets outside 1 to kMaximumImageTokens fail alike for any tower.
void checkTokenBudget(const ProjectorConfig& config, int tokenBudget, ErrorFamily family);

}  // namespace velmora::lm::vision
