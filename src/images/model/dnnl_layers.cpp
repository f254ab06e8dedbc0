// Products of the float path on oneDNN. Each layer's weights are reordered once into the layout the
// library's kernels read (BF16 where the processor has BF16 dot products, unless FP32 is forced), and
// the primitive for each input shape the layer meets is made once and kept with it.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include <oneapi/dnnl/dnnl.hpp>

#include "float_path.h"

namespace velmora::images::nn {

using dnnl::memory;
using Tag = memory::format_tag;
using Type = memory::data_type;

struct PreparedWeights {
    struct Variant {
        std::vector<memory::dim> key;
        dnnl::primitive primitive;
        memory weights;
    };
    std::mutex mutex;
    bool bf16 = false;
    // The weights in each layout a primitive of this layer reads; the one made at load goes once
    // no primitive reads it.
    std::vector<memory> layouts;
    std::vector<Variant> variants;
};

namespace {

std::atomic<Precision> chosenPrecision{Precision::fastest};
std::atomic<std::uint64_t> multiplyAdds{0};

dnnl::engine& engine() {
    static dnnl::engine instance(dnnl::engine::kind::cpu, 0);
    return instance;
}
dnnl::stream& stream() {
    thread_local dnnl::stream instance(engine());
    return instance;
}

bool processorHasBfloat16() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bf16");
#else
    return false;
#endif
}

// An operand converted to BF16 for one product (its block goes back to the pool afterwards).
Array<std::uint16_t> bfloat16Copy(const float* x, std::size_t n) {
    const detail::LayerTimer timer(LayerKind::layoutChanges);
    Array<std::uint16_t> copy(n);
    const auto convert = detail::vectorKernels().toBfloat16;
    detail::parallelRanges(n, std::size_t(1) << 16, [&](std::size_t begin, std::size_t end) {
        convert(x + begin, copy.data() + begin, end - begin);
    });
    return copy;
}

Type weightType(const PreparedWeights& p) { return p.bf16 ? Type::bf16 : Type::f32; }

// The weights in `wanted`, reordered from a layout the layer has (under p.mutex).
memory layoutFor(PreparedWeights& p, const memory::desc& wanted) {
    for (const auto& layout : p.layouts)
        if (layout.get_desc() == wanted) return layout;
    memory reordered(wanted, engine());
    dnnl::reorder(p.layouts.front(), reordered).execute(stream(), p.layouts.front(), reordered);
    stream().wait();
    std::erase_if(p.layouts, [&](const memory& layout) {
        return std::none_of(p.variants.begin(), p.variants.end(),
                            [&](const auto& v) { return v.weights.get_desc() == layout.get_desc(); });
    });
    p.layouts.push_back(reordered);
    return reordered;
}

// Starts a layer's weights from its float copy in `plain` layout.
std::shared_ptr<PreparedWeights> fromPlain(const float* weights, const memory::desc& plain, const memory::desc& wanted,
                                           bool bf16) {
    auto p = std::make_shared<PreparedWeights>();
    p->bf16 = bf16;
    memory source(plain, engine(), const_cast<float*>(weights));
    memory target(wanted, engine());
    dnnl::reorder(source, target).execute(stream(), source, target);
    stream().wait();
    p->layouts.push_back(target);
    return p;
}

// `multiplier`: the result is multiplied element by element by an operand of the same shape.
dnnl::primitive_attr attributes(bool accumulate, detail::Activation activation, const memory::desc* multiplier = nullptr) {
    dnnl::post_ops ops;
    if (accumulate) ops.append_sum(1.0f);
    if (activation == detail::Activation::gelu) ops.append_eltwise(1.0f, dnnl::algorithm::eltwise_gelu_erf, 0.0f, 0.0f);
    if (activation == detail::Activation::quickGelu) ops.append_eltwise(1.0f, dnnl::algorithm::eltwise_swish, 1.702f, 0.0f);
    if (multiplier) ops.append_binary(dnnl::algorithm::binary_mul, *multiplier);
    dnnl::primitive_attr attr;
    attr.set_post_ops(ops);
    return attr;
}

dnnl::matmul::primitive_desc linearDesc(const Linear<float>& l, memory::dim tokens, Type type, bool accumulate,
                                        detail::Activation activation, bool multiplied = false) {
    const auto in = memory::dim(l.in), out = memory::dim(l.out);
    const memory::desc src({tokens, in}, type, Tag::ab), weights({in, out}, type, Tag::any),
        dst({tokens, out}, Type::f32, Tag::ab);
    const auto desc = l.bias.empty() ? dnnl::matmul::desc(src, weights, dst)
                                     : dnnl::matmul::desc(src, weights, memory::desc({1, out}, Type::f32, Tag::ab), dst);
    return {desc, attributes(accumulate, activation, multiplied ? &dst : nullptr), engine()};
}

dnnl::convolution_forward::primitive_desc convDesc(const Conv2d<float>& c, memory::dim h, memory::dim w, Type type,
                                                   bool accumulate) {
    const auto in = memory::dim(c.in), out = memory::dim(c.out), k = memory::dim(c.kernel);
    const auto s = memory::dim(c.stride), pad = memory::dim(c.padding);
    const memory::dim oh = (h + 2 * pad - k) / s + 1, ow = (w + 2 * pad - k) / s + 1;
    const memory::desc src({1, in, h, w}, type, Tag::nhwc), weights({out, in, k, k}, type, Tag::any),
        bias({out}, Type::f32, Tag::x), dst({1, out, oh, ow}, Type::f32, Tag::nhwc);
    const dnnl::convolution_forward::desc desc(dnnl::prop_kind::forward_inference, dnnl::algorithm::convolution_direct,
                                               src, weights, bias, dst, {s, s}, {pad, pad}, {pad, pad});
    return {desc, attributes(accumulate, detail::Activation::none), engine()};
}

// The primitive for `key`, made by `make` (which returns a primitive_desc) on first use.
template <class Make>
const PreparedWeights::Variant& variantFor(PreparedWeights& p, const std::vector<memory::dim>& key, const Make& make) {
    for (const auto& v : p.variants)
        if (v.key == key) return v;
    const auto pd = make();
    auto weights = layoutFor(p, pd.weights_desc());
    p.variants.push_back({key, dnnl::primitive(pd), std::move(weights)});
    return p.variants.back();
}

}  // namespace

void setPrecision(Precision precision) { chosenPrecision.store(precision); }
Precision precision() { return chosenPrecision.load(); }
bool usesBfloat16() { return precision() == Precision::fastest && processorHasBfloat16(); }
std::uint64_t multiplyAddCount() { return multiplyAdds.load(std::memory_order_relaxed); }

namespace detail {

void countMultiplyAdds(std::uint64_t count) { multiplyAdds.fetch_add(count, std::memory_order_relaxed); }

void prepare(Linear<float>& l, const float* weights) {
    const bool bf16 = usesBfloat16();
    const auto pd = linearDesc(l, 64, bf16 ? Type::bf16 : Type::f32, false, Activation::none);
    // The file's [out, in] rows are the columns of the product's [in, out] operand.
    const memory::desc plain({memory::dim(l.in), memory::dim(l.out)}, Type::f32, Tag::ba);
    l.prepared = fromPlain(weights, plain, pd.weights_desc(), bf16);
}

void prepare(Conv2d<float>& c, const float* weights) {
    const bool bf16 = usesBfloat16();
    const auto pd = convDesc(c, 32, 32, bf16 ? Type::bf16 : Type::f32, false);
    const auto k = memory::dim(c.kernel);
    const memory::desc plain({memory::dim(c.out), memory::dim(c.in), k, k}, Type::f32, Tag::oihw);
    c.prepared = fromPlain(weights, plain, pd.weights_desc(), bf16);
}

namespace {

std::mutex lazyMutex;  // layers filled in by hand are prepared on first use

struct Ready {
    PreparedWeights* prepared;
    dnnl::primitive primitive;
    memory weights;
};

// The layer's primitive for `key` (made by `make` on first use) and the weights it reads.
template <class Layer, class Make>
Ready readyFor(const Layer& layer, const std::vector<memory::dim>& key, const Make& make) {
    {
        std::lock_guard lock(lazyMutex);
        if (!layer.prepared) {
            Layer copy = layer;
            prepare(copy, layer.weight.data());
            layer.prepared = copy.prepared;
        }
    }
    PreparedWeights& p = *layer.prepared;
    std::lock_guard lock(p.mutex);
    const auto& v = variantFor(p, key, [&] { return make(weightType(p)); });
    return {&p, v.primitive, v.weights};
}

}  // namespace

void linearForward(const Linear<float>& l, const float* x, std::size_t tokens, float* y, bool accumulate,
                   Activation activation, const float* multiplier) {
    const LayerTimer timer(LayerKind::linear);
    const bool multiplied = multiplier != nullptr;
    const auto ready = readyFor(l, {memory::dim(tokens), accumulate, memory::dim(activation), multiplied}, [&](Type type) {
        return linearDesc(l, memory::dim(tokens), type, accumulate, activation, multiplied);
    });
    const PreparedWeights& p = *ready.prepared;
    const Type type = weightType(p);
    const auto in = memory::dim(l.in), out = memory::dim(l.out), t = memory::dim(tokens);
    Array<std::uint16_t> converted;
    if (p.bf16) converted = bfloat16Copy(x, tokens * l.in);
    void* source = p.bf16 ? static_cast<void*>(converted.data()) : const_cast<float*>(x);
    memory src({{t, in}, type, Tag::ab}, engine(), source);
    memory dst({{t, out}, Type::f32, Tag::ab}, engine(), y);
    std::unordered_map<int, memory> args{{DNNL_ARG_SRC, src}, {DNNL_ARG_WEIGHTS, ready.weights}, {DNNL_ARG_DST, dst}};
    if (!l.bias.empty())
        args.emplace(DNNL_ARG_BIAS, memory({{1, out}, Type::f32, Tag::ab}, engine(), const_cast<float*>(l.bias.data())));
    if (multiplied) {
        const int index = int(accumulate) + int(activation != Activation::none);  // the post-ops before it
        args.emplace(DNNL_ARG_ATTR_MULTIPLE_POST_OP(index) | DNNL_ARG_SRC_1,
                     memory({{t, out}, Type::f32, Tag::ab}, engine(), const_cast<float*>(multiplier)));
    }
    ready.primitive.execute(stream(), args);
    stream().wait();
    countMultiplyAdds(std::uint64_t(tokens) * l.in * l.out);
}

void convForward(const Conv2d<float>& c, const float* x, std::size_t h, std::size_t w, float* y, const float* shift,
                 bool accumulate) {
    const LayerTimer timer(LayerKind::convolution);
    const auto ready = readyFor(c, {memory::dim(h), memory::dim(w), accumulate}, [&](Type type) {
        return convDesc(c, memory::dim(h), memory::dim(w), type, accumulate);
    });
    const PreparedWeights& p = *ready.prepared;
    const Type type = weightType(p);
    const std::size_t oh = (h + 2 * c.padding - c.kernel) / c.stride + 1, ow = (w + 2 * c.padding - c.kernel) / c.stride + 1;
    Array<std::uint16_t> converted;
    if (p.bf16) converted = bfloat16Copy(x, h * w * c.in);
    void* source = p.bf16 ? static_cast<void*>(converted.data()) : const_cast<float*>(x);
    memory src({{1, memory::dim(c.in), memory::dim(h), memory::dim(w)}, type, Tag::nhwc}, engine(), source);
    memory dst({{1, memory::dim(c.out), memory::dim(oh), memory::dim(ow)}, Type::f32, Tag::nhwc}, engine(), y);
    thread_local std::vector<float> shifted;
    const float* bias = c.bias.data();
    if (shift) {
        shifted.resize(c.out);
        for (std::size_t o = 0; o < c.out; ++o) shifted[o] = c.bias[o] + shift[o];
        bias = shifted.data();
    }
    memory biasMemory({{memory::dim(c.out)}, Type::f32, Tag::x}, engine(), const_cast<float*>(bias));
    ready.primitive.execute(stream(), {{DNNL_ARG_SRC, src}, {DNNL_ARG_WEIGHTS, ready.weights}, {DNNL_ARG_BIAS, biasMemory},
                                       {DNNL_ARG_DST, dst}});
    stream().wait();
    countMultiplyAdds(std::uint64_t(oh) * ow * c.out * c.in * c.kernel * c.kernel);
}

void plainProduct(const float* a, const float* b, float* c, std::size_t m, std::size_t n, std::size_t k, bool accumulate) {
    const LayerTimer timer(LayerKind::linear);
    const auto M = memory::dim(m), N = memory::dim(n), K = memory::dim(k);
    const memory::desc src({M, K}, Type::f32, Tag::ab), weights({K, N}, Type::f32, Tag::ba), dst({M, N}, Type::f32, Tag::ab);
    const dnnl::matmul::primitive_desc pd({src, weights, dst}, attributes(accumulate, Activation::none), engine());
    dnnl::matmul(pd).execute(stream(), {{DNNL_ARG_SRC, memory(src, engine(), const_cast<float*>(a))},
                                        {DNNL_ARG_WEIGHTS, memory(weights, engine(), const_cast<float*>(b))},
                                        {DNNL_ARG_DST, memory(dst, engine(), c)}});
    stream().wait();
    countMultiplyAdds(std::uint64_t(m) * n * k);
}

}  // namespace detail
}  // namespace velmora::images::nn
