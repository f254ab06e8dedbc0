#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "images/safetensors_file.h"

namespace velmora::images::nn {

// The layers of the diffusion networks over plain arrays. Feature maps are channels-last,
// [height*width, channels]; token sequences are [tokens, width]. float runs on oneDNN and the
// vector kernels beside it, spread over one OpenMP team; double runs on plain loops and is the
// reference the tests hold the float path against.

// How the float path multiplies: in BF16 with FP32 sums where the processor has BF16 dot products,
// or in FP32 throughout. Layers take the setting when they are loaded.
enum class Precision { fastest, float32 };
void setPrecision(Precision precision);
Precision precision();
// True when layers loaded now would multiply in BF16.
bool usesBfloat16();

// Multiply-adds done by the float products so far, for the benchmark's rate.
std::uint64_t multiplyAddCount();

// Where a pass's time goes, for the benchmark: seconds the float path spent in each kind of layer
// while timing is on. Every layer waits for its result anyway, so the clock needs no extra waits.
enum class LayerKind { convolution, attention, linear, normsAndElementwise, layoutChanges };
inline constexpr std::size_t kLayerKinds = 5;
void setLayerTiming(bool on);
std::array<double, kLayerKinds> layerSeconds();
const char* layerKindName(LayerKind kind);

// Large activations come from a pool that keeps freed blocks for the next pass, so a step does not
// map, fault in and zero-fill fresh pages for every layer. Elements are left uninitialised.
void* takeBlock(std::size_t bytes);
void returnBlock(void* block, std::size_t bytes);
// Gives the pooled blocks back to the system (after a network has finished).
void releasePooledBlocks();

template <class T>
struct PooledAllocator {
    using value_type = T;
    PooledAllocator() = default;
    template <class U>
    PooledAllocator(const PooledAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(takeBlock(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { returnBlock(p, n * sizeof(T)); }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        if constexpr (sizeof...(Args) == 0) {
            ::new (static_cast<void*>(p)) U;
        } else {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    }
    friend bool operator==(const PooledAllocator&, const PooledAllocator&) { return true; }
};
template <class T>
using Array = std::vector<T, PooledAllocator<T>>;

// C[m,n] = A[m,k] * B[n,k]^T (+ C when accumulate).
template <class T>
void matmulTransposed(const T* a, const T* b, T* c, std::size_t m, std::size_t n, std::size_t k, bool accumulate = false);

// The float path's weights in the library's own layout, made once per layer (see dnnl_layers.cpp).
struct PreparedWeights;

// Weights of one layer read from a safetensors file, converted once.
template <class T>
struct Linear {
    std::vector<T> weight, bias;  // [out, in], [out] or empty
    std::size_t in = 0, out = 0;
    mutable std::shared_ptr<PreparedWeights> prepared;
    void load(const SafetensorsFile& file, const std::string& name, std::size_t in, std::size_t out, bool hasBias = true);
    // x [tokens, in] -> [tokens, out]
    Array<T> operator()(const Array<T>& x, std::size_t tokens) const;
    // y [tokens, out] += x W^T + b
    void accumulate(const Array<T>& x, std::size_t tokens, Array<T>& y) const;
    // Projections of the same input, each `in` to `out`, side by side as one layer: [out1 | out2 | ...].
    static Linear loadJoined(const SafetensorsFile& file, const std::vector<std::string>& names, std::size_t in,
                             std::size_t out, bool hasBias);
    // One layer of the file, `in` to parts * `out`, as `parts` layers of `out` outputs each, in order.
    static std::vector<Linear> loadParts(const SafetensorsFile& file, const std::string& name, std::size_t in,
                                         std::size_t out, std::size_t parts);
};

template <class T>
struct Conv2d {
    std::vector<T> weight, bias;  // [out, in, k, k], [out]
    std::size_t in = 0, out = 0, kernel = 1, stride = 1, padding = 0;
    mutable std::shared_ptr<PreparedWeights> prepared;
    void load(const SafetensorsFile& file, const std::string& name, std::size_t in, std::size_t out, std::size_t kernel,
              std::size_t stride = 1);
    // x [h*w, in] -> [oh*ow, out]; h and w become the output size. `shift` (out values or null) is
    // added to the bias; with `residual` the result is added to it and returned in its place.
    Array<T> operator()(const Array<T>& x, std::size_t& h, std::size_t& w, const T* shift = nullptr,
                        Array<T>* residual = nullptr) const;
};

template <class T>
struct Norm {
    std::vector<T> weight, bias;
    std::size_t channels = 0, groups = 1;
    double eps = 1e-5;
    void load(const SafetensorsFile& file, const std::string& name, std::size_t channels, std::size_t groups, double eps);
    // Group norm over [pixels, channels] (optionally followed by SiLU), into a new array.
    Array<T> groupNorm(const Array<T>& x, std::size_t pixels, bool silu = false) const;
    // Layer norm over each row of [tokens, channels], into a new array.
    Array<T> layerNorm(const Array<T>& x, std::size_t tokens) const;
};

// One pre-norm CLIP transformer layer (text and vision towers): self-attention, then a GELU MLP,
// each added back to x [tokens, hidden].
template <class T>
struct ClipLayer {
    Norm<T> norm1, norm2;
    Linear<T> qkv, out, fc1, fc2;  // qkv: the query, key and value projections side by side
    void load(const SafetensorsFile& file, const std::string& prefix, std::size_t hidden, std::size_t intermediate,
              double eps);
    void forward(Array<T>& x, std::size_t tokens, std::size_t heads, bool causal, bool quickGeluMlp) const;
};

// Multi-head attention of q [tq, heads*d] over k, v [tk, heads*d]. Rows of q lie qStride values apart,
// rows of k and v kvStride, so projections side by side in one array are read in place. causal masks
// future keys.
template <class T>
Array<T> attention(const T* q, std::size_t qStride, const T* k, const T* v, std::size_t kvStride, std::size_t tq,
                   std::size_t tk, std::size_t heads, std::size_t headDim, bool causal = false);

template <class T> void silu(Array<T>& x);
template <class T> T gelu(T x);        // exact, with erf
template <class T> T quickGelu(T x);   // x * sigmoid(1.702 x)
// value(x) times GELU of gate(x), element by element: x [tokens, in] -> [tokens, out].
template <class T>
Array<T> geglu(const Linear<T>& value, const Linear<T>& gate, const Array<T>& x, std::size_t tokens);
// Nearest-neighbour doubling of [h*w, channels].
template <class T> Array<T> upsample2x(const Array<T>& x, std::size_t channels, std::size_t h, std::size_t w);
// [pixels, a] and [pixels, b] side by side: [pixels, a + b].
template <class T>
Array<T> concatChannels(const Array<T>& x, std::size_t a, const Array<T>& y, std::size_t b, std::size_t pixels);
template <class T> void add(Array<T>& x, const Array<T>& y);
// [rows, cols] -> [cols, rows]
template <class T> Array<T> transpose(const T* x, std::size_t rows, std::size_t cols);

// A floating-point tensor of the file as T, with its shape checked.
template <class T>
std::vector<T> tensor(const SafetensorsFile& file, const std::string& name, std::initializer_list<std::int64_t> shape);

}  // namespace velmora::images::nn
