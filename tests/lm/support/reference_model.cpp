#include "support/reference_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "lm/tensor_type.h"

namespace velmora::lm::test {

ReferenceModel::ReferenceModel(const TinyModel& model, std::size_t contextTokens)
    : model_(model), s_(model.spec), contextTokens_(contextTokens), keys_(s_.layers), values_(s_.layers) {}

ReferenceModel::Vec ReferenceModel::halfPrecision(Vec x) {
    for (double& value : x) value = halfToFloat(floatToHalf(static_cast<float>(value)));
    return x;
}

ReferenceModel::Vec ReferenceModel::weights(const std::string& name) const {
    const auto& v = model_.values.at(name);
    return Vec(v.begin(), v.end());
}

// Rows [rowOffset, rowOffset + rows) of a matrix stored row after row, times x.
ReferenceModel::Vec ReferenceModel::matVec(const std::string& name, const Vec& x, std::size_t rowOffset,
                                           std::size_t rows) const {
    const auto& w = model_.values.at(name);
    Vec y(rows, 0.0);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < x.size(); ++c) y[r] += static_cast<double>(w[(rowOffset + r) * x.size() + c]) * x[c];
    }
    return y;
}

ReferenceModel::Vec ReferenceModel::rmsNorm(const Vec& x, const std::string& weight) const {
    const Vec w = weights(weight);
    double mean = 0.0;
    for (double v : x) mean += v * v;
    mean /= static_cast<double>(x.size());
    Vec y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = x[i] / std::sqrt(mean + 1e-6) * w[i];
    return y;
}

void ReferenceModel::rope(double* head, std::size_t position, bool local) const {
    const std::string& a = s_.architecture;
    const std::size_t d = s_.headDim;
    const double base = local ? 10000.0 : s_.ropeBase;
    const double scale = (!local && s_.linearRopeScale > 0) ? 1.0 / s_.linearRopeScale : 1.0;
    Vec factors(d / 2, 1.0);
    if (s_.ropeFreqs && a == "llama") factors = weights("rope_freqs.weight");
    if (s_.ropeFreqs && a == "phi3") factors = weights(contextTokens_ > 32 ? "rope_factors_long.weight" : "rope_factors_short.weight");
    // YaRN: pairs that turn fewer than once over the original context are interpolated, pairs that turn
    // more than 32 times keep their angle, with a ramp between; both sine and cosine grow by 0.1 ln f.
    double magnitude = 1.0;
    double low = 0.0, high = 0.0;
    if (s_.yarnFactor > 0 && !local) {
        const double f = s_.yarnFactor;
        const auto pairTurning = [&](double turns) {
            return d * std::log(16.0 / (turns * 2.0 * std::numbers::pi)) / (2.0 * std::log(base));
        };
        low = std::max(0.0, std::floor(pairTurning(32.0)));
        high = std::min(d - 1.0, std::ceil(pairTurning(1.0)));
        magnitude = 1.0 + 0.1 * std::log(f);
    }
    for (std::size_t i = 0; i < d / 2; ++i) {
        double angle = static_cast<double>(position) * scale * std::pow(base, -2.0 * i / d) / factors[i];
        if (s_.yarnFactor > 0 && !local) {
            const double ramp = std::clamp((static_cast<double>(i) - low) / std::max(0.001, high - low), 0.0, 1.0);
            angle = angle / s_.yarnFactor * ramp + angle * (1.0 - ramp);
        }
        // Llama's converter permutes q and k for rotating neighbours; the others rotate the two halves.
        const std::size_t x = a == "llama" ? 2 * i : i;
        const std::size_t y = a == "llama" ? 2 * i + 1 : i + d / 2;
        const double u = head[x], v = head[y];
        head[x] = (u * std::cos(angle) - v * std::sin(angle)) * magnitude;
        head[y] = (u * std::sin(angle) + v * std::cos(angle)) * magnitude;
    }
}

std::vector<double> ReferenceModel::forward(int token) {
    const std::string& a = s_.architecture;
    if (a == "gemma4" || a == "gemma3n" || a == "lfm2") return forwardNewFamily(token);
    const bool gemma = a == "gemma" || a == "gemma2" || a == "gemma3";
    const std::size_t e = s_.embedding, hd = s_.headDim, qn = s_.heads * hd, kvn = s_.kvHeads * hd;
    const std::size_t position = keys_[0].size();

    const auto& embeddings = model_.values.at("token_embd.weight");
    Vec x(embeddings.begin() + static_cast<long>(token * e), embeddings.begin() + static_cast<long>((token + 1) * e));
    if (gemma) for (double& v : x) v *= std::sqrt(static_cast<double>(e));

    for (std::size_t l = 0; l < s_.layers; ++l) {
        const std::string p = "blk." + std::to_string(l) + ".";
        bool sliding = false;
        if (a == "gemma2") sliding = l % 2 == 0;
        if (a == "gemma3") sliding = (l + 1) % 6 != 0;

        Vec h = rmsNorm(x, p + "attn_norm.weight");
        Vec q, k, v;
        if (has(p + "attn_qkv.weight")) {
            q = matVec(p + "attn_qkv.weight", h, 0, qn);
            k = matVec(p + "attn_qkv.weight", h, qn, kvn);
            v = matVec(p + "attn_qkv.weight", h, qn + kvn, kvn);
        } else {
            q = matVec(p + "attn_q.weight", h, 0, qn);
            k = matVec(p + "attn_k.weight", h, 0, kvn);
            v = matVec(p + "attn_v.weight", h, 0, kvn);
        }
        if (a == "qwen2") {
            const Vec bq = weights(p + "attn_q.bias"), bk = weights(p + "attn_k.bias"), bv = weights(p + "attn_v.bias");
            for (std::size_t i = 0; i < qn; ++i) q[i] += bq[i];
            for (std::size_t i = 0; i < kvn; ++i) { k[i] += bk[i]; v[i] += bv[i]; }
        }
        for (std::size_t head = 0; head < s_.heads; ++head) {
            if (a == "qwen3" || a == "gemma3") {
                Vec part(q.begin() + static_cast<long>(head * hd), q.begin() + static_cast<long>((head + 1) * hd));
                part = rmsNorm(part, p + "attn_q_norm.weight");
                std::copy(part.begin(), part.end(), q.begin() + static_cast<long>(head * hd));
            }
            rope(&q[head * hd], position, sliding && a == "gemma3");
            for (std::size_t i = 0; i < hd; ++i) q[head * hd + i] /= std::sqrt(static_cast<double>(hd));
        }
        for (std::size_t head = 0; head < s_.kvHeads; ++head) {
            if (a == "qwen3" || a == "gemma3") {
                Vec part(k.begin() + static_cast<long>(head * hd), k.begin() + static_cast<long>((head + 1) * hd));
                part = rmsNorm(part, p + "attn_k_norm.weight");
                std::copy(part.begin(), part.end(), k.begin() + static_cast<long>(head * hd));
            }
            rope(&k[head * hd], position, sliding && a == "gemma3");
        }
        keys_[l].push_back(halfPrecision(k));
        values_[l].push_back(halfPrecision(v));

        Vec attended(qn, 0.0);
        for (std::size_t head = 0; head < s_.heads; ++head) {
            const std::size_t kvHead = head / (s_.heads / s_.kvHeads);
            std::vector<double> scores;
            std::vector<std::size_t> seen;
            for (std::size_t t = 0; t <= position; ++t) {
                if (sliding && position - t >= s_.slidingWindow) continue;
                double score = 0.0;
                for (std::size_t i = 0; i < hd; ++i) score += q[head * hd + i] * keys_[l][t][kvHead * hd + i];
                if (a == "gemma2") score = std::tanh(score / 2.0) * 2.0;
                scores.push_back(score);
                seen.push_back(t);
            }
            double maximum = scores[0], total = 0.0;
            for (double sc : scores) maximum = std::max(maximum, sc);
            for (double& sc : scores) total += (sc = std::exp(sc - maximum));
            for (std::size_t j = 0; j < scores.size(); ++j) {
                for (std::size_t i = 0; i < hd; ++i) {
                    attended[head * hd + i] += scores[j] / total * values_[l][seen[j]][kvHead * hd + i];
                }
            }
        }
        Vec o = matVec(p + "attn_output.weight", attended, 0, e);
        if (a == "gemma2" || a == "gemma3") o = rmsNorm(o, p + "post_attention_norm.weight");
        for (std::size_t i = 0; i < e; ++i) x[i] += o[i];

        h = rmsNorm(x, p + "ffn_norm.weight");
        Vec gate, up;
        if (a == "phi3" && !has(p + "ffn_gate.weight")) {
            gate = matVec(p + "ffn_up.weight", h, 0, s_.feedForward);
            up = matVec(p + "ffn_up.weight", h, s_.feedForward, s_.feedForward);
        } else {
            gate = matVec(p + "ffn_gate.weight", h, 0, s_.feedForward);
            up = matVec(p + "ffn_up.weight", h, 0, s_.feedForward);
        }
        for (std::size_t i = 0; i < gate.size(); ++i) {
            const double g = gate[i];
            const double activated = gemma ? 0.5 * g * (1.0 + std::tanh(std::sqrt(2.0 / std::numbers::pi) * (g + 0.044715 * g * g * g)))
                                           : g / (1.0 + std::exp(-g));
            gate[i] = activated * up[i];
        }
        Vec f = matVec(p + "ffn_down.weight", gate, 0, e);
        if (a == "gemma2" || a == "gemma3") f = rmsNorm(f, p + "post_ffw_norm.weight");
        for (std::size_t i = 0; i < e; ++i) x[i] += f[i];
    }
    x = rmsNorm(x, "output_norm.weight");
    Vec logits = matVec(has("output.weight") ? "output.weight" : "token_embd.weight", x, 0, s_.vocabulary);
    if (a == "gemma2") for (double& v : logits) v = std::tanh(v / 1.5) * 1.5;
    return logits;
}

}  // namespace velmora::lm::test
