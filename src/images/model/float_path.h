#pragma once
// The float path's building blocks: products on oneDNN (dnnl_layers.cpp), element-wise vector kernels
// chosen by the processor's features (vector_kernels*.cpp), attention in tiles (float_attention.cpp).
// Loops over rows run on the OpenMP team oneDNN itself uses, so one set of threads serves the pass.
#include <cstddef>
#include <cstdint>

#include "images/nn.h"
#include "vector_kernels.h"

namespace velmora::images::nn::detail {

// What a product applies to its result before storing it.
enum class Activation { none, gelu, quickGelu };

// Prepares the layer's weights (`weights`, in the file's layout) in the library's layout.
void prepare(Linear<float>& layer, const float* weights);
void prepare(Conv2d<float>& layer, const float* weights);
// A buffer of `count` floats for weights on their way in, kept per thread until releasePooledBlocks.
float* loadBuffer(std::size_t count);
// y [tokens, out] = act(x W^T + b), or y += x W^T + b when accumulate; then times `multiplier`
// [tokens, out] element by element when given.
void linearForward(const Linear<float>& layer, const float* x, std::size_t tokens, float* y, bool accumulate,
                   Activation activation = Activation::none, const float* multiplier = nullptr);
// y [oh*ow, out] = conv(x [h*w, in]) + b (+ shift), or y += ... when accumulate.
void convForward(const Conv2d<float>& layer, const float* x, std::size_t h, std::size_t w, float* y, const float* shift,
                 bool accumulate);
// C[m,n] = A[m,k] * B[n,k]^T (+ C), both operands in memory as given.
void plainProduct(const float* a, const float* b, float* c, std::size_t m, std::size_t n, std::size_t k, bool accumulate);
void countMultiplyAdds(std::uint64_t count);

// out [tq, heads*headDim]; rows of q are qStride values apart, rows of k and v kvStride.
void attention(const float* q, std::size_t qStride, const float* k, const float* v, std::size_t kvStride, std::size_t tq,
               std::size_t tk, std::size_t heads, std::size_t headDim, bool causal, float* out);

// Adds the time from its making to its end to `kind` while layer timing is on. A timer made while
// another runs on the same thread takes its time out of the outer one's, so nothing counts twice.
class LayerTimer final {
public:
    explicit LayerTimer(LayerKind kind);
    ~LayerTimer();
    LayerTimer(const LayerTimer&) = delete;
    LayerTimer& operator=(const LayerTimer&) = delete;

private:
    LayerKind kind_;
    bool on_;
    std::int64_t started_ = 0, inner_ = 0;  // nanoseconds
    LayerTimer* outer_ = nullptr;
};

// Runs body(begin, end) over [0, count) in chunks of at least `grain` on the team.
template <class Body>
void parallelRanges(std::size_t count, std::size_t grain, const Body& body) {
    const std::size_t chunks = grain == 0 ? 1 : (count + grain - 1) / grain;
    if (chunks <= 1) {
        if (count > 0) body(std::size_t(0), count);
        return;
    }
#pragma omp parallel for schedule(static)
    for (std::size_t i = 0; i < chunks; ++i) {
        const std::size_t begin = i * grain, end = begin + grain < count ? begin + grain : count;
        body(begin, end);
    }
}

}  // namespace velmora::images::nn::detail
