#include <algorithm>

#include "lm/transformer.h"

namespace velmora::lm {

// LFM2's gated short convolution in place of attention: three projections b, c and x of the input;
// b * x is convolved per channel over the last `convKernel` positions, gated by c and projected out.
// The products b * x live in the cache (one row per position), so the convolution's state carries
// across tokens, batches and decode steps alike.
void Transformer::shortConvolution(std::size_t l, std::size_t firstPosition, KvCache& cache, Activations& a) const {
    const LayerWeights& layer = weights_.layers[l];
    const std::size_t e = config_.embedding, taps = config_.convKernel, n = a.batch;
    multiply({{&layer.convIn, a.convInput.data(), 3 * e}}, a.normed, e, a);
    for (std::size_t t = 0; t < n; ++t) {
        const float* b = a.convInput.data() + t * 3 * e;
        const float* c = b + e;
        const float* x = c + e;
        const std::size_t position = firstPosition + t;
        float* gated = cache.state(l, position);
        for (std::size_t i = 0; i < e; ++i) gated[i] = b[i] * x[i];

        float* out = a.attention.data() + t * e;
        std::fill_n(out, e, 0.0f);
        // Tap k reads the position taps - 1 - k back; positions before the first are zero.
        for (std::size_t k = 0; k < taps; ++k) {
            const std::size_t back = taps - 1 - k;
            if (back > position) continue;
            const float* row = cache.state(l, position - back);
            for (std::size_t i = 0; i < e; ++i) out[i] += layer.convTaps[i * taps + k] * row[i];
        }
        for (std::size_t i = 0; i < e; ++i) out[i] *= c[i];
    }
    multiply({{&layer.convOut, a.projected.data(), e}}, a.attention, e, a);
}

}  // namespace velmora::lm
