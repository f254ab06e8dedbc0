#include "lm/model_weights.h"

#include "lm/error.h"

namespace velmora::lm {

namespace {

[[noreturn]] void malformed(const std::string& message) {
    throw LmError(ErrorFamily::engine, ErrorKind::malformed, "The model file is malformed: " + message + ".");
}

std::string shapeText(const GgufTensorInfo& tensor) {
    std::string text = "[";
    for (std::size_t i = 0; i < tensor.dims.size(); ++i) text += (i ? ", " : "") + std::to_string(tensor.dims[i]);
    return text + "]";
}

class TensorLoader {
public:
    explicit TensorLoader(const GgufFile& file) : file_(file) {}

    bool has(const std::string& name) const { return file_.findTensor(name) != nullptr; }

    WeightMatrix matrix(const std::string& name, std::size_t columns, std::size_t rows) const {
        const auto& tensor = require(name);
        if (tensor.dims.size() != 2 || tensor.dims[0] != columns || tensor.dims[1] != rows) {
            malformed("tensor " + name + " has shape " + shapeText(tensor) + ", expected [" + std::to_string(columns) +
                      ", " + std::to_string(rows) + "]");
        }
        return WeightMatrix{tensor.type, tensor.data, columns, rows, static_cast<std::size_t>(tensor.byteSize / rows)};
    }

    std::vector<float> vector(const std::string& name, std::size_t length) const {
        const auto& tensor = require(name);
        if (tensor.dims.size() != 1 || tensor.dims[0] != length) {
            malformed("tensor " + name + " has shape " + shapeText(tensor) + ", expected [" + std::to_string(length) + "]");
        }
        std::vector<float> values(length);
        dequantize(tensor.type, tensor.data, values.data(), length);
        return values;
    }

    std::vector<float> optionalVector(const std::string& name, std::size_t length) const {
        return has(name) ? vector(name, length) : std::vector<float>{};
    }

private:
    const GgufTensorInfo& require(const std::string& name) const {
        const auto* tensor = file_.findTensor(name);
        if (tensor == nullptr) malformed("it has no tensor " + name);
        return *tensor;
    }
    const GgufFile& file_;
};

LayerWeights loadLayer(const TensorLoader& load, const ModelConfig& c, std::size_t index) {
    const std::string p = "blk." + std::to_string(index) + ".";
    const std::size_t qRows = c.heads * c.headDim, kRows = c.kvHeads * c.headDim, vRows = c.kvHeads * c.valueDim;
    LayerWeights layer;
    layer.attentionNorm = load.vector(p + "attn_norm.weight", c.embedding);
    if (load.has(p + "attn_qkv.weight")) {
        layer.hasFusedQkv = true;
        layer.fusedQkv = load.matrix(p + "attn_qkv.weight", c.embedding, qRows + kRows + vRows);
    } else {
        layer.query = load.matrix(p + "attn_q.weight", c.embedding, qRows);
        layer.key = load.matrix(p + "attn_k.weight", c.embedding, kRows);
        layer.value = load.matrix(p + "attn_v.weight", c.embedding, vRows);
    }
    layer.queryBias = load.optionalVector(p + "attn_q.bias", qRows);
    layer.keyBias = load.optionalVector(p + "attn_k.bias", kRows);
    layer.valueBias = load.optionalVector(p + "attn_v.bias", vRows);
    layer.queryNorm = load.optionalVector(p + "attn_q_norm.weight", c.headDim);
    layer.keyNorm = load.optionalVector(p + "attn_k_norm.weight", c.headDim);
    layer.attentionOutput = load.matrix(p + "attn_output.weight", c.heads * c.valueDim, c.embedding);
    layer.postAttentionNorm = load.optionalVector(p + "post_attention_norm.weight", c.embedding);

    layer.feedForwardNorm = load.vector(p + "ffn_norm.weight", c.embedding);
    if (!load.has(p + "ffn_gate.weight") && c.family == ModelFamily::phi3) {
        layer.hasFusedGateUp = true;
        layer.fusedGateUp = load.matrix(p + "ffn_up.weight", c.embedding, 2 * c.feedForward);
    } else {
        layer.gate = load.matrix(p + "ffn_gate.weight", c.embedding, c.feedForward);
        layer.up = load.matrix(p + "ffn_up.weight", c.embedding, c.feedForward);
    }
    layer.down = load.matrix(p + "ffn_down.weight", c.feedForward, c.embedding);
    layer.postFeedForwardNorm = load.optionalVector(p + "post_ffw_norm.weight", c.embedding);
    return layer;
}

}  // namespace

ModelWeights loadModelWeights(const GgufFile& file, const ModelConfig& config) {
    const TensorLoader load(file);
    ModelWeights weights;
    weights.tokenEmbedding = load.matrix("token_embd.weight", config.embedding, config.vocabulary);
    weights.outputNorm = load.vector("output_norm.weight", config.embedding);
    weights.output = load.has("output.weight") ? load.matrix("output.weight", config.embedding, config.vocabulary)
                                               : weights.tokenEmbedding;
    const std::size_t pairs = config.ropeDims / 2;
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
    return weights;
}

}  // namespace velmora::lm
