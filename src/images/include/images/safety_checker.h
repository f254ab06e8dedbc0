#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "images/nn.h"

namespace velmora::images {

// safety_checker/config.json: the CLIP vision tower ("vision_config") and its projection size.
struct SafetyCheckerConfig {
    std::size_t hiddenSize = 1024, intermediateSize = 4096, heads = 16, layers = 24, imageSize = 224, patchSize = 14;
    std::size_t projectionDim = 768;
    bool quickGelu = true;
    double layerNormEps = 1e-5;

    static SafetyCheckerConfig fromJSON(const std::string& text);
    std::size_t patchesPerSide() const { return imageSize / patchSize; }
};

// What the checker found: one score per concept (above zero means the concept is present).
struct SafetyVerdict {
    std::vector<double> conceptScores, specialScores;
    bool withheld = false;
};

// The published safety checker: a CLIP vision transformer embeds the picture, and its cosine
// similarity to each stored concept embedding is compared with that concept's threshold. A
// "special care" concept above its threshold tightens every other threshold by 0.01.
template <class T>
class SafetyChecker final {
public:
    SafetyChecker(const SafetyCheckerConfig& config, const SafetensorsFile& weights);

    // The checker's input from an 8-bit RGB picture: the shorter side resized to the input size
    // (bicubic, antialiased), the centre cropped square, scaled to 0..1 and normalised with CLIP's
    // mean and deviation; [3, size*size].
    static std::vector<T> preprocess(std::span<const std::uint8_t> rgb, std::size_t width, std::size_t height,
                                     std::size_t size);
    // The projected image embedding of a preprocessed input.
    std::vector<T> embed(const std::vector<T>& pixels) const;
    SafetyVerdict check(const std::vector<T>& pixels) const;
    const SafetyCheckerConfig& config() const { return config_; }

private:
    SafetyCheckerConfig config_;
    nn::Linear<T> patch_, projection_;
    std::vector<T> classEmbedding_, positionEmbedding_;
    nn::Norm<T> preNorm_, postNorm_;
    std::vector<nn::ClipLayer<T>> layers_;
    std::vector<T> concepts_, conceptThresholds_, special_, specialThresholds_;
    std::size_t conceptCount_ = 0, specialCount_ = 0;
};

}  // namespace velmora::images
