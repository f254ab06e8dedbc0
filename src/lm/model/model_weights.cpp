#include "lm/model_weights.h"

#include <algorithm>
#include <cmath>

#include "lm/error.h"
#include "model/tensor_loader.h"

namespace velmora::lm {

namespace {

[[noreturn]] void malformed(const std::string& message) {
    throw LmError(ErrorFamily::engine, ErrorKind::malformed, "The model file is malformed: " + message + ".");
}

void loadAttention(const TensorLoader& load, const ModelConfig& c, std::size_t index, LayerWeights& layer) {
    const std::string p = "blk." + std::to_string(index) + ".";
    const LayerShape& s = c.shape(index);
    const std::size_t qRows = s.heads * s.headDim, kRows = s.kvHeads * s.headDim, vRows = s.kvHeads * s.valueDim;
    const bool ownCache = s.kvSource == index;
    if (load.has(p + "attn_qkv.weight")) {
        layer.hasFusedQkv = true;
        layer.fusedQkv = load.matrix(p + "attn_qkv.weight", c.embedding, qRows + kRows + vRows);
    } else {
        layer.query = load.matrix(p + "attn_q.weight", c.embedding, qRows);
        if (ownCache) {
            layer.key = load.matrix(p + "attn_k.weight", c.embedding, kRows);
            // Gemma 4's global layers may have no value weights: their values are their keys.
            layer.valueIsKey = c.family == ModelFamily::gemma4 && !load.has(p + "attn_v.weight") && s.valueDim == s.headDim;
            if (!layer.valueIsKey) layer.value = load.matrix(p + "attn_v.weight", c.embedding, vRows);
        }
    }
    layer.queryBias = load.optionalVector(p + "attn_q.bias", qRows);
    layer.keyBias = load.optionalVector(p + "attn_k.bias", kRows);
    layer.valueBias = load.optionalVector(p + "attn_v.bias", vRows);
    layer.queryNorm = load.optionalVector(p + "attn_q_norm.weight", s.headDim);
    layer.keyNorm = load.optionalVector(p + "attn_k_norm.weight", s.headDim);
    layer.attentionOutput = load.matrix(p + "attn_output.weight", s.heads * s.valueDim, c.embedding);
    layer.postAttentionNorm = load.optionalVector(p + "post_attention_norm.weight", c.embedding);
}

void loadShortConvolution(const TensorLoader& load, const ModelConfig& c, std::size_t index, LayerWeights& layer) {
    const std::string p = "blk." + std::to_string(index) + ".";
    layer.convIn = load.matrix(p + "shortconv.in_proj.weight", c.embedding, 3 * c.embedding);
    layer.convOut = load.matrix(p + "shortconv.out_proj.weight", c.embedding, c.embedding);
    layer.convTaps = load.floats(p + "shortconv.conv.weight", {c.convKernel, c.embedding});
}

void loadGemma3nExtras(const TensorLoader& load, const ModelConfig& c, std::size_t index, LayerWeights& layer) {
    const std::string p = "blk." + std::to_string(index) + ".";
    const std::size_t e = c.embedding, n = c.altupStreams;
    const std::size_t rank = c.laurelRank;
    layer.laurelLeft = load.matrix(p + "laurel_l.weight", e, rank);
    layer.laurelRight = load.matrix(p + "laurel_r.weight", rank, e);
    layer.laurelPostNorm = load.vector(p + "laurel_post_norm.weight", e);
    layer.altupRouter = load.floats(p + "altup_router.weight", {e, n});
    layer.altupRouterNorm = load.vector(p + "altup_router_norm.weight", e);
    layer.altupPredict = load.floats(p + "altup_predict_coef.weight", {n, n * n});
    layer.altupCorrect = load.floats(p + "altup_correct_coef.weight", {n, n});
    layer.altupCorrectScale = load.vector(p + "altup_correct_scale.weight", e);
}

LayerWeights loadLayer(const TensorLoader& load, const ModelConfig& c, std::size_t index) {
    const std::string p = "blk." + std::to_string(index) + ".";
    const LayerShape& s = c.shape(index);
    if (load.has(p + "ffn_gate_inp.weight")) {
        throw LmError(ErrorFamily::engine, ErrorKind::unsupported,
                      "The mixture-of-experts build of \"" + c.architecture + "\" is not supported by this runtime.");
    }
    LayerWeights layer;
    layer.attentionNorm = load.vector(p + "attn_norm.weight", c.embedding);
    if (s.attends()) loadAttention(load, c, index, layer);
    else loadShortConvolution(load, c, index, layer);

    layer.feedForwardNorm = load.vector(p + "ffn_norm.weight", c.embedding);
    if (!load.has(p + "ffn_gate.weight") && c.family == ModelFamily::phi3) {
        layer.hasFusedGateUp = true;
        layer.fusedGateUp = load.matrix(p + "ffn_up.weight", c.embedding, 2 * s.feedForward);
    } else {
        layer.gate = load.matrix(p + "ffn_gate.weight", c.embedding, s.feedForward);
        layer.up = load.matrix(p + "ffn_up.weight", c.embedding, s.feedForward);
    }
    layer.down = load.matrix(p + "ffn_down.weight", s.feedForward, c.embedding);
    layer.postFeedForwardNorm = load.optionalVector(p + "post_ffw_norm.weight", c.embedding);

    if (c.perLayerEmbedding > 0) {
        layer.perLayerGate = load.matrix(p + "inp_gate.weight", c.embedding, c.perLayerEmbedding);
        layer.perLayerProjection = load.matrix(p + "proj.weight", c.perLayerEmbedding, c.embedding);
        layer.perLayerPostNorm = load.vector(p + "post_norm.weight", c.embedding);
    }
    if (load.has(p + "layer_output_scale.weight")) layer.outputScale = load.vector(p + "layer_output_scale.weight", 1)[0];
    if (!std::isfinite(layer.outputScale)) malformed("tensor " + p + "layer_output_scale.weight is not a finite number");
    if (c.family == ModelFamily::gemma3n) loadGemma3nExtras(load, c, index, layer);
    return layer;
}

}  // namespace

ModelWeights loadModelWeights(const GgufFile& file, const ModelConfig& config) {
    const TensorLoader load(file);
    ModelWeights weights;
    weights.tokenEmbedding = load.matrix("token_embd.weight", config.embedding, config.vocabulary);
    // LFM2 files name their final norm after the embeddings.
    const bool lfm2Norm = config.family == ModelFamily::lfm2 && load.has("token_embd_norm.weight");
    weights.outputNorm = load.vector(lfm2Norm ? "token_embd_norm.weight" : "output_norm.weight", config.embedding);
    weights.output = load.has("output.weight") ? load.matrix("output.weight", config.embedding, config.vocabulary)
                                               : weights.tokenEmbedding;
    std::size_t pairs = config.ropeDims / 2;
    if (config.family == ModelFamily::gemma4) {
        // One factor per pair of a global head, whatever part of it turns.
        for (const LayerShape& s : config.layerShapes) {
            if (!s.sliding) pairs = std::max(pairs, s.headDim / 2);
        }
    }
    if (load.has("rope_freqs.weight")) {
        weights.ropeFactors = load.vector("rope_freqs.weight", pairs);
    } else if (config.family == ModelFamily::phi3) {
        weights.ropeFactors = load.optionalVector(
            config.useLongRopeFactors ? "rope_factors_long.weight" : "rope_factors_short.weight", pairs);
    }
    for (float factor : weights.ropeFactors) {
        if (!(factor > 0.0f)) malformed("its rope frequency factors are not positive");
    }
    for (std::size_t l = 0; l < config.layers; ++l) weights.layers.push_back(loadLayer(load, config, l));

    const std::size_t e = config.embedding;
    if (config.perLayerEmbedding > 0) {
        const std::size_t width = config.perLayerEmbedding * config.layers;
        weights.perLayerTokenEmbedding = load.matrix("per_layer_token_embd.weight", width, config.vocabulary);
        weights.perLayerModelProjection = load.matrix("per_layer_model_proj.weight", e, width);
        weights.perLayerProjectionNorm = load.vector("per_layer_proj_norm.weight", config.perLayerEmbedding);
    }
    if (config.altupStreams > 0) {
        weights.altupProjections = load.matrices("altup_proj.weight", e, e, config.altupStreams - 1);
        weights.altupUnembedProjections = load.matrices("altup_unembd_proj.weight", e, e, config.altupStreams - 1);
    }
    return weights;
}

}  // namespace velmora::lm
