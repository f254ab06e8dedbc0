#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "images/image_pipeline_error.h"
#include "images/safetensors_file.h"
#include "images/safetensors_writer.h"
#include "test_support/temp_folder.h"

namespace velmora::images {
namespace {

std::string withHeader(const std::string& header, const std::string& data = std::string(64, '\0')) {
    std::string out(8, '\0');
    const std::uint64_t length = header.size();
    std::memcpy(out.data(), &length, 8);
    return out + header + data;
}

SafetensorsFile parseText(const std::string& bytes) {
    return SafetensorsFile::parse(std::as_bytes(std::span(bytes.data(), bytes.size())), "unet/model.safetensors");
}

TEST(SafetensorsFile, ReadsFloatTensorsInEveryFloatFormat) {
    const std::vector<float> values{1.0f, -2.5f, 0.0f, 65504.0f, 1e-3f, 3.0f};
    for (const bool half : {false, true}) {
        SafetensorsWriter writer;
        writer.add("b", {2, 3}, values);
        writer.add("a", {6}, values);
        const std::string bytes = writer.bytes(half);
        const auto file = parseText(bytes);
        ASSERT_EQ(file.tensors().size(), 2u);
        EXPECT_EQ(file.find("a")->dtype, half ? TensorDType::f16 : TensorDType::f32);
        const auto read = file.floats("b", {2, 3});
        for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(read[i], values[i], half ? 1e-3 : 0) << i;
    }
    // bf16: the upper half of the f32 bit pattern.
    const std::uint16_t bf[2] = {0x3f80, 0xc040};  // 1.0, -3.0
    // parse() views the bytes, so they must outlive the file.
    const std::string bytes = withHeader(R"({"x":{"dtype":"BF16","shape":[2],"data_offsets":[0,4]}})",
                                         std::string(reinterpret_cast<const char*>(bf), 4));
    const auto file = parseText(bytes);
    EXPECT_EQ(file.floats("x", {2}), (std::vector<float>{1.0f, -3.0f}));
}

TEST(SafetensorsFile, HostileHeadersGiveClearErrors) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::string huge = std::string(8, '\xff');
    const Case cases[] = {
        {"too short", std::string(5, '\0')},
        {"header length past the end", std::string("\x10\0\0\0\0\0\0\0{}", 10)},
        {"header length huge", huge + "{}"},
        {"not JSON", withHeader("{not json")},
        {"not an object", withHeader("[1,2]")},
        {"offsets past the file", withHeader(R"({"w":{"dtype":"F32","shape":[100],"data_offsets":[0,400]}})")},
        {"offsets reversed", withHeader(R"({"w":{"dtype":"F32","shape":[0],"data_offsets":[8,4]}})")},
        {"shape overflows", withHeader(
             R"({"w":{"dtype":"F32","shape":[4294967296,4294967296,16],"data_offsets":[0,0]}})")},
        {"shape and range disagree", withHeader(R"({"w":{"dtype":"F32","shape":[3],"data_offsets":[0,8]}})")},
        {"negative dimension", withHeader(R"({"w":{"dtype":"F32","shape":[-1],"data_offsets":[0,4]}})")},
        {"fractional offset", withHeader(R"({"w":{"dtype":"F32","shape":[1],"data_offsets":[0.5,4]}})")},
        {"unknown type", withHeader(R"({"w":{"dtype":"F8_E9","shape":[1],"data_offsets":[0,1]}})")},
        {"missing offsets", withHeader(R"({"w":{"dtype":"F32","shape":[1]}})")},
        {"entry not an object", withHeader(R"({"w":3})")},
    };
    for (const auto& c : cases) {
        try {
            parseText(c.bytes);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const ImagePipelineError& error) {
            EXPECT_EQ(error.kind(), ImagePipelineError::Kind::damagedFile) << c.what;
            EXPECT_NE(std::string(error.what()).find("unet/model.safetensors is damaged"), std::string::npos)
                << c.what << ": " << error.what();
        }
    }
}

TEST(SafetensorsFile, WrongTypeOrShapeIsRefusedWhenRead) {
    const std::string bytes = withHeader(R"({"__metadata__":{"format":"pt"},)"
                                         R"("ids":{"dtype":"I64","shape":[2],"data_offsets":[0,16]},)"
                                         R"("w":{"dtype":"F32","shape":[2,2],"data_offsets":[16,32]}})");
    const auto file = parseText(bytes);
    EXPECT_THROW(file.floats("ids", {2}), ImagePipelineError);
    EXPECT_THROW(file.floats("w", {4}), ImagePipelineError);
    EXPECT_THROW(file.floats("absent", {1}), ImagePipelineError);
    EXPECT_NO_THROW(file.floats("w", {2, 2}));
}

TEST(SafetensorsFile, MissingAndTruncatedFiles) {
    test::TempFolder folder;
    try {
        SafetensorsFile::open(folder / "unet" / "absent.safetensors");
        ADD_FAILURE();
    } catch (const ImagePipelineError& error) {
        EXPECT_EQ(error.kind(), ImagePipelineError::Kind::missingFile);
    }
    SafetensorsWriter writer;
    const std::vector<float> values(64, 0.5f);
    writer.add("w", {64}, values);
    std::string bytes = writer.bytes();
    bytes.resize(bytes.size() - 10);
    std::filesystem::create_directories(folder / "unet");
    std::ofstream(folder / "unet" / "m.safetensors", std::ios::binary) << bytes;
    try {
        SafetensorsFile::open(folder / "unet" / "m.safetensors");
        ADD_FAILURE();
    } catch (const ImagePipelineError& error) {
        EXPECT_EQ(error.kind(), ImagePipelineError::Kind::damagedFile);
        EXPECT_NE(std::string(error.what()).find("unet/m.safetensors"), std::string::npos);
    }
}

}  // namespace
}  // namespace velmora::images
