#include "images/nn.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include <cblas.h>

namespace velmora::images::nn {
namespace {

// Rows of output pixels whose unfolded input fits in this many values, so a 512x512 decoder layer
// does not unfold its whole input at once.
constexpr std::size_t kUnfoldBudget = std::size_t(8) << 20;

std::atomic<std::uint64_t> multiplyAdds{0};

void countMultiplyAdds(std::size_t m, std::size_t n, std::size_t k) {
    multiplyAdds.fetch_add(std::uint64_t(m) * n * k, std::memory_order_relaxed);
}

}  // namespace

std::uint64_t multiplyAddCount() { return multiplyAdds.load(std::memory_order_relaxed); }

template <>
void matmulTransposed<float>(const float* a, const float* b, float* c, std::size_t m, std::size_t n, std::size_t k,
                             bool accumulate) {
    countMultiplyAdds(m, n, k);
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, int(m), int(n), int(k), 1.0f, a, int(k), b, int(k),
                accumulate ? 1.0f : 0.0f, c, int(n));
}
template <>
void matmulTransposed<double>(const double* a, const double* b, double* c, std::size_t m, std::size_t n, std::size_t k,
                              bool accumulate) {
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            double sum = 0;
            for (std::size_t p = 0; p < k; ++p) sum += a[i * k + p] * b[j * k + p];
            c[i * n + j] = (accumulate ? c[i * n + j] : 0.0) + sum;
        }
}
template <>
void matmul<float>(const float* a, const float* b, float* c, std::size_t m, std::size_t n, std::size_t k) {
    countMultiplyAdds(m, n, k);
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, int(m), int(n), int(k), 1.0f, a, int(k), b, int(n), 0.0f, c,
                int(n));
}
template <>
void matmul<double>(const double* a, const double* b, double* c, std::size_t m, std::size_t n, std::size_t k) {
    std::fill(c, c + m * n, 0.0);
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t p = 0; p < k; ++p)
            for (std::size_t j = 0; j < n; ++j) c[i * n + j] += a[i * k + p] * b[p * n + j];
}

template <class T>
std::vector<T> tensor(const SafetensorsFile& file, const std::string& name, std::initializer_list<std::int64_t> shape) {
    auto values = file.floats(name, shape);
    if constexpr (std::is_same_v<T, float>) {
        return values;
    } else {
        return std::vector<T>(values.begin(), values.end());
    }
}

template <class T>
void Linear<T>::load(const SafetensorsFile& file, const std::string& name, std::size_t in_, std::size_t out_,
                     bool hasBias) {
    in = in_;
    out = out_;
    weight = tensor<T>(file, name + ".weight", {std::int64_t(out), std::int64_t(in)});
    if (hasBias) bias = tensor<T>(file, name + ".bias", {std::int64_t(out)});
}

template <class T>
std::vector<T> Linear<T>::operator()(const std::vector<T>& x, std::size_t tokens) const {
    std::vector<T> y(tokens * out);
    matmulTransposed(x.data(), weight.data(), y.data(), tokens, out, in);
    if (!bias.empty())
        for (std::size_t t = 0; t < tokens; ++t)
            for (std::size_t o = 0; o < out; ++o) y[t * out + o] += bias[o];
    return y;
}

template <class T>
void Conv2d<T>::load(const SafetensorsFile& file, const std::string& name, std::size_t in_, std::size_t out_,
                     std::size_t kernel_, std::size_t stride_) {
    in = in_;
    out = out_;
    kernel = kernel_;
    stride = stride_;
    padding = kernel / 2;
    const auto k = std::int64_t(kernel);
    weight = tensor<T>(file, name + ".weight", {std::int64_t(out), std::int64_t(in), k, k});
    bias = tensor<T>(file, name + ".bias", {std::int64_t(out)});
}

template <class T>
std::vector<T> Conv2d<T>::operator()(const std::vector<T>& x, std::size_t& h, std::size_t& w) const {
    const std::size_t oh = (h + 2 * padding - kernel) / stride + 1, ow = (w + 2 * padding - kernel) / stride + 1;
    std::vector<T> y(out * oh * ow);
    const std::size_t taps = in * kernel * kernel;
    if constexpr (std::is_same_v<T, float>) {
        if (kernel == 1 && stride == 1) {
            matmul(weight.data(), x.data(), y.data(), out, oh * ow, in);
        } else {
            // Unfold a band of output rows at a time and multiply it by the kernel matrix.
            const std::size_t band = std::max<std::size_t>(1, std::min(oh, kUnfoldBudget / std::max<std::size_t>(1, taps * ow)));
            std::vector<float> columns(taps * band * ow);
            for (std::size_t y0 = 0; y0 < oh; y0 += band) {
                const std::size_t rows = std::min(band, oh - y0), n = rows * ow;
                for (std::size_t c = 0; c < in; ++c)
                    for (std::size_t ky = 0; ky < kernel; ++ky)
                        for (std::size_t kx = 0; kx < kernel; ++kx) {
                            float* row = columns.data() + ((c * kernel + ky) * kernel + kx) * n;
                            for (std::size_t oy = 0; oy < rows; ++oy) {
                                const std::ptrdiff_t iy = std::ptrdiff_t((y0 + oy) * stride + ky) - std::ptrdiff_t(padding);
                                for (std::size_t ox = 0; ox < ow; ++ox) {
                                    const std::ptrdiff_t ix = std::ptrdiff_t(ox * stride + kx) - std::ptrdiff_t(padding);
                                    row[oy * ow + ox] = iy < 0 || ix < 0 || iy >= std::ptrdiff_t(h) || ix >= std::ptrdiff_t(w)
                                                            ? 0.0f
                                                            : x[c * h * w + std::size_t(iy) * w + std::size_t(ix)];
                                }
                            }
                        }
                countMultiplyAdds(out, n, taps);
                cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, int(out), int(n), int(taps), 1.0f,
                            weight.data(), int(taps), columns.data(), int(n), 0.0f, y.data() + y0 * ow, int(oh * ow));
            }
        }
    } else {
        for (std::size_t o = 0; o < out; ++o)
            for (std::size_t oy = 0; oy < oh; ++oy)
                for (std::size_t ox = 0; ox < ow; ++ox) {
                    T sum = 0;
                    for (std::size_t c = 0; c < in; ++c)
                        for (std::size_t ky = 0; ky < kernel; ++ky)
                            for (std::size_t kx = 0; kx < kernel; ++kx) {
                                const std::ptrdiff_t iy = std::ptrdiff_t(oy * stride + ky) - std::ptrdiff_t(padding);
                                const std::ptrdiff_t ix = std::ptrdiff_t(ox * stride + kx) - std::ptrdiff_t(padding);
                                if (iy < 0 || ix < 0 || iy >= std::ptrdiff_t(h) || ix >= std::ptrdiff_t(w)) continue;
                                sum += weight[((o * in + c) * kernel + ky) * kernel + kx] *
                                       x[c * h * w + std::size_t(iy) * w + std::size_t(ix)];
                            }
                    y[o * oh * ow + oy * ow + ox] = sum;
                }
    }
    for (std::size_t o = 0; o < out; ++o)
        for (std::size_t p = 0; p < oh * ow; ++p) y[o * oh * ow + p] += bias[o];
    h = oh;
    w = ow;
    return y;
}

template <class T>
void Norm<T>::load(const SafetensorsFile& file, const std::string& name, std::size_t channels_, std::size_t groups_,
                   double eps_) {
    channels = channels_;
    groups = groups_;
    eps = eps_;
    weight = tensor<T>(file, name + ".weight", {std::int64_t(channels)});
    bias = tensor<T>(file, name + ".bias", {std::int64_t(channels)});
}

template <class T>
void Norm<T>::groupNorm(std::vector<T>& x, std::size_t pixels, bool applySilu) const {
    const std::size_t perGroup = channels / groups;
    for (std::size_t g = 0; g < groups; ++g) {
        T* base = x.data() + g * perGroup * pixels;
        const std::size_t n = perGroup * pixels;
        double sum = 0, squares = 0;
        for (std::size_t i = 0; i < n; ++i) sum += base[i];
        const double mean = sum / double(n);
        for (std::size_t i = 0; i < n; ++i) squares += (base[i] - mean) * (base[i] - mean);
        const double inverse = 1.0 / std::sqrt(squares / double(n) + eps);
        for (std::size_t c = 0; c < perGroup; ++c) {
            const std::size_t channel = g * perGroup + c;
            const double scale = inverse * double(weight[channel]), shift = double(bias[channel]) - mean * scale;
            T* row = base + c * pixels;
            for (std::size_t p = 0; p < pixels; ++p) {
                T v = T(row[p] * scale + shift);
                row[p] = applySilu ? T(v / (1 + std::exp(-v))) : v;
            }
        }
    }
}

template <class T>
std::vector<T> Norm<T>::layerNorm(const std::vector<T>& x, std::size_t tokens) const {
    std::vector<T> y(x.size());
    for (std::size_t t = 0; t < tokens; ++t) {
        const T* row = x.data() + t * channels;
        double sum = 0, squares = 0;
        for (std::size_t c = 0; c < channels; ++c) sum += row[c];
        const double mean = sum / double(channels);
        for (std::size_t c = 0; c < channels; ++c) squares += (row[c] - mean) * (row[c] - mean);
        const double inverse = 1.0 / std::sqrt(squares / double(channels) + eps);
        for (std::size_t c = 0; c < channels; ++c)
            y[t * channels + c] = T((row[c] - mean) * inverse * double(weight[c]) + double(bias[c]));
    }
    return y;
}

template <class T>
std::vector<T> attention(const std::vector<T>& q, const std::vector<T>& k, const std::vector<T>& v, std::size_t tq,
                         std::size_t tk, std::size_t heads, std::size_t headDim, bool causal) {
    const std::size_t width = heads * headDim;
    std::vector<T> out(tq * width), qh(tq * headDim), kh(tk * headDim), vh(tk * headDim), scores(tq * tk),
        oh(tq * headDim);
    const T scale = T(1.0 / std::sqrt(double(headDim)));
    for (std::size_t h = 0; h < heads; ++h) {
        for (std::size_t t = 0; t < tq; ++t)
            for (std::size_t d = 0; d < headDim; ++d) qh[t * headDim + d] = q[t * width + h * headDim + d] * scale;
        for (std::size_t t = 0; t < tk; ++t)
            for (std::size_t d = 0; d < headDim; ++d) {
                kh[t * headDim + d] = k[t * width + h * headDim + d];
                vh[t * headDim + d] = v[t * width + h * headDim + d];
            }
        matmulTransposed(qh.data(), kh.data(), scores.data(), tq, tk, headDim);
        for (std::size_t t = 0; t < tq; ++t) {
            T* row = scores.data() + t * tk;
            const std::size_t visible = causal ? std::min(tk, t + 1) : tk;
            T largest = row[0];
            for (std::size_t s = 1; s < visible; ++s) largest = std::max(largest, row[s]);
            double total = 0;
            for (std::size_t s = 0; s < visible; ++s) total += row[s] = T(std::exp(row[s] - largest));
            for (std::size_t s = 0; s < visible; ++s) row[s] = T(row[s] / total);
            for (std::size_t s = visible; s < tk; ++s) row[s] = 0;
        }
        matmul(scores.data(), vh.data(), oh.data(), tq, headDim, tk);
        for (std::size_t t = 0; t < tq; ++t)
            for (std::size_t d = 0; d < headDim; ++d) out[t * width + h * headDim + d] = oh[t * headDim + d];
    }
    return out;
}

template <class T>
void silu(std::vector<T>& x) {
    for (auto& v : x) v = T(v / (1 + std::exp(-v)));
}
template <class T>
T gelu(T x) {
    return T(0.5 * x * (1 + std::erf(x / std::sqrt(2.0))));
}
template <class T>
T quickGelu(T x) {
    return T(x / (1 + std::exp(-1.702 * x)));
}
template <class T>
std::vector<T> transpose(const std::vector<T>& x, std::size_t rows, std::size_t cols) {
    std::vector<T> y(x.size());
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < cols; ++c) y[c * rows + r] = x[r * cols + c];
    return y;
}
template <class T>
std::vector<T> upsample2x(const std::vector<T>& x, std::size_t channels, std::size_t h, std::size_t w) {
    std::vector<T> y(channels * 4 * h * w);
    for (std::size_t c = 0; c < channels; ++c)
        for (std::size_t oy = 0; oy < 2 * h; ++oy)
            for (std::size_t ox = 0; ox < 2 * w; ++ox)
                y[(c * 2 * h + oy) * 2 * w + ox] = x[(c * h + oy / 2) * w + ox / 2];
    return y;
}
template <class T>
void add(std::vector<T>& x, const std::vector<T>& y) {
    for (std::size_t i = 0; i < x.size(); ++i) x[i] += y[i];
}

template <class T>
void ClipLayer<T>::load(const SafetensorsFile& file, const std::string& p, std::size_t hidden, std::size_t intermediate,
                        double eps) {
    norm1.load(file, p + "layer_norm1", hidden, 1, eps);
    norm2.load(file, p + "layer_norm2", hidden, 1, eps);
    q.load(file, p + "self_attn.q_proj", hidden, hidden);
    k.load(file, p + "self_attn.k_proj", hidden, hidden);
    v.load(file, p + "self_attn.v_proj", hidden, hidden);
    out.load(file, p + "self_attn.out_proj", hidden, hidden);
    fc1.load(file, p + "mlp.fc1", hidden, intermediate);
    fc2.load(file, p + "mlp.fc2", intermediate, hidden);
}

template <class T>
void ClipLayer<T>::forward(std::vector<T>& x, std::size_t n, std::size_t heads, bool causal, bool quickGeluMlp) const {
    const std::size_t d = q.in;
    const auto h = norm1.layerNorm(x, n);
    add(x, out(attention(q(h, n), k(h, n), v(h, n), n, n, heads, d / heads, causal), n));
    auto m = fc1(norm2.layerNorm(x, n), n);
    for (auto& value : m) value = quickGeluMlp ? quickGelu(value) : gelu(value);
    add(x, fc2(m, n));
}

#define VELMORA_NN_INSTANTIATE(T)                                                                                  \
    template struct Linear<T>;                                                                                     \
    template struct Conv2d<T>;                                                                                     \
    template struct Norm<T>;                                                                                       \
    template struct ClipLayer<T>;                                                                                  \
    template std::vector<T> attention<T>(const std::vector<T>&, const std::vector<T>&, const std::vector<T>&,      \
                                         std::size_t, std::size_t, std::size_t, std::size_t, bool);                \
    template void silu<T>(std::vector<T>&);                                                                        \
    template T gelu<T>(T);                                                                                         \
    template T quickGelu<T>(T);                                                                                    \
    template std::vector<T> transpose<T>(const std::vector<T>&, std::size_t, std::size_t);                         \
    template std::vector<T> upsample2x<T>(const std::vector<T>&, std::size_t, std::size_t, std::size_t);           \
    template void add<T>(std::vector<T>&, const std::vector<T>&);                                                  \
    template std::vector<T> tensor<T>(const SafetensorsFile&, const std::string&, std::initializer_list<std::int64_t>);
VELMORA_NN_INSTANTIATE(float)
VELMORA_NN_INSTANTIATE(double)

}  // namespace velmora::images::nn
