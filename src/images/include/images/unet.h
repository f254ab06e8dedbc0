#pragma once
#include <string>
#include <vector>

#include "images/nn.h"

namespace velmora::images {

// unet/config.json of a Stable Diffusion 1.x or 2.x UNet.
struct UNetConfig {
    std::size_t inChannels = 4, outChannels = 4, layersPerBlock = 2, groups = 32, crossAttentionDim = 768;
    std::vector<std::size_t> blockOutChannels{320, 640, 1280, 1280};
    std::vector<bool> downCrossAttention{true, true, true, false};  // per block, from the block types
    std::vector<std::size_t> headCounts{8, 8, 8, 8};               // "attention_head_dim" counts heads
    bool linearProjection = false;
    double normEps = 1e-5;
    bool flipSinToCos = true;
    double freqShift = 0;
    std::size_t sampleSize = 64;  // the latent size the model was trained at

    static UNetConfig fromJSON(const std::string& text);
};

// The denoising network: time embedding, down blocks with skips, the middle block, up blocks.
template <class T>
class UNet final {
public:
    UNet(const UNetConfig& config, const SafetensorsFile& weights);
    // latent [inChannels, h*w] at `timestep` with the text context [tokens, crossAttentionDim] ->
    // predicted noise [outChannels, h*w]. h and w must be multiples of 2^(blocks-1).
    std::vector<T> forward(const std::vector<T>& latent, std::size_t h, std::size_t w, double timestep,
                           const std::vector<T>& context, std::size_t tokens) const;
    const UNetConfig& config() const { return config_; }

private:
    struct Resnet {
        nn::Norm<T> norm1, norm2;
        nn::Conv2d<T> conv1, conv2, shortcut;
        nn::Linear<T> timeProjection;
        bool hasShortcut = false;
    };
    struct Transformer {
        nn::Norm<T> norm, norm1, norm2, norm3;
        nn::Conv2d<T> projInConv, projOutConv;
        nn::Linear<T> projIn, projOut, qkv1, out1, q2, kv2, out2, gegluValue, gegluGate, ffOut;
        std::size_t channels = 0, heads = 1;
    };
    struct Block {
        std::vector<Resnet> resnets;
        std::vector<Transformer> attentions;
        bool resample = false;
        nn::Conv2d<T> resampler;
    };

    void loadResnet(Resnet& r, const SafetensorsFile& file, const std::string& name, std::size_t in, std::size_t out) const;
    void loadTransformer(Transformer& t, const SafetensorsFile& file, const std::string& name, std::size_t channels,
                         std::size_t heads) const;
    nn::Array<T> resnet(const Resnet& r, nn::Array<T> x, std::size_t h, std::size_t w,
                        const nn::Array<T>& timeEmbedding) const;
    nn::Array<T> transformer(const Transformer& t, nn::Array<T> x, std::size_t h, std::size_t w,
                             const nn::Array<T>& context, std::size_t tokens) const;

    UNetConfig config_;
    nn::Conv2d<T> convIn_, convOut_;
    nn::Linear<T> time1_, time2_;
    nn::Norm<T> normOut_;
    std::vector<Block> down_, up_;
    Block mid_;
};

}  // namespace velmora::images
