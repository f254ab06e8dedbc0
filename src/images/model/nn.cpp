#include "images/nn.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "float_path.h"

namespace velmora::images::nn {
namespace {

using detail::parallelRanges;
using detail::vectorKernels;

// Rows per task of the row-wise float loops: enough work to outweigh handing it to a thread.
std::size_t rowGrain(std::size_t width) { return std::max<std::size_t>(1, (std::size_t(1) << 14) / std::max<std::size_t>(1, width)); }

}  // namespace

template <>
void matmulTransposed<float>(const float* a, const float* b, float* c, std::size_t m, std::size_t n, std::size_t k,
                             bool accumulate) {
    detail::plainProduct(a, b, c, m, n, k, accumulate);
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
    *this = loadJoined(file, {name}, in_, out_, hasBias);
}

template <class T>
Linear<T> Linear<T>::loadJoined(const SafetensorsFile& file, const std::vector<std::string>& names, std::size_t in_,
                                std::size_t out_, bool hasBias) {
    Linear all;
    all.in = in_;
    all.out = out_ * names.size();
    const std::size_t part = in_ * out_;
    const std::int64_t shape[] = {std::int64_t(out_), std::int64_t(in_)};
    // Float weights go straight into the library's layout. A layer read by the model writer's name
    // recorder has no values and is never run.
    float* weights = nullptr;
    if constexpr (std::is_same_v<T, float>) {
        for (const auto& name : names) file.checked(name + ".weight", shape);  // a damaged file allocates nothing
        weights = detail::loadBuffer(part * names.size());
    }
    bool read = true;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if constexpr (std::is_same_v<T, float>) {
            read = file.readFloats(names[i] + ".weight", shape, weights + i * part);
        } else {
            const auto values = file.floats(names[i] + ".weight", shape);
            all.weight.insert(all.weight.end(), values.begin(), values.end());
        }
        if (!hasBias) continue;
        const auto bias = tensor<T>(file, names[i] + ".bias", {std::int64_t(out_)});
        all.bias.insert(all.bias.end(), bias.begin(), bias.end());
    }
    if constexpr (std::is_same_v<T, float>) {
        if (read) detail::prepare(all, weights);
    }
    return all;
}

template <class T>
std::vector<Linear<T>> Linear<T>::loadParts(const SafetensorsFile& file, const std::string& name, std::size_t in_,
                                            std::size_t out_, std::size_t parts) {
    const std::size_t part = in_ * out_;
    const std::int64_t shape[] = {std::int64_t(out_ * parts), std::int64_t(in_)};
    std::vector<T> values;
    float* weights = nullptr;
    bool read = true;
    if constexpr (std::is_same_v<T, float>) {
        file.checked(name + ".weight", shape);  // a damaged file allocates nothing
        weights = detail::loadBuffer(part * parts);
        read = file.readFloats(name + ".weight", shape, weights);
    } else {
        const auto all = file.floats(name + ".weight", shape);
        values.assign(all.begin(), all.end());
    }
    const auto bias = tensor<T>(file, name + ".bias", {std::int64_t(out_ * parts)});
    std::vector<Linear> layers(parts);
    for (std::size_t i = 0; i < parts; ++i) {
        Linear& layer = layers[i];
        layer.in = in_;
        layer.out = out_;
        if (bias.size() == out_ * parts) layer.bias.assign(bias.begin() + std::ptrdiff_t(i * out_), bias.begin() + std::ptrdiff_t((i + 1) * out_));
        if constexpr (std::is_same_v<T, float>) {
            if (read) detail::prepare(layer, weights + i * part);
        } else {
            if (values.size() == part * parts)
                layer.weight.assign(values.begin() + std::ptrdiff_t(i * part), values.begin() + std::ptrdiff_t((i + 1) * part));
        }
    }
    return layers;
}

template <class T>
Array<T> Linear<T>::operator()(const Array<T>& x, std::size_t tokens) const {
    Array<T> y(tokens * out);
    if constexpr (std::is_same_v<T, float>) {
        detail::linearForward(*this, x.data(), tokens, y.data(), false);
    } else {
        matmulTransposed(x.data(), weight.data(), y.data(), tokens, out, in);
        if (!bias.empty())
            for (std::size_t t = 0; t < tokens; ++t)
                for (std::size_t o = 0; o < out; ++o) y[t * out + o] += bias[o];
    }
    return y;
}

template <class T>
void Linear<T>::accumulate(const Array<T>& x, std::size_t tokens, Array<T>& y) const {
    if constexpr (std::is_same_v<T, float>) {
        detail::linearForward(*this, x.data(), tokens, y.data(), true);
    } else {
        add(y, (*this)(x, tokens));
    }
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
    const std::int64_t shape[] = {std::int64_t(out), std::int64_t(in), k, k};
    float* weights = nullptr;
    bool read = false;
    if constexpr (std::is_same_v<T, float>) {
        file.checked(name + ".weight", shape);  // a damaged file allocates nothing
        weights = detail::loadBuffer(out * in * kernel * kernel);
        read = file.readFloats(name + ".weight", shape, weights);
    } else {
        const auto values = file.floats(name + ".weight", shape);
        weight.assign(values.begin(), values.end());
    }
    bias = tensor<T>(file, name + ".bias", {std::int64_t(out)});
    if constexpr (std::is_same_v<T, float>) {
        if (read) detail::prepare(*this, weights);
    }
}

template <class T>
Array<T> Conv2d<T>::operator()(const Array<T>& x, std::size_t& h, std::size_t& w, const T* shift,
                               Array<T>* residual) const {
    const std::size_t oh = (h + 2 * padding - kernel) / stride + 1, ow = (w + 2 * padding - kernel) / stride + 1;
    Array<T> y;
    if (residual) y = std::move(*residual);
    else y.resize(oh * ow * out);
    if constexpr (std::is_same_v<T, float>) {
        detail::convForward(*this, x.data(), h, w, y.data(), shift, residual != nullptr);
    } else {
        for (std::size_t oy = 0; oy < oh; ++oy)
            for (std::size_t ox = 0; ox < ow; ++ox)
                for (std::size_t o = 0; o < out; ++o) {
                    T sum = bias[o] + (shift ? shift[o] : T(0));
                    for (std::size_t ky = 0; ky < kernel; ++ky)
                        for (std::size_t kx = 0; kx < kernel; ++kx) {
                            const std::ptrdiff_t iy = std::ptrdiff_t(oy * stride + ky) - std::ptrdiff_t(padding);
                            const std::ptrdiff_t ix = std::ptrdiff_t(ox * stride + kx) - std::ptrdiff_t(padding);
                            if (iy < 0 || ix < 0 || iy >= std::ptrdiff_t(h) || ix >= std::ptrdiff_t(w)) continue;
                            const T* pixel = x.data() + (std::size_t(iy) * w + std::size_t(ix)) * in;
                            for (std::size_t c = 0; c < in; ++c)
                                sum += weight[((o * in + c) * kernel + ky) * kernel + kx] * pixel[c];
                        }
                    T& target = y[(oy * ow + ox) * out + o];
                    target = residual ? target + sum : sum;
                }
    }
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
Array<T> Norm<T>::groupNorm(const Array<T>& x, std::size_t pixels, bool applySilu) const {
    const detail::LayerTimer timer(LayerKind::normsAndElementwise);
    const std::size_t perGroup = channels / groups;
    Array<T> y(x.size());
    if constexpr (std::is_same_v<T, float>) {
        // One pass over memory: each chunk of rows (small enough to stay in cache) gets its own
        // per-channel mean and spread around it, in float; the chunks are combined per group in double.
        const std::size_t grain = rowGrain(channels), chunks = (pixels + grain - 1) / grain;
        std::vector<float> centres(chunks * channels), sums(chunks * channels), squares(chunks * channels);
        parallelRanges(pixels, grain, [&](std::size_t begin, std::size_t end) {
            const std::size_t at = begin / grain * channels, rows = end - begin;
            float* centre = centres.data() + at;
            float* sum = sums.data() + at;
            float* square = squares.data() + at;
            std::fill_n(centre, channels, 0.0f);
            std::fill_n(sum, channels, 0.0f);
            std::fill_n(square, channels, 0.0f);
            vectorKernels().channelMoments(x.data() + begin * channels, rows, channels, centre, sum, square);
            for (std::size_t c = 0; c < channels; ++c) centre[c] = sum[c] / float(rows);
            std::fill_n(sum, channels, 0.0f);
            std::fill_n(square, channels, 0.0f);
            vectorKernels().channelMoments(x.data() + begin * channels, rows, channels, centre, sum, square);
        });
        std::vector<float> scale(channels), shift(channels);
        const double count = double(pixels * perGroup);
        for (std::size_t g = 0; g < groups; ++g) {
            const std::size_t first = g * perGroup, last = first + perGroup;
            double total = 0;
            for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
                const double rows = double(std::min(grain, pixels - chunk * grain));
                for (std::size_t c = first; c < last; ++c)
                    total += rows * double(centres[chunk * channels + c]) + double(sums[chunk * channels + c]);
            }
            const double mean = total / count;
            double spread = 0;  // the squares around the group's mean: each chunk's own plus its mean's offset
            for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
                const double rows = double(std::min(grain, pixels - chunk * grain));
                for (std::size_t c = first; c < last; ++c) {
                    const double s = sums[chunk * channels + c];
                    const double offset = double(centres[chunk * channels + c]) + s / rows - mean;
                    spread += double(squares[chunk * channels + c]) - s * s / rows + rows * offset * offset;
                }
            }
            const double inv = 1.0 / std::sqrt(std::max(0.0, spread / count) + eps);
            for (std::size_t c = first; c < last; ++c) {
                scale[c] = float(inv * double(weight[c]));
                shift[c] = float(double(bias[c]) - mean * inv * double(weight[c]));
            }
        }
        parallelRanges(pixels, grain, [&](std::size_t begin, std::size_t end) {
            vectorKernels().scaleShift(x.data() + begin * channels, y.data() + begin * channels, end - begin, channels,
                                       scale.data(), shift.data(), applySilu);
        });
    } else {
        for (std::size_t g = 0; g < groups; ++g) {
            double sum = 0, squares = 0;
            for (std::size_t p = 0; p < pixels; ++p)
                for (std::size_t c = g * perGroup; c < (g + 1) * perGroup; ++c) sum += x[p * channels + c];
            const double n = double(pixels * perGroup), mean = sum / n;
            for (std::size_t p = 0; p < pixels; ++p)
                for (std::size_t c = g * perGroup; c < (g + 1) * perGroup; ++c)
                    squares += (x[p * channels + c] - mean) * (x[p * channels + c] - mean);
            const double inverse = 1.0 / std::sqrt(squares / n + eps);
            for (std::size_t p = 0; p < pixels; ++p)
                for (std::size_t c = g * perGroup; c < (g + 1) * perGroup; ++c) {
                    const T v = T((x[p * channels + c] - mean) * inverse * weight[c] + bias[c]);
                    y[p * channels + c] = applySilu ? T(v / (1 + std::exp(-v))) : v;
                }
        }
    }
    return y;
}

template <class T>
Array<T> Norm<T>::layerNorm(const Array<T>& x, std::size_t tokens) const {
    const detail::LayerTimer timer(LayerKind::normsAndElementwise);
    Array<T> y(x.size());
    if constexpr (std::is_same_v<T, float>) {
        parallelRanges(tokens, std::max<std::size_t>(1, rowGrain(channels) / 4), [&](std::size_t begin, std::size_t end) {
            vectorKernels().layerNormRows(x.data() + begin * channels, y.data() + begin * channels, end - begin, channels,
                                          weight.data(), bias.data(), float(eps));
        });
    } else {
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
    }
    return y;
}

template <class T>
Array<T> attention(const T* q, std::size_t qStride, const T* k, const T* v, std::size_t kvStride, std::size_t tq,
                   std::size_t tk, std::size_t heads, std::size_t headDim, bool causal) {
    const std::size_t width = heads * headDim;
    Array<T> out(tq * width);
    if constexpr (std::is_same_v<T, float>) {
        detail::attention(q, qStride, k, v, kvStride, tq, tk, heads, headDim, causal, out.data());
    } else {
        const double scale = 1.0 / std::sqrt(double(headDim));
        std::vector<double> scores(tk);
        for (std::size_t h = 0; h < heads; ++h)
            for (std::size_t t = 0; t < tq; ++t) {
                const std::size_t visible = causal ? std::min(tk, t + 1) : tk;
                double largest = -INFINITY, total = 0;
                for (std::size_t s = 0; s < visible; ++s) {
                    double dot = 0;
                    for (std::size_t d = 0; d < headDim; ++d) dot += q[t * qStride + h * headDim + d] * k[s * kvStride + h * headDim + d];
                    scores[s] = dot * scale;
                    largest = std::max(largest, scores[s]);
                }
                for (std::size_t s = 0; s < visible; ++s) total += scores[s] = std::exp(scores[s] - largest);
                for (std::size_t d = 0; d < headDim; ++d) {
                    double sum = 0;
                    for (std::size_t s = 0; s < visible; ++s) sum += scores[s] * v[s * kvStride + h * headDim + d];
                    out[t * width + h * headDim + d] = T(sum / total);
                }
            }
    }
    return out;
}

template <class T>
void silu(Array<T>& x) {
    const detail::LayerTimer timer(LayerKind::normsAndElementwise);
    if constexpr (std::is_same_v<T, float>) {
        vectorKernels().silu(x.data(), x.size());
    } else {
        for (auto& v : x) v = T(v / (1 + std::exp(-v)));
    }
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
Array<T> geglu(const Linear<T>& value, const Linear<T>& gate, const Array<T>& x, std::size_t tokens) {
    if constexpr (std::is_same_v<T, float>) {
        // GELU and the product are the products' own post-ops: no pass over the gates of its own.
        Array<T> gates(tokens * gate.out), y(tokens * value.out);
        detail::linearForward(gate, x.data(), tokens, gates.data(), false, detail::Activation::gelu);
        detail::linearForward(value, x.data(), tokens, y.data(), false, detail::Activation::none, gates.data());
        return y;
    } else {
        const auto gates = gate(x, tokens);
        auto y = value(x, tokens);
        for (std::size_t i = 0; i < y.size(); ++i) y[i] *= gelu(gates[i]);
        return y;
    }
}
template <class T>
Array<T> transpose(const T* x, std::size_t rows, std::size_t cols) {
    const detail::LayerTimer timer(LayerKind::layoutChanges);
    Array<T> y(rows * cols);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < cols; ++c) y[c * rows + r] = x[r * cols + c];
    return y;
}
template <class T>
Array<T> upsample2x(const Array<T>& x, std::size_t channels, std::size_t h, std::size_t w) {
    const detail::LayerTimer timer(LayerKind::layoutChanges);
    Array<T> y(channels * 4 * h * w);
    const auto rows = [&](std::size_t begin, std::size_t end) {
        for (std::size_t oy = begin; oy < end; ++oy)
            for (std::size_t ox = 0; ox < 2 * w; ++ox)
                std::copy_n(x.data() + ((oy / 2) * w + ox / 2) * channels, channels, y.data() + (oy * 2 * w + ox) * channels);
    };
    if constexpr (std::is_same_v<T, float>) {
        parallelRanges(2 * h, 1, rows);
    } else {
        rows(0, 2 * h);
    }
    return y;
}
template <class T>
Array<T> concatChannels(const Array<T>& x, std::size_t a, const Array<T>& y, std::size_t b, std::size_t pixels) {
    const detail::LayerTimer timer(LayerKind::layoutChanges);
    Array<T> z(pixels * (a + b));
    const auto rows = [&](std::size_t begin, std::size_t end) {
        for (std::size_t p = begin; p < end; ++p) {
            std::copy_n(x.data() + p * a, a, z.data() + p * (a + b));
            std::copy_n(y.data() + p * b, b, z.data() + p * (a + b) + a);
        }
    };
    if constexpr (std::is_same_v<T, float>) {
        parallelRanges(pixels, rowGrain(a + b), rows);
    } else {
        rows(0, pixels);
    }
    return z;
}
template <class T>
void add(Array<T>& x, const Array<T>& y) {
    const detail::LayerTimer timer(LayerKind::normsAndElementwise);
    if constexpr (std::is_same_v<T, float>) {
        parallelRanges(x.size(), std::size_t(1) << 15, [&](std::size_t begin, std::size_t end) {
            vectorKernels().add(x.data() + begin, y.data() + begin, end - begin);
        });
    } else {
        for (std::size_t i = 0; i < x.size(); ++i) x[i] += y[i];
    }
}

template <class T>
void ClipLayer<T>::load(const SafetensorsFile& file, const std::string& p, std::size_t hidden, std::size_t intermediate,
                        double eps) {
    norm1.load(file, p + "layer_norm1", hidden, 1, eps);
    norm2.load(file, p + "layer_norm2", hidden, 1, eps);
    qkv = Linear<T>::loadJoined(file, {p + "self_attn.q_proj", p + "self_attn.k_proj", p + "self_attn.v_proj"}, hidden,
                                hidden, true);
    out.load(file, p + "self_attn.out_proj", hidden, hidden);
    fc1.load(file, p + "mlp.fc1", hidden, intermediate);
    fc2.load(file, p + "mlp.fc2", intermediate, hidden);
}

template <class T>
void ClipLayer<T>::forward(Array<T>& x, std::size_t n, std::size_t heads, bool causal, bool quickGeluMlp) const {
    const std::size_t d = out.in;
    const auto projected = qkv(norm1.layerNorm(x, n), n);
    out.accumulate(attention(projected.data(), 3 * d, projected.data() + d, projected.data() + 2 * d, 3 * d, n, n,
                             heads, d / heads, causal),
                   n, x);
    const auto h = norm2.layerNorm(x, n);
    Array<T> m(n * fc1.out);
    if constexpr (std::is_same_v<T, float>) {
        detail::linearForward(fc1, h.data(), n, m.data(), false,
                              quickGeluMlp ? detail::Activation::quickGelu : detail::Activation::gelu);
    } else {
        m = fc1(h, n);
        for (auto& value : m) value = quickGeluMlp ? quickGelu(value) : gelu(value);
    }
    fc2.accumulate(m, n, x);
}

#define VELMORA_NN_INSTANTIATE(T)                                                                                  \
    template struct Linear<T>;                                                                                     \
    template struct Conv2d<T>;                                                                                     \
    template struct Norm<T>;                                                                                       \
    template struct ClipLayer<T>;                                                                                  \
    template Array<T> attention<T>(const T*, std::size_t, const T*, const T*, std::size_t, std::size_t, std::size_t, \
                                   std::size_t, std::size_t, bool);                                                \
    template void silu<T>(Array<T>&);                                                                              \
    template T gelu<T>(T);                                                                                         \
    template T quickGelu<T>(T);                                                                                    \
    template Array<T> geglu<T>(const Linear<T>&, const Linear<T>&, const Array<T>&, std::size_t);                  \
    template Array<T> transpose<T>(const T*, std::size_t, std::size_t);                                            \
    template Array<T> upsample2x<T>(const Array<T>&, std::size_t, std::size_t, std::size_t);                       \
    template Array<T> concatChannels<T>(const Array<T>&, std::size_t, const Array<T>&, std::size_t, std::size_t);  \
    template void add<T>(Array<T>&, const Array<T>&);                                                              \
    template std::vector<T> tensor<T>(const SafetensorsFile&, const std::string&, std::initializer_list<std::int64_t>);
VELMORA_NN_INSTANTIATE(float)
VELMORA_NN_INSTANTIATE(double)

}  // namespace velmora::images::nn
