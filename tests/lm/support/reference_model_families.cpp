#include <cmath>
#include <numbers>

#include "support/reference_model.h"

// Gemma 4, Gemma 3n and LFM2 written out plainly in double precision from the families' published
// definitions, one token at a time.
namespace velmora::lm::test {

namespace {

using Vec = std::vector<double>;

double gelu(double g) {
    return 0.5 * g * (1.0 + std::tanh(std::sqrt(2.0 / std::numbers::pi) * (g + 0.044715 * g * g * g)));
}

double length(const Vec& v) {
    double sum = 0.0;
    for (double x : v) sum += x * x;
    return std::sqrt(sum);
}

Vec slice(const Vec& v, std::size_t offset, std::size_t count) {
    return Vec(v.begin() + static_cast<long>(offset), v.begin() + static_cast<long>(offset + count));
}

Vec plainNorm(const Vec& x) {
    double mean = 0.0;
    for (double v : x) mean += v * v;
    mean /= static_cast<double>(x.size());
    Vec y(x);
    for (double& v : y) v /= std::sqrt(mean + 1e-6);
    return y;
}

}  // namespace

void ReferenceModel::newFamilyRope(double* head, std::size_t dims, std::size_t position, bool local) const {
    const double base = local ? 10000.0 : s_.ropeBase;
    Vec factors(dims / 2, 1.0);
    if (s_.architecture == "gemma4" && !local) factors = weights("rope_freqs.weight");
    for (std::size_t i = 0; i < dims / 2; ++i) {
        const double angle = static_cast<double>(position) * std::pow(base, -2.0 * i / dims) / factors[i];
        const double u = head[i], v = head[i + dims / 2];
        head[i] = u * std::cos(angle) - v * std::sin(angle);
        head[i + dims / 2] = u * std::sin(angle) + v * std::cos(angle);
    }
}

ReferenceModel::Vec ReferenceModel::attend(std::size_t l, const Vec& h, std::size_t position) {
    const std::string& a = s_.architecture;
    const std::string p = "blk." + std::to_string(l) + ".";
    const bool sliding = tinyIsSliding(s_, l), gemma = a != "lfm2";
    const std::size_t hd = tinyHeadDim(s_, l), source = tinyKvSource(s_, l);
    Vec q = matVec(p + "attn_q.weight", h, 0, s_.heads * hd);
    for (std::size_t head = 0; head < s_.heads; ++head) {
        Vec part = rmsNorm(slice(q, head * hd, hd), p + "attn_q_norm.weight");
        newFamilyRope(part.data(), hd, position, sliding);
        std::copy(part.begin(), part.end(), q.begin() + static_cast<long>(head * hd));
    }
    if (source == l) {
        const std::size_t kvn = s_.kvHeads * hd;
        Vec k = matVec(p + "attn_k.weight", h, 0, kvn);
        Vec v = has(p + "attn_v.weight") ? matVec(p + "attn_v.weight", h, 0, kvn) : k;
        for (std::size_t head = 0; head < s_.kvHeads; ++head) {
            Vec key = rmsNorm(slice(k, head * hd, hd), p + "attn_k_norm.weight");
            newFamilyRope(key.data(), hd, position, sliding);
            std::copy(key.begin(), key.end(), k.begin() + static_cast<long>(head * hd));
            if (gemma) {
                const Vec value = plainNorm(slice(v, head * hd, hd));
                std::copy(value.begin(), value.end(), v.begin() + static_cast<long>(head * hd));
            }
        }
        keys_[l].push_back(halfPrecision(k));
        values_[l].push_back(halfPrecision(v));
    }
    const double scale = gemma ? 1.0 : 1.0 / std::sqrt(static_cast<double>(hd));
    Vec attended(s_.heads * hd, 0.0);
    for (std::size_t head = 0; head < s_.heads; ++head) {
        const std::size_t kvHead = head / (s_.heads / s_.kvHeads);
        std::vector<double> scores;
        std::vector<std::size_t> seen;
        for (std::size_t t = 0; t <= position; ++t) {
            if (sliding && position - t >= s_.slidingWindow) continue;
            double score = 0.0;
            for (std::size_t i = 0; i < hd; ++i) score += q[head * hd + i] * keys_[source][t][kvHead * hd + i];
            scores.push_back(score * scale);
            seen.push_back(t);
        }
        double maximum = scores[0], total = 0.0;
        for (double sc : scores) maximum = std::max(maximum, sc);
        for (double& sc : scores) total += (sc = std::exp(sc - maximum));
        for (std::size_t j = 0; j < scores.size(); ++j) {
            for (std::size_t i = 0; i < hd; ++i) {
                attended[head * hd + i] += scores[j] / total * values_[source][seen[j]][kvHead * hd + i];
            }
        }
    }
    return matVec(p + "attn_output.weight", attended, 0, s_.embedding);
}

// y[c] = gate_c * sum over the last three positions of taps[c][k] * (b * x)[c] at that position.
ReferenceModel::Vec ReferenceModel::convolve(std::size_t l, const Vec& h, std::size_t position) {
    const std::string p = "blk." + std::to_string(l) + ".";
    const std::size_t e = s_.embedding;
    const Vec bcx = matVec(p + "shortconv.in_proj.weight", h, 0, 3 * e);
    Vec bx(e);
    for (std::size_t i = 0; i < e; ++i) bx[i] = bcx[i] * bcx[2 * e + i];
    keys_[l].push_back(bx);
    const Vec taps = weights(p + "shortconv.conv.weight");
    Vec y(e, 0.0);
    for (std::size_t i = 0; i < e; ++i) {
        for (std::size_t k = 0; k < 3; ++k) {
            const std::size_t back = 2 - k;
            if (back <= position) y[i] += taps[i * 3 + k] * keys_[l][position - back][i];
        }
        y[i] *= bcx[e + i];
    }
    return matVec(p + "shortconv.out_proj.weight", y, 0, e);
}

ReferenceModel::Vec ReferenceModel::feedForward(std::size_t l, const Vec& h) const {
    const std::string p = "blk." + std::to_string(l) + ".";
    const std::size_t ff = tinyFeedForward(s_, l);
    Vec gate = matVec(p + "ffn_gate.weight", h, 0, ff);
    const Vec up = matVec(p + "ffn_up.weight", h, 0, ff);
    if (s_.architecture == "gemma3n" && l < 10) {
        // Keep what lies beyond the 95th percentile of a normal fit to the gate values.
        double mean = 0.0, variance = 0.0;
        for (double g : gate) mean += g;
        mean /= static_cast<double>(ff);
        for (double g : gate) variance += (g - mean) * (g - mean);
        const double cut = mean + 1.6448533535003662 * std::sqrt(variance / static_cast<double>(ff - 1));
        for (double& g : gate) g = std::max(0.0, g - cut);
    }
    for (std::size_t i = 0; i < ff; ++i) {
        gate[i] = (s_.architecture == "lfm2" ? gate[i] / (1.0 + std::exp(-gate[i])) : gelu(gate[i])) * up[i];
    }
    return matVec(p + "ffn_down.weight", gate, 0, s_.embedding);
}

ReferenceModel::Vec ReferenceModel::perLayerBranch(std::size_t l, const Vec& input) const {
    const std::string p = "blk." + std::to_string(l) + ".";
    Vec gate = matVec(p + "inp_gate.weight", input, 0, s_.perLayerEmbedding);
    for (std::size_t i = 0; i < gate.size(); ++i) gate[i] = gelu(gate[i]) * perLayerInputs_[l][i];
    return rmsNorm(matVec(p + "proj.weight", gate, 0, s_.embedding), p + "post_norm.weight");
}

std::vector<double> ReferenceModel::forwardNewFamily(int token) {
    const std::string& a = s_.architecture;
    const std::size_t e = s_.embedding, position = keys_[0].size();
    const auto& embeddings = model_.values.at("token_embd.weight");
    Vec x(embeddings.begin() + static_cast<long>(token * e), embeddings.begin() + static_cast<long>((token + 1) * e));
    if (a != "lfm2") for (double& v : x) v *= std::sqrt(static_cast<double>(e));

    if (s_.perLayerEmbedding > 0) {
        const std::size_t w = s_.perLayerEmbedding;
        const Vec projected = matVec("per_layer_model_proj.weight", x, 0, w * s_.layers);
        const auto& own = model_.values.at("per_layer_token_embd.weight");
        perLayerInputs_.assign(s_.layers, Vec(w));
        for (std::size_t l = 0; l < s_.layers; ++l) {
            Vec part = slice(projected, l * w, w);
            for (double& v : part) v /= std::sqrt(static_cast<double>(e));
            part = rmsNorm(part, "per_layer_proj_norm.weight");
            for (std::size_t i = 0; i < w; ++i) {
                const double embedded = own[static_cast<std::size_t>(token) * w * s_.layers + l * w + i] * std::sqrt(double(w));
                perLayerInputs_[l][i] = (part[i] + embedded) / std::sqrt(2.0);
            }
        }
    }
    const auto add = [](Vec& to, const Vec& from) {
        for (std::size_t i = 0; i < to.size(); ++i) to[i] += from[i];
    };

    if (a != "gemma3n") {
        for (std::size_t l = 0; l < s_.layers; ++l) {
            const std::string p = "blk." + std::to_string(l) + ".";
            Vec h = rmsNorm(x, p + "attn_norm.weight");
            Vec o = tinyIsConvolution(s_, l) ? convolve(l, h, position) : attend(l, h, position);
            if (a == "gemma4") o = rmsNorm(o, p + "post_attention_norm.weight");
            add(x, o);
            Vec f = feedForward(l, rmsNorm(x, p + "ffn_norm.weight"));
            if (a == "gemma4") f = rmsNorm(f, p + "post_ffw_norm.weight");
            add(x, f);
            if (s_.perLayerEmbedding > 0) add(x, perLayerBranch(l, x));
            if (has(p + "layer_output_scale.weight")) {
                const double scale = weights(p + "layer_output_scale.weight")[0];
                for (double& v : x) v *= scale;
            }
        }
    } else {
        // Four residual streams; stream 0 is the one the blocks run on.
        std::vector<Vec> streams(4, x);
        const auto& projections = model_.values.at("altup_proj.weight");
        const auto project = [&](const std::vector<float>& stacked, std::size_t which, const Vec& v) {
            Vec y(e, 0.0);
            for (std::size_t r = 0; r < e; ++r) {
                for (std::size_t c = 0; c < e; ++c) y[r] += stacked[which * e * e + r * e + c] * v[c];
            }
            return y;
        };
        for (std::size_t s = 1; s < 4; ++s) {
            streams[s] = project(projections, s - 1, x);
            const double ratio = length(x) / length(streams[s]);
            for (double& v : streams[s]) v *= ratio;
        }
        for (std::size_t l = 0; l < s_.layers; ++l) {
            const std::string p = "blk." + std::to_string(l) + ".";
            const auto router = [&](const Vec& v) {
                const Vec normed = rmsNorm(v, p + "altup_router_norm.weight");
                const Vec weightsOf = matVec(p + "altup_router.weight", normed, 0, 4);
                Vec result(4);
                for (std::size_t s = 0; s < 4; ++s) result[s] = std::tanh(weightsOf[s] / static_cast<double>(e));
                return result;
            };
            const Vec predictCoefficients = matVec(p + "altup_predict_coef.weight", router(streams[0]), 0, 16);
            std::vector<Vec> predicted(4, Vec(e));
            for (std::size_t j = 0; j < 4; ++j) {
                for (std::size_t i = 0; i < e; ++i) {
                    double v = streams[j][i];
                    for (std::size_t k = 0; k < 4; ++k) v += predictCoefficients[j * 4 + k] * streams[k][i];
                    predicted[j][i] = v;
                }
            }
            const Vec h = rmsNorm(predicted[0], p + "attn_norm.weight");
            Vec laurel = rmsNorm(matVec(p + "laurel_r.weight", matVec(p + "laurel_l.weight", h, 0, 64), 0, e),
                                 p + "laurel_post_norm.weight");
            add(laurel, h);
            Vec attended = rmsNorm(attend(l, h, position), p + "post_attention_norm.weight");
            add(attended, predicted[0]);
            Vec mixed(e);
            for (std::size_t i = 0; i < e; ++i) mixed[i] = (attended[i] + laurel[i]) / std::sqrt(2.0);
            Vec out = rmsNorm(feedForward(l, rmsNorm(mixed, p + "ffn_norm.weight")), p + "post_ffw_norm.weight");
            add(out, mixed);

            const Vec correctCoefficients = matVec(p + "altup_correct_coef.weight", router(out), 0, 4);
            for (std::size_t j = 0; j < 4; ++j) {
                for (std::size_t i = 0; i < e; ++i) {
                    streams[j][i] = predicted[j][i] + (correctCoefficients[j] + 1.0) * (out[i] - predicted[0][i]);
                }
            }
            const Vec correctScale = weights(p + "altup_correct_scale.weight");
            Vec first = streams[0];
            for (std::size_t i = 0; i < e; ++i) first[i] *= correctScale[i];
            const Vec branch = perLayerBranch(l, first);
            for (std::size_t s = 1; s < 4; ++s) add(streams[s], branch);
        }
        const auto& unembed = model_.values.at("altup_unembd_proj.weight");
        x = streams[0];
        for (std::size_t s = 1; s < 4; ++s) {
            Vec folded = project(unembed, s - 1, streams[s]);
            const double ratio = length(streams[0]) / length(folded);
            for (std::size_t i = 0; i < e; ++i) x[i] += folded[i] * ratio;
        }
        for (double& v : x) v /= 4.0;
    }

    x = rmsNorm(x, a == "lfm2" ? "token_embd_norm.weight" : "output_norm.weight");
    Vec logits = matVec(has("output.weight") ? "output.weight" : "token_embd.weight", x, 0, s_.vocabulary);
    if (s_.finalSoftCap > 0.0f) {
        for (double& v : logits) v = std::tanh(v / s_.finalSoftCap) * s_.finalSoftCap;
    }
    return logits;
}

}  // namespace velmora::lm::test
