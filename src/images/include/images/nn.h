#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "images/safetensors_file.h"

namespace velmora::images::nn {

// The layers of the diffusion networks over plain arrays. Feature maps are [channels, height*width];
// token sequences are [tokens, width]. float runs on OpenBLAS; double runs on plain loops and is the
// reference the tests hold the float path against.

// Multiply-adds done by the float matrix products so far, for the benchmark's rate.
std::uint64_t multiplyAddCount();

// C[m,n] = A[m,k] * B[n,k]^T (+ C when accumulate).
template <class T>
void matmulTransposed(const T* a, const T* b, T* c, std::size_t m, std::size_t n, std::size_t k, bool accumulate = false);
// C[m,n] = A[m,k] * B[k,n].
template <class T>
void matmul(const T* a, const T* b, T* c, std::size_t m, std::size_t n, std::size_t k);

// Weights of one layer read from a safetensors file, converted once.
template <class T>
struct Linear {
    std::vector<T> weight, bias;  // [out, in], [out] or empty
    std::size_t in = 0, out = 0;
    void load(const SafetensorsFile& file, const std::string& name, std::size_t in, std::size_t out, bool hasBias = true);
    // x [tokens, in] -> [tokens, out]
    std::vector<T> operator()(const std::vector<T>& x, std::size_t tokens) const;
};

template <class T>
struct Conv2d {
    std::vector<T> weight, bias;  // [out, in, k, k], [out]
    std::size_t in = 0, out = 0, kernel = 1, stride = 1, padding = 0;
    void load(const SafetensorsFile& file, const std::string& name, std::size_t in, std::size_t out, std::size_t kernel,
              std::size_t stride = 1);
    // x [in, h*w] -> [out, oh*ow]; h and w become the output size.
    std::vector<T> operator()(const std::vector<T>& x, std::size_t& h, std::size_t& w) const;
};

template <class T>
struct Norm {
    std::vector<T> weight, bias;
    std::size_t channels = 0, groups = 1;
    double eps = 1e-5;
    void load(const SafetensorsFile& file, const std::string& name, std::size_t channels, std::size_t groups, double eps);
    // Group norm over [channels, pixels] (optionally followed by SiLU), in place.
    void groupNorm(std::vector<T>& x, std::size_t pixels, bool silu = false) const;
    // Layer norm over each row of [tokens, channels], into a new array.
    std::vector<T> layerNorm(const std::vector<T>& x, std::size_t tokens) const;
};

// One pre-norm CLIP transformer layer (text and vision towers): self-attention, then a GELU MLP,
// each added back to x [tokens, hidden].
template <class T>
struct ClipLayer {
    Norm<T> norm1, norm2;
    Linear<T> q, k, v, out, fc1, fc2;
    void load(const SafetensorsFile& file, const std::string& prefix, std::size_t hidden, std::size_t intermediate,
              double eps);
    void forward(std::vector<T>& x, std::size_t tokens, std::size_t heads, bool causal, bool quickGeluMlp) const;
};

// Multi-head attention of q [tq, heads*d] over k, v [tk, heads*d]; causal masks future keys.
template <class T>
std::vector<T> attention(const std::vector<T>& q, const std::vector<T>& k, const std::vector<T>& v, std::size_t tq,
                         std::size_t tk, std::size_t heads, std::size_t headDim, bool causal = false);

template <class T> void silu(std::vector<T>& x);
template <class T> T gelu(T x);        // exact, with erf
template <class T> T quickGelu(T x);   // x * sigmoid(1.702 x)
template <class T> std::vector<T> transpose(const std::vector<T>& x, std::size_t rows, std::size_t cols);
// Nearest-neighbour doubling of [channels, h*w].
template <class T> std::vector<T> upsample2x(const std::vector<T>& x, std::size_t channels, std::size_t h, std::size_t w);
template <class T> void add(std::vector<T>& x, const std::vector<T>& y);

// A floating-point tensor of the file as T, with its shape checked.
template <class T>
std::vector<T> tensor(const SafetensorsFile& file, const std::string& name, std::initializer_list<std::int64_t> shape);

}  // namespace velmora::images::nn
