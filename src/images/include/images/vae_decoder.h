#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "images/nn.h"

namespace velmora::images {

// vae/config.json of the autoencoder; only the decoder half is read.
struct VaeConfig {
    std::size_t latentChannels = 4, outChannels = 3, layersPerBlock = 2, groups = 32;
    std::vector<std::size_t> blockOutChannels{128, 256, 512, 512};
    double scalingFactor = 0.18215;

    static VaeConfig fromJSON(const std::string& text);
};

// Latents to pixels: post-quantisation conv, the decoder's middle block with one attention, up
// blocks, and the output conv. The result is in [-1, 1] before clamping.
template <class T>
class VaeDecoder final {
public:
    VaeDecoder(const VaeConfig& config, const SafetensorsFile& weights);
    // latent [latentChannels, h*w] (already divided by the scaling factor) -> [3, (8h)*(8w)] for
    // four blocks; h and w become the image size.
    std::vector<T> decode(const std::vector<T>& latent, std::size_t& h, std::size_t& w) const;
    const VaeConfig& config() const { return config_; }

private:
    struct Resnet {
        nn::Norm<T> norm1, norm2;
        nn::Conv2d<T> conv1, conv2, shortcut;
        bool hasShortcut = false;
    };
    void loadResnet(Resnet& r, const SafetensorsFile& file, const std::string& name, std::size_t in, std::size_t out) const;
    nn::Array<T> resnet(const Resnet& r, nn::Array<T> x, std::size_t h, std::size_t w) const;

    VaeConfig config_;
    nn::Conv2d<T> postQuant_, convIn_, convOut_;
    Resnet mid1_, mid2_;
    nn::Norm<T> attentionNorm_, normOut_;
    nn::Linear<T> qkv_, out_;  // qkv_: the query, key and value projections side by side
    std::vector<std::vector<Resnet>> up_;
    std::vector<nn::Conv2d<T>> upsamplers_;
};

// Pixels in [-1, 1] as [3, h*w] -> interleaved 8-bit RGB.
std::vector<std::uint8_t> toRGB8(const std::vector<float>& image, std::size_t h, std::size_t w);

}  // namespace velmora::images
