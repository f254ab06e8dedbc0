#include "images/vae_decoder.h"

#include <algorithm>
#include <cmath>

#include "model_json.h"

namespace velmora::images {
namespace {

constexpr const char* kConfigFile = "vae/config.json";

// Older published autoencoders name the attention layers query/key/value/proj_attn.
std::string attentionName(const SafetensorsFile& file, const std::string& modern, const std::string& legacy) {
    const std::string prefix = "decoder.mid_block.attentions.0.";
    return file.find(prefix + modern + ".weight") ? prefix + modern : prefix + legacy;
}

}  // namespace

VaeConfig VaeConfig::fromJSON(const std::string& text) {
    const auto json = parseModelJSON(text, kConfigFile);
    VaeConfig c;
    try {
        c.latentChannels = json.value("latent_channels", c.latentChannels);
        c.outChannels = json.value("out_channels", c.outChannels);
        c.layersPerBlock = json.value("layers_per_block", c.layersPerBlock);
        c.groups = json.value("norm_num_groups", c.groups);
        c.scalingFactor = json.value("scaling_factor", c.scalingFactor);
        if (json.contains("block_out_channels")) c.blockOutChannels = json["block_out_channels"].get<std::vector<std::size_t>>();
    } catch (const nlohmann::json::exception&) {
        throwDamaged(kConfigFile, "a value has the wrong type");
    }
    const auto bounded = [](std::size_t v, std::size_t most) { return v >= 1 && v <= most; };
    bool ok = bounded(c.latentChannels, 64) && c.outChannels == 3 && bounded(c.layersPerBlock, 8) &&
              bounded(c.groups, 1024) && bounded(c.blockOutChannels.size(), 6) && c.scalingFactor > 0;
    for (auto channels : c.blockOutChannels) ok = ok && bounded(channels, 8192) && channels % c.groups == 0;
    if (!ok) throwDamaged(kConfigFile, "its sizes are out of range");
    return c;
}

template <class T>
void VaeDecoder<T>::loadResnet(Resnet& r, const SafetensorsFile& file, const std::string& name, std::size_t in,
                               std::size_t out) const {
    r.norm1.load(file, name + ".norm1", in, config_.groups, 1e-6);
    r.conv1.load(file, name + ".conv1", in, out, 3);
    r.norm2.load(file, name + ".norm2", out, config_.groups, 1e-6);
    r.conv2.load(file, name + ".conv2", out, out, 3);
    r.hasShortcut = in != out;
    if (r.hasShortcut) r.shortcut.load(file, name + ".conv_shortcut", in, out, 1);
}

template <class T>
VaeDecoder<T>::VaeDecoder(const VaeConfig& config, const SafetensorsFile& file) : config_(config) {
    const auto& channels = config.blockOutChannels;
    const std::size_t blocks = channels.size(), top = channels.back();
    postQuant_.load(file, "post_quant_conv", config.latentChannels, config.latentChannels, 1);
    convIn_.load(file, "decoder.conv_in", config.latentChannels, top, 3);
    loadResnet(mid1_, file, "decoder.mid_block.resnets.0", top, top);
    loadResnet(mid2_, file, "decoder.mid_block.resnets.1", top, top);
    attentionNorm_.load(file, "decoder.mid_block.attentions.0.group_norm", top, config.groups, 1e-6);
    qkv_ = nn::Linear<T>::loadJoined(file, {attentionName(file, "to_q", "query"), attentionName(file, "to_k", "key"),
                                            attentionName(file, "to_v", "value")},
                                      top, top, true);
    out_.load(file, attentionName(file, "to_out.0", "proj_attn"), top, top);
    std::size_t output = top;
    for (std::size_t i = 0; i < blocks; ++i) {
        const std::size_t previous = output;
        output = channels[blocks - 1 - i];
        const std::string name = "decoder.up_blocks." + std::to_string(i);
        std::vector<Resnet> resnets(config.layersPerBlock + 1);
        for (std::size_t j = 0; j < resnets.size(); ++j)
            loadResnet(resnets[j], file, name + ".resnets." + std::to_string(j), j == 0 ? previous : output, output);
        up_.push_back(std::move(resnets));
        if (i + 1 < blocks) {
            upsamplers_.emplace_back();
            upsamplers_.back().load(file, name + ".upsamplers.0.conv", output, output, 3);
        }
    }
    normOut_.load(file, "decoder.conv_norm_out", channels[0], config.groups, 1e-6);
    convOut_.load(file, "decoder.conv_out", channels[0], config.outChannels, 3);
}

template <class T>
nn::Array<T> VaeDecoder<T>::resnet(const Resnet& r, nn::Array<T> x, std::size_t h, std::size_t w) const {
    std::size_t hh = h, ww = w;
    auto y = r.conv1(r.norm1.groupNorm(x, h * w, true), hh, ww);
    auto skip = r.hasShortcut ? r.shortcut(x, hh, ww) : std::move(x);
    return r.conv2(r.norm2.groupNorm(y, h * w, true), hh, ww, nullptr, &skip);
}

template <class T>
std::vector<T> VaeDecoder<T>::decode(const std::vector<T>& latent, std::size_t& h, std::size_t& w) const {
    auto x = postQuant_(nn::transpose(latent.data(), config_.latentChannels, h * w), h, w);
    x = convIn_(x, h, w);
    x = resnet(mid1_, std::move(x), h, w);
    {
        const std::size_t n = h * w, c = config_.blockOutChannels.back();
        const auto qkv = qkv_(attentionNorm_.groupNorm(x, n), n);
        out_.accumulate(nn::attention(qkv.data(), 3 * c, qkv.data() + c, qkv.data() + 2 * c, 3 * c, n, n, 1, c), n, x);
    }
    x = resnet(mid2_, std::move(x), h, w);
    for (std::size_t i = 0; i < up_.size(); ++i) {
        for (const auto& r : up_[i]) x = resnet(r, std::move(x), h, w);
        if (i < upsamplers_.size()) {
            x = nn::upsample2x(x, upsamplers_[i].in, h, w);
            h *= 2;
            w *= 2;
            x = upsamplers_[i](x, h, w);
        }
    }
    const auto y = convOut_(normOut_.groupNorm(x, h * w, true), h, w);
    const auto planes = nn::transpose(y.data(), h * w, config_.outChannels);
    return std::vector<T>(planes.begin(), planes.end());
}

std::vector<std::uint8_t> toRGB8(const std::vector<float>& image, std::size_t h, std::size_t w) {
    std::vector<std::uint8_t> rgb(3 * h * w);
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t p = 0; p < h * w; ++p) {
            const float v = std::clamp(image[c * h * w + p] / 2 + 0.5f, 0.0f, 1.0f);
            rgb[p * 3 + c] = static_cast<std::uint8_t>(std::lround(v * 255));
        }
    return rgb;
}

template class VaeDecoder<float>;
template class VaeDecoder<double>;

}  // namespace velmora::images
