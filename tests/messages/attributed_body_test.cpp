#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "messages/attributed_body.h"
#include "messages_fixtures.h"

namespace velmora::messages {
namespace {

using test::messages::keyedArchiveBlob;
using test::messages::keyedArchiveUTF16Blob;
using test::messages::typedStreamBlob;

std::optional<std::string> decode(const std::string& blob) {
    return attributedBodyText(std::span(reinterpret_cast<const std::uint8_t*>(blob.data()), blob.size()));
}

TEST(AttributedBody, DecodesBothArchiveForms) {
    const std::string longText(70000, 'a');
    const std::string midText(300, 'b');
    const struct {
        const char* name;
        std::string blob;
        std::optional<std::string> text;
    } cases[] = {
        {"keyed attributed string", keyedArchiveBlob("Hello"), "Hello"},
        {"keyed bare string", keyedArchiveBlob("Just a string", false), "Just a string"},
        {"keyed long string", keyedArchiveBlob(midText), midText},
        {"keyed UTF-16", keyedArchiveUTF16Blob(u"Caf\u00e9 \U0001F495"), "Caf\u00e9 \U0001F495"},
        {"keyed null root", test::messages::keyedArchiveNullBlob(true), std::nullopt},
        {"keyed null string", test::messages::keyedArchiveNullBlob(false), std::nullopt},
        {"typed stream", typedStreamBlob("Made me think of you haha"), "Made me think of you haha"},
        {"typed stream, two-byte length", typedStreamBlob(midText), midText},
        {"typed stream, four-byte length", typedStreamBlob(longText), longText},
        {"typed stream, UTF-8 counted in bytes", typedStreamBlob("I miss you \u2764\ufe0f"), "I miss you \u2764\ufe0f"},
        {"typed stream, empty text", typedStreamBlob(""), ""},
        {"neither form", "plain bytes that are no archive", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(decode(c.blob), c.text) << c.name;
}

TEST(AttributedBody, TheFormIsToldByTheFirstBytesOnly) {
    // A typed stream whose attribute values hold a keyed archive is still a typed stream.
    std::string blob = typedStreamBlob("outer text");
    blob += keyedArchiveBlob("inner archive");
    EXPECT_EQ(decode(blob), "outer text");
    // A keyed archive in the middle of other bytes is not decoded.
    EXPECT_EQ(decode("xx" + keyedArchiveBlob("hidden")), std::nullopt);
}

TEST(AttributedBody, DamagedBlobsGiveNoText) {
    const std::string keyed = keyedArchiveBlob("Hello there");
    const std::string typed = typedStreamBlob("Hello there");
    // Every truncation of either form.
    for (std::size_t size = 0; size < keyed.size(); ++size) EXPECT_EQ(decode(keyed.substr(0, size)), std::nullopt) << size;
    for (std::size_t size = 0; size < typed.size(); ++size) {
        const auto text = decode(typed.substr(0, size));
        EXPECT_TRUE(!text || *text == "Hello there") << size;
    }
    // A length that runs past the end, and invalid UTF-8.
    std::string overlong = typedStreamBlob("abc");
    overlong[overlong.find("+\x03") + 1] = 0x7F;
    EXPECT_EQ(decode(overlong.substr(0, overlong.find("abc") + 3)), std::nullopt);
    EXPECT_EQ(decode(typedStreamBlob("\xff\xfe")), std::nullopt);
}

TEST(AttributedBody, HostileKeyedArchivesTerminate) {
    // Every UID turned into a reference to the root: the walk ends without text.
    std::string blob = keyedArchiveBlob("cycle");
    for (std::size_t i = 0; i + 1 < blob.size(); ++i) {
        if (static_cast<std::uint8_t>(blob[i]) == 0x80) blob[i + 1] = 1;
    }
    EXPECT_EQ(decode(blob), std::nullopt);

    // Random mutations of a valid archive never crash.
    std::mt19937 random(7);
    const std::string valid = keyedArchiveBlob("Hello");
    for (int round = 0; round < 2000; ++round) {
        std::string mutated = valid;
        for (int flips = 0; flips < 3; ++flips) mutated[random() % mutated.size()] = static_cast<char>(random());
        (void)decode(mutated);
    }
}

TEST(AttributedBody, ReadsArchivesWrittenByAnotherEncoder) {
    // Binary property lists written by a different writer (shared strings, other widths).
    const auto read = [](const char* name) {
        std::ifstream file(std::string(VELMORA_TEST_FIXTURES) + "/messages/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    EXPECT_EQ(decode(read("keyed_attributed")), "Hello from a seed");
    EXPECT_EQ(decode(read("keyed_string_utf16")), "caf\u00e9 \U0001F495");
}

}  // namespace
}  // namespace velmora::messages
