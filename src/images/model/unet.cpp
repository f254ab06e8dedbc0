#include "images/unet.h"

#include <cmath>

#include "images/image_pipeline_error.h"
#include "model_json.h"

namespace velmora::images {
namespace {

constexpr const char* kConfigFile = "unet/config.json";

std::vector<std::size_t> sizes(const nlohmann::json& value, std::size_t count, std::size_t fallback) {
    if (value.is_array()) return value.get<std::vector<std::size_t>>();
    return std::vector<std::size_t>(count, value.is_number_unsigned() ? value.get<std::size_t>() : fallback);
}

}  // namespace

UNetConfig UNetConfig::fromJSON(const std::string& text) {
    const auto json = parseModelJSON(text, kConfigFile);
    UNetConfig c;
    try {
        c.inChannels = json.value("in_channels", c.inChannels);
        c.outChannels = json.value("out_channels", c.outChannels);
        c.layersPerBlock = json.value("layers_per_block", c.layersPerBlock);
        c.groups = json.value("norm_num_groups", c.groups);
        c.normEps = json.value("norm_eps", c.normEps);
        c.flipSinToCos = json.value("flip_sin_to_cos", c.flipSinToCos);
        c.freqShift = json.value("freq_shift", c.freqShift);
        c.sampleSize = json.value("sample_size", c.sampleSize);
        c.linearProjection = json.value("use_linear_projection", c.linearProjection);
        if (json.contains("block_out_channels")) c.blockOutChannels = json["block_out_channels"].get<std::vector<std::size_t>>();
        if (json.contains("cross_attention_dim") && json["cross_attention_dim"].is_number_unsigned())
            c.crossAttentionDim = json["cross_attention_dim"].get<std::size_t>();
        const std::size_t blocks = c.blockOutChannels.size();
        const auto heads = json.contains("num_attention_heads") && !json["num_attention_heads"].is_null()
                               ? json["num_attention_heads"]
                               : json.value("attention_head_dim", nlohmann::json(8));
        c.headCounts = sizes(heads, blocks, 8);
        c.downCrossAttention.assign(blocks, true);
        if (json.contains("down_block_types")) {
            const auto types = json["down_block_types"].get<std::vector<std::string>>();
            if (types.size() != blocks) throwDamaged(kConfigFile, "the block types do not match the block channels");
            for (std::size_t i = 0; i < blocks; ++i) {
                if (types[i] != "CrossAttnDownBlock2D" && types[i] != "DownBlock2D")
                    throwDamaged(kConfigFile, "the block type " + types[i] + " is not supported");
                c.downCrossAttention[i] = types[i] == "CrossAttnDownBlock2D";
            }
        }
    } catch (const nlohmann::json::exception&) {
        throwDamaged(kConfigFile, "a value has the wrong type");
    }
    const auto bounded = [](std::size_t v, std::size_t most) { return v >= 1 && v <= most; };
    bool ok = bounded(c.inChannels, 64) && bounded(c.outChannels, 64) && bounded(c.layersPerBlock, 8) &&
              bounded(c.groups, 1024) && bounded(c.sampleSize, 1024) && bounded(c.crossAttentionDim, 8192) && bounded(c.blockOutChannels.size(), 6) &&
              c.headCounts.size() == c.blockOutChannels.size();
    for (std::size_t i = 0; ok && i < c.blockOutChannels.size(); ++i)
        ok = bounded(c.blockOutChannels[i], 8192) && c.blockOutChannels[i] % c.groups == 0 &&
             bounded(c.headCounts[i], 256) && c.blockOutChannels[i] % c.headCounts[i] == 0;
    if (!ok) throwDamaged(kConfigFile, "its sizes are out of range");
    return c;
}

template <class T>
void UNet<T>::loadResnet(Resnet& r, const SafetensorsFile& file, const std::string& name, std::size_t in,
                         std::size_t out) const {
    const std::size_t timeDim = config_.blockOutChannels[0] * 4;
    r.norm1.load(file, name + ".norm1", in, config_.groups, config_.normEps);
    r.conv1.load(file, name + ".conv1", in, out, 3);
    r.timeProjection.load(file, name + ".time_emb_proj", timeDim, out);
    r.norm2.load(file, name + ".norm2", out, config_.groups, config_.normEps);
    r.conv2.load(file, name + ".conv2", out, out, 3);
    r.hasShortcut = in != out;
    if (r.hasShortcut) r.shortcut.load(file, name + ".conv_shortcut", in, out, 1);
}

template <class T>
void UNet<T>::loadTransformer(Transformer& t, const SafetensorsFile& file, const std::string& name,
                              std::size_t channels, std::size_t heads) const {
    t.channels = channels;
    t.heads = heads;
    const std::size_t cross = config_.crossAttentionDim;
    t.norm.load(file, name + ".norm", channels, config_.groups, 1e-6);
    if (config_.linearProjection) {
        t.projIn.load(file, name + ".proj_in", channels, channels);
        t.projOut.load(file, name + ".proj_out", channels, channels);
    } else {
        t.projInConv.load(file, name + ".proj_in", channels, channels, 1);
        t.projOutConv.load(file, name + ".proj_out", channels, channels, 1);
    }
    const std::string b = name + ".transformer_blocks.0.";
    t.norm1.load(file, b + "norm1", channels, 1, 1e-5);
    t.norm2.load(file, b + "norm2", channels, 1, 1e-5);
    t.norm3.load(file, b + "norm3", channels, 1, 1e-5);
    t.qkv1 = nn::Linear<T>::loadJoined(file, {b + "attn1.to_q", b + "attn1.to_k", b + "attn1.to_v"}, channels, channels,
                                       false);
    t.out1.load(file, b + "attn1.to_out.0", channels, channels);
    t.q2.load(file, b + "attn2.to_q", channels, channels, false);
    t.kv2 = nn::Linear<T>::loadJoined(file, {b + "attn2.to_k", b + "attn2.to_v"}, cross, channels, false);
    t.out2.load(file, b + "attn2.to_out.0", channels, channels);
    auto geglu = nn::Linear<T>::loadParts(file, b + "ff.net.0.proj", channels, channels * 4, 2);
    t.gegluValue = std::move(geglu[0]);
    t.gegluGate = std::move(geglu[1]);
    t.ffOut.load(file, b + "ff.net.2", channels * 4, channels);
}

template <class T>
UNet<T>::UNet(const UNetConfig& config, const SafetensorsFile& file) : config_(config) {
    const auto& channels = config.blockOutChannels;
    const std::size_t blocks = channels.size(), layers = config.layersPerBlock, timeDim = channels[0] * 4;
    convIn_.load(file, "conv_in", config.inChannels, channels[0], 3);
    time1_.load(file, "time_embedding.linear_1", channels[0], timeDim);
    time2_.load(file, "time_embedding.linear_2", timeDim, timeDim);

    std::size_t output = channels[0];
    for (std::size_t i = 0; i < blocks; ++i) {
        const std::size_t input = output;
        output = channels[i];
        Block block;
        const std::string name = "down_blocks." + std::to_string(i);
        for (std::size_t j = 0; j < layers; ++j) {
            block.resnets.emplace_back();
            loadResnet(block.resnets.back(), file, name + ".resnets." + std::to_string(j), j == 0 ? input : output, output);
            if (config.downCrossAttention[i]) {
                block.attentions.emplace_back();
                loadTransformer(block.attentions.back(), file, name + ".attentions." + std::to_string(j), output,
                                config.headCounts[i]);
            }
        }
        block.resample = i + 1 < blocks;
        if (block.resample) block.resampler.load(file, name + ".downsamplers.0.conv", output, output, 3, 2);
        down_.push_back(std::move(block));
    }

    const std::size_t last = channels.back();
    mid_.resnets.resize(2);
    loadResnet(mid_.resnets[0], file, "mid_block.resnets.0", last, last);
    loadResnet(mid_.resnets[1], file, "mid_block.resnets.1", last, last);
    mid_.attentions.resize(1);
    loadTransformer(mid_.attentions[0], file, "mid_block.attentions.0", last, config.headCounts.back());

    output = last;
    for (std::size_t i = 0; i < blocks; ++i) {
        const std::size_t reversed = blocks - 1 - i;
        const std::size_t previous = output;
        output = channels[reversed];
        const std::size_t input = channels[reversed == 0 ? 0 : reversed - 1];
        Block block;
        const std::string name = "up_blocks." + std::to_string(i);
        for (std::size_t j = 0; j <= layers; ++j) {
            const std::size_t skip = j == layers ? input : output;
            block.resnets.emplace_back();
            loadResnet(block.resnets.back(), file, name + ".resnets." + std::to_string(j),
                       (j == 0 ? previous : output) + skip, output);
            if (config.downCrossAttention[reversed]) {
                block.attentions.emplace_back();
                loadTransformer(block.attentions.back(), file, name + ".attentions." + std::to_string(j), output,
                                config.headCounts[reversed]);
            }
        }
        block.resample = i + 1 < blocks;
        if (block.resample) block.resampler.load(file, name + ".upsamplers.0.conv", output, output, 3);
        up_.push_back(std::move(block));
    }
    normOut_.load(file, "conv_norm_out", channels[0], config.groups, config.normEps);
    convOut_.load(file, "conv_out", channels[0], config.outChannels, 3);
}

template <class T>
nn::Array<T> UNet<T>::resnet(const Resnet& r, nn::Array<T> x, std::size_t h, std::size_t w,
                             const nn::Array<T>& timeEmbedding) const {
    std::size_t hh = h, ww = w;
    const auto shift = r.timeProjection(timeEmbedding, 1);
    auto y = r.conv1(r.norm1.groupNorm(x, h * w, true), hh, ww, shift.data());
    auto skip = r.hasShortcut ? r.shortcut(x, hh, ww) : std::move(x);
    return r.conv2(r.norm2.groupNorm(y, h * w, true), hh, ww, nullptr, &skip);
}

template <class T>
nn::Array<T> UNet<T>::transformer(const Transformer& t, nn::Array<T> x, std::size_t h, std::size_t w,
                                  const nn::Array<T>& context, std::size_t tokens) const {
    const std::size_t n = h * w, c = t.channels, headDim = c / t.heads;
    std::size_t hh = h, ww = w;
    const auto a = t.norm.groupNorm(x, n);
    nn::Array<T> s = config_.linearProjection ? t.projIn(a, n) : t.projInConv(a, hh, ww);
    {
        const auto qkv = t.qkv1(t.norm1.layerNorm(s, n), n);
        t.out1.accumulate(nn::attention(qkv.data(), 3 * c, qkv.data() + c, qkv.data() + 2 * c, 3 * c, n, n, t.heads, headDim),
                          n, s);
    }
    {
        const auto q = t.q2(t.norm2.layerNorm(s, n), n);
        const auto kv = t.kv2(context, tokens);
        t.out2.accumulate(nn::attention(q.data(), c, kv.data(), kv.data() + c, 2 * c, n, tokens, t.heads, headDim), n, s);
    }
    t.ffOut.accumulate(nn::geglu(t.gegluValue, t.gegluGate, t.norm3.layerNorm(s, n), n), n, s);
    if (config_.linearProjection) {
        t.projOut.accumulate(s, n, x);
        return x;
    }
    return t.projOutConv(s, hh, ww, nullptr, &x);
}

template <class T>
std::vector<T> UNet<T>::forward(const std::vector<T>& latent, std::size_t h, std::size_t w, double timestep,
                                const std::vector<T>& contextRows, std::size_t tokens) const {
    const std::size_t base = config_.blockOutChannels[0], half = base / 2;
    nn::Array<T> sinusoid(base);
    for (std::size_t i = 0; i < half; ++i) {
        const double angle = timestep * std::exp(-std::log(10000.0) * double(i) / (double(half) - config_.freqShift));
        sinusoid[config_.flipSinToCos ? half + i : i] = T(std::sin(angle));
        sinusoid[config_.flipSinToCos ? i : half + i] = T(std::cos(angle));
    }
    auto time = time1_(sinusoid, 1);
    nn::silu(time);
    time = time2_(time, 1);
    nn::silu(time);  // every resnet applies SiLU before its projection

    const nn::Array<T> context(contextRows.begin(), contextRows.end());
    nn::Array<T> x = convIn_(nn::transpose(latent.data(), config_.inChannels, h * w), h, w);
    struct Skip {
        nn::Array<T> x;
        std::size_t channels;
    };
    std::vector<Skip> skips{{x, convIn_.out}};
    for (const Block& block : down_) {
        for (std::size_t j = 0; j < block.resnets.size(); ++j) {
            x = resnet(block.resnets[j], std::move(x), h, w, time);
            if (!block.attentions.empty()) x = transformer(block.attentions[j], std::move(x), h, w, context, tokens);
            skips.push_back({x, block.resnets[j].conv1.out});
        }
        if (block.resample) {
            x = block.resampler(x, h, w);
            skips.push_back({x, block.resampler.out});
        }
    }
    x = resnet(mid_.resnets[0], std::move(x), h, w, time);
    x = transformer(mid_.attentions[0], std::move(x), h, w, context, tokens);
    x = resnet(mid_.resnets[1], std::move(x), h, w, time);
    std::size_t channels = mid_.resnets[1].conv1.out;
    for (const Block& block : up_) {
        for (std::size_t j = 0; j < block.resnets.size(); ++j) {
            Skip skip = std::move(skips.back());
            skips.pop_back();
            x = nn::concatChannels(x, channels, skip.x, skip.channels, h * w);
            x = resnet(block.resnets[j], std::move(x), h, w, time);
            channels = block.resnets[j].conv1.out;
            if (!block.attentions.empty()) x = transformer(block.attentions[j], std::move(x), h, w, context, tokens);
        }
        if (block.resample) {
            x = nn::upsample2x(x, channels, h, w);
            h *= 2;
            w *= 2;
            x = block.resampler(x, h, w);
        }
    }
    const auto y = convOut_(normOut_.groupNorm(x, h * w, true), h, w);
    const auto planes = nn::transpose(y.data(), h * w, config_.outChannels);
    return std::vector<T>(planes.begin(), planes.end());
}

template class UNet<float>;
template class UNet<double>;

}  // namespace velmora::images
