#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "lm/error.h"
#include "lm/gguf_file.h"
#include "lm/model_config.h"
#include "lm/model_weights.h"
#include "support/gguf_writer.h"
#include "support/tiny_model.h"
#include "test_support/temp_folder.h"

namespace velmora::lm {
namespace {

using test::appendString;
using test::appendU32;
using test::appendU64;
using test::GgufWriter;

std::vector<std::byte> u32Bytes(std::uint32_t v) { std::vector<std::byte> b; appendU32(b, v); return b; }

ErrorKind parseFailure(const std::vector<std::byte>& bytes) {
    try {
        GgufFile::parse(bytes);
    } catch (const LmError& error) {
        EXPECT_EQ(error.family(), ErrorFamily::engine);
        return error.kind();
    }
    ADD_FAILURE() << "parsed without error";
    return ErrorKind::internal;
}

TEST(GgufFileTest, ReadsEveryMetadataTypeAndTensorInfo) {
    GgufWriter w;
    std::vector<std::byte> i8{std::byte{0xFE}}, u16, i16, i64, nested;
    u16 = {std::byte{0x34}, std::byte{0x12}};
    i16 = {std::byte{0xFF}, std::byte{0xFF}};
    appendU64(i64, static_cast<std::uint64_t>(-5));
    appendU32(nested, static_cast<std::uint32_t>(GgufValueType::array));   // an array of one array of one uint8
    appendU64(nested, 1);
    appendU32(nested, static_cast<std::uint32_t>(GgufValueType::uint8));
    appendU64(nested, 1);
    nested.push_back(std::byte{7});
    w.version(2).addUint32("general.alignment", 64)
        .addRaw("a.u8", GgufValueType::uint8, {std::byte{200}}).addRaw("a.i8", GgufValueType::int8, i8)
        .addRaw("a.u16", GgufValueType::uint16, u16).addRaw("a.i16", GgufValueType::int16, i16)
        .addInt32("a.i32", -7).addUint64("a.u64", 1ull << 40).addRaw("a.i64", GgufValueType::int64, i64)
        .addFloat32("a.f32", 0.5f).addFloat64("a.f64", 0.25).addBool("a.bool", true).addString("a.str", "héllo")
        .addStringArray("a.strs", {"x", "", "yz"}).addFloat32Array("a.floats", {1.5f, -2.0f})
        .addInt32Array("a.ints", {3, -4}).addRaw("a.nested", GgufValueType::array, nested);
    w.addF32("t.vector", {3}, {1, 2, 3}).addF32("t.matrix", {2, 2}, {4, 5, 6, 7});
    const auto bytes = w.bytes();
    const auto file = GgufFile::parse(bytes);

    EXPECT_EQ(file.version(), 2u);
    EXPECT_EQ(file.alignment(), 64u);
    EXPECT_EQ(file.unsignedValue("a.u8"), 200u);
    EXPECT_EQ(file.realValue("a.i8"), -2.0);
    EXPECT_EQ(file.unsignedValue("a.u16"), 0x1234u);
    EXPECT_EQ(file.realValue("a.i16"), -1.0);
    EXPECT_EQ(file.realValue("a.i32"), -7.0);
    EXPECT_EQ(file.unsignedValue("a.u64"), 1ull << 40);
    EXPECT_EQ(file.realValue("a.i64"), -5.0);
    EXPECT_EQ(file.realValue("a.f32"), 0.5);
    EXPECT_EQ(file.realValue("a.f64"), 0.25);
    EXPECT_EQ(file.boolValue("a.bool"), true);
    EXPECT_EQ(file.stringValue("a.str"), "héllo");
    EXPECT_EQ(file.stringArray("a.strs"), (std::vector<std::string>{"x", "", "yz"}));
    EXPECT_EQ(file.realArray("a.floats"), (std::vector<double>{1.5, -2.0}));
    EXPECT_EQ(file.integerArray("a.ints"), (std::vector<std::int64_t>{3, -4}));
    EXPECT_EQ(file.find("a.nested")->elementType, GgufValueType::array);
    EXPECT_FALSE(file.stringValue("a.missing"));

    ASSERT_EQ(file.tensors().size(), 2u);
    const auto* matrix = file.findTensor("t.matrix");
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->dims, (std::vector<std::uint64_t>{2, 2}));
    EXPECT_EQ(matrix->offset, 64u);   // the vector's 12 bytes padded to the alignment
    EXPECT_EQ((reinterpret_cast<std::uintptr_t>(matrix->data) - reinterpret_cast<std::uintptr_t>(bytes.data())) % 64, 0u);
    float last;
    std::memcpy(&last, matrix->data + 12, 4);
    EXPECT_EQ(last, 7.0f);
}

TEST(GgufFileTest, WrongMetadataTypesAreMalformed) {
    GgufWriter w;
    w.addString("s", "text").addUint32("u", 3).addInt32("negative", -1).addFloat32Array("floats", {1});
    const auto bytes = w.bytes();
    const auto file = GgufFile::parse(bytes);
    const std::vector<std::function<void()>> lookups = {
        [&] { file.unsignedValue("s"); }, [&] { file.stringValue("u"); }, [&] { file.unsignedValue("negative"); },
        [&] { file.boolValue("u"); }, [&] { file.stringArray("floats"); }, [&] { file.integerArray("floats"); },
        [&] { file.realValue("floats"); }};
    for (std::size_t i = 0; i < lookups.size(); ++i) {
        try {
            lookups[i]();
            ADD_FAILURE() << "lookup " << i;
        } catch (const LmError& error) {
            EXPECT_EQ(error.kind(), ErrorKind::malformed) << i;
        }
    }
}

// A file whose header and body are given byte for byte.
std::vector<std::byte> rawFile(std::uint64_t tensors, std::uint64_t metadata, const std::vector<std::byte>& body,
                               std::uint32_t version = 3) {
    std::vector<std::byte> out;
    for (char c : std::string("GGUF")) out.push_back(static_cast<std::byte>(c));
    appendU32(out, version);
    appendU64(out, tensors);
    appendU64(out, metadata);
    out.insert(out.end(), body.begin(), body.end());
    out.resize(out.size() + 64);   // room for data, so only the field under test is wrong
    return out;
}

std::vector<std::byte> tensorInfo(const std::string& name, std::vector<std::uint64_t> dims, std::uint32_t type,
                                  std::uint64_t offset, std::optional<std::uint32_t> dimCount = std::nullopt) {
    std::vector<std::byte> b;
    appendString(b, name);
    appendU32(b, dimCount.value_or(static_cast<std::uint32_t>(dims.size())));
    for (auto d : dims) appendU64(b, d);
    appendU32(b, type);
    appendU64(b, offset);
    return b;
}

std::vector<std::byte> concat(std::initializer_list<std::vector<std::byte>> parts) {
    std::vector<std::byte> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<std::byte> keyOfType(const std::string& key, std::uint32_t type) {
    std::vector<std::byte> b;
    appendString(b, key);
    appendU32(b, type);
    return b;
}

struct MalformedCase {
    const char* label;
    std::vector<std::byte> bytes;
    ErrorKind kind;
};

void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.label; }

std::vector<MalformedCase> malformedCases() {
    const std::uint64_t huge = std::numeric_limits<std::uint64_t>::max() / 2;
    std::vector<std::byte> hugeString;
    appendU64(hugeString, huge);
    auto bundle = std::vector<std::byte>{std::byte{'P'}, std::byte{'K'}, std::byte{3}, std::byte{4}};
    bundle.resize(200);
    auto valid = test::GgufWriter().addF32("t", {8}, {1, 2, 3, 4, 5, 6, 7, 8}).bytes();   // fills its padding
    auto truncatedData = valid;
    truncatedData.resize(truncatedData.size() - 1);
    const std::uint64_t tooManyItems = (1ull << 23) + 1;
    std::vector<std::byte> hugeArray = concat({keyOfType("k", 9), u32Bytes(0)});
    appendU64(hugeArray, tooManyItems);
    hugeArray.resize(hugeArray.size() + tooManyItems);
    return {
        {"empty", {}, ErrorKind::unsupported},
        {"too_many_array_items", rawFile(0, 1, hugeArray), ErrorKind::malformed},
        {"other_format", bundle, ErrorKind::unsupported},
        {"truncated_header", std::vector<std::byte>(valid.begin(), valid.begin() + 10), ErrorKind::malformed},
        {"version_1", rawFile(0, 0, {}, 1), ErrorKind::unsupported},
        {"version_4", rawFile(0, 0, {}, 4), ErrorKind::unsupported},
        {"byte_swapped_version", rawFile(0, 0, {}, 0x03000000), ErrorKind::unsupported},
        {"truncated_tensor_data", truncatedData, ErrorKind::malformed},
        {"absurd_tensor_count", rawFile(huge, 0, {}), ErrorKind::malformed},
        {"absurd_metadata_count", rawFile(0, huge, {}), ErrorKind::malformed},
        {"absurd_key_length", rawFile(0, 1, hugeString), ErrorKind::malformed},
        {"absurd_string_value", rawFile(0, 1, concat({keyOfType("k", 8), hugeString})), ErrorKind::malformed},
        {"absurd_array_length", rawFile(0, 1, concat({keyOfType("k", 9), u32Bytes(4), hugeString})), ErrorKind::malformed},
        {"unknown_value_type", rawFile(0, 1, concat({keyOfType("k", 13), u32Bytes(0)})), ErrorKind::malformed},
        {"unknown_array_type", rawFile(0, 1, concat({keyOfType("k", 9), u32Bytes(77), hugeString})), ErrorKind::malformed},
        {"bad_bool", rawFile(0, 1, concat({keyOfType("k", 7), {std::byte{2}}})), ErrorKind::malformed},
        {"duplicate_key", rawFile(0, 2, concat({keyOfType("k", 0), {std::byte{1}}, keyOfType("k", 0), {std::byte{1}}})), ErrorKind::malformed},
        {"bad_alignment", rawFile(0, 1, concat({keyOfType("general.alignment", 4), u32Bytes(24)})), ErrorKind::malformed},
        {"offset_past_end", rawFile(1, 0, tensorInfo("t", {4}, 0, 1ull << 40)), ErrorKind::malformed},
        {"offset_overflow", rawFile(1, 0, tensorInfo("t", {4}, 0, ~0ull - 31)), ErrorKind::malformed},
        {"misaligned_offset", rawFile(1, 0, tensorInfo("t", {4}, 0, 4)), ErrorKind::malformed},
        {"size_past_end", rawFile(1, 0, tensorInfo("t", {1000}, 0, 0)), ErrorKind::malformed},
        {"absurd_dims", rawFile(1, 0, tensorInfo("t", {1ull << 40, 1ull << 40}, 0, 0)), ErrorKind::malformed},
        {"zero_dim", rawFile(1, 0, tensorInfo("t", {0}, 0, 0)), ErrorKind::malformed},
        {"too_many_dims", rawFile(1, 0, tensorInfo("t", {1, 1, 1, 1, 1}, 0, 0)), ErrorKind::malformed},
        {"huge_dim_count", rawFile(1, 0, tensorInfo("t", {1}, 0, 0, 0xFFFFFFFF)), ErrorKind::malformed},
        {"unknown_tensor_type", rawFile(1, 0, tensorInfo("t", {4}, 99, 0)), ErrorKind::malformed},
        {"unrunnable_tensor_type", rawFile(1, 0, tensorInfo("t", {256}, 10, 0)), ErrorKind::unsupported},
        {"partial_block", rawFile(1, 0, tensorInfo("t", {33}, 8, 0)), ErrorKind::malformed},
        {"duplicate_tensor", rawFile(2, 0, concat({tensorInfo("t", {4}, 0, 0), tensorInfo("t", {4}, 0, 32)})), ErrorKind::malformed},
    };
}

class MalformedFileTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedFileTest, FailsCleanly) { EXPECT_EQ(parseFailure(GetParam().bytes), GetParam().kind); }

INSTANTIATE_TEST_SUITE_P(Table, MalformedFileTest, ::testing::ValuesIn(malformedCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(GgufFileTest, ErrorLinesShowNamesFromTheFileEscaped) {
    const std::string hostile = "t\x1b[2J\r\"\xff";
    const auto bytes = rawFile(2, 0, concat({tensorInfo(hostile, {4}, 0, 0), tensorInfo(hostile, {4}, 0, 32)}));
    try {
        GgufFile::parse(bytes);
        FAIL() << "parsed";
    } catch (const LmError& error) {
        EXPECT_EQ(std::string(error.what()), "The model file is malformed: tensor \"t\\x1b[2J\\x0d\\\"\\xff\" is listed twice.");
    }
}

// Every cut of a real model file fails with the runtime's error, never a crash or a read past the end.
TEST(GgufFileTest, EveryTruncationOfAModelFails) {
    test::TinyModelSpec spec;
    spec.embedding = 4;
    spec.heads = 2;
    spec.kvHeads = 1;
    spec.headDim = 2;
    spec.feedForward = 4;
    spec.vocabulary = 5;
    spec.layers = 1;
    const auto full = test::buildTinyModel(spec).writer.bytes();
    ASSERT_NO_THROW(GgufFile::parse(full));
    for (std::size_t size = 0; size < full.size(); ++size) {
        // A private copy of exactly `size` bytes, so the sanitizer sees any read beyond it.
        std::vector<std::byte> cut(full.begin(), full.begin() + static_cast<long>(size));
        cut.shrink_to_fit();
        try {
            const auto file = GgufFile::parse(cut);
            const auto config = readModelConfig(file, 8);
            loadModelWeights(file, config);
            ADD_FAILURE() << "a file cut to " << size << " bytes loaded";
        } catch (const LmError& error) {
            EXPECT_EQ(error.family(), ErrorFamily::engine);
        }
    }
}

struct ModelErrorCase {
    const char* label;
    std::function<void(test::TinyModelSpec&)> adjust;
    std::function<void(GgufWriter&)> extra;
    ErrorKind kind;
    const char* messagePart;
};

void PrintTo(const ModelErrorCase& c, std::ostream* os) { *os << c.label; }

class ModelFileErrorTest : public ::testing::TestWithParam<ModelErrorCase> {};

TEST_P(ModelFileErrorTest, FailsWithClearError) {
    const auto& c = GetParam();
    test::TinyModelSpec spec;
    if (c.adjust) c.adjust(spec);
    auto model = test::buildTinyModel(spec);
    if (c.extra) c.extra(model.writer);
    const auto bytes = model.writer.bytes();
    try {
        const auto file = GgufFile::parse(bytes);
        loadModelWeights(file, readModelConfig(file, 16));
        FAIL() << "loaded";
    } catch (const LmError& error) {
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ModelFileErrorTest,
    ::testing::Values(
        ModelErrorCase{"other_family", [](auto& s) { s.architecture = "mamba"; }, nullptr, ErrorKind::unsupported, "\"mamba\""},
        ModelErrorCase{"dynamic_scaling", nullptr, [](GgufWriter& w) { w.addString("llama.rope.scaling.type", "dynamic"); },
                       ErrorKind::unsupported, "dynamic"},
        ModelErrorCase{"uneven_kv_heads", [](auto& s) { s.kvHeads = 3; }, nullptr, ErrorKind::malformed, "inconsistent"},
        // Values that make no sense are refused at load rather than turned into NaNs or huge buffers.
        ModelErrorCase{"zero_norm_epsilon", [](auto& s) { s.normEpsilon = 0.0f; }, nullptr, ErrorKind::malformed, "epsilon"},
        ModelErrorCase{"negative_norm_epsilon", [](auto& s) { s.normEpsilon = -1e-6f; }, nullptr, ErrorKind::malformed, "epsilon"},
        ModelErrorCase{"infinite_norm_epsilon", [](auto& s) { s.normEpsilon = INFINITY; }, nullptr, ErrorKind::malformed, "finite"},
        ModelErrorCase{"negative_rope_base", [](auto& s) { s.ropeBase = -10000.0f; }, nullptr, ErrorKind::malformed, "rope"},
        ModelErrorCase{"negative_rope_scale", nullptr, [](GgufWriter& w) { w.addFloat32("llama.rope.scale_linear", -2.0f); },
                       ErrorKind::malformed, "rope"},
        ModelErrorCase{"empty_sliding_window", [](auto& s) { s.architecture = "gemma2"; s.slidingWindow = 0; }, nullptr,
                       ErrorKind::malformed, "sliding window"},
        ModelErrorCase{"heads_not_dividing_width", [](auto& s) { s.heads = 3; s.kvHeads = 3; s.writeHeadLengths = false; }, nullptr,
                       ErrorKind::malformed, "divide"},
        ModelErrorCase{"gemma4_experts", [](auto& s) { s.architecture = "gemma4"; },
                       [](GgufWriter& w) { w.addUint32("gemma4.expert_count", 8); }, ErrorKind::unsupported,
                       "mixture-of-experts build of Gemma 4"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(GgufFileTest, WrongTypeAndShapeInModelMetadata) {
    // Built by hand so each key is present once with the wrong type or shape.
    auto base = [](const std::string& skip) {
        GgufWriter w;
        w.addString("general.architecture", "llama");
        if (skip != "embedding") w.addUint32("llama.embedding_length", 4);
        if (skip != "blocks") w.addUint32("llama.block_count", 1);
        w.addUint32("llama.feed_forward_length", 4).addUint32("llama.attention.head_count", 2);
        return w;
    };
    auto blocksAsText = base("blocks");
    blocksAsText.addString("llama.block_count", "1").addF32("token_embd.weight", {4, 3}, std::vector<float>(12));
    auto noEmbeddings = base("");
    auto wrongEmbeddingShape = base("");
    wrongEmbeddingShape.addF32("token_embd.weight", {5, 3}, std::vector<float>(15));
    auto architectureAsNumber = GgufWriter();
    architectureAsNumber.addUint32("general.architecture", 1);
    auto missingTensors = base("");
    missingTensors.addF32("token_embd.weight", {4, 3}, std::vector<float>(12));
    for (auto* w : {&blocksAsText, &noEmbeddings, &wrongEmbeddingShape, &architectureAsNumber, &missingTensors}) {
        const auto bytes = w->bytes();
        const auto file = GgufFile::parse(bytes);
        try {
            loadModelWeights(file, readModelConfig(file, 16));
            ADD_FAILURE() << "accepted";
        } catch (const LmError& error) {
            EXPECT_EQ(error.kind(), ErrorKind::malformed) << error.what();
        }
    }
}

TEST(GgufFileTest, OpensMappedFileAndReportsMissingOne) {
    velmora::test::TempFolder folder;
    const auto path = folder / "tiny.gguf";
    test::buildTinyModel({}).writer.write(path);
    const auto file = GgufFile::open(path);
    const auto* down = file.findTensor("blk.2.ffn_down.weight");
    ASSERT_NE(down, nullptr);
    // Copies read the file; a range past its end is refused.
    std::vector<std::byte> copied(down->byteSize);
    ASSERT_TRUE(file.copyBytes(down->data, down->byteSize, copied.data()));
    EXPECT_TRUE(std::equal(copied.begin(), copied.end(), down->data));
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
    EXPECT_FALSE(file.copyBytes(down->data, size, copied.data()));
    try {
        GgufFile::open(folder / "absent.gguf");
        FAIL();
    } catch (const LmError& error) {
        EXPECT_EQ(error.kind(), ErrorKind::notFound);
    }
}

}  // namespace
}  // namespace velmora::lm
