#include "platform/crypto.h"

#include <gtest/gtest.h>

namespace velmora::platform::crypto {
namespace {

std::string fromHex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

std::string toHex(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out;
}

TEST(Sha256, KnownVectors) {
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(AesGcm, MatchesPublishedZeroKeyVectors) {
    const std::string key(32, '\0'), nonce(12, '\0');
    EXPECT_EQ(toHex(aesGcmSealWithNonce(key, nonce, "", "")),
              "000000000000000000000000" "530f8afbc74536b9a963b4f1c4cb738b");
    EXPECT_EQ(toHex(aesGcmSealWithNonce(key, nonce, std::string(16, '\0'), "")),
              "000000000000000000000000" "cea7403d4d606b6e074ec5d3baf39d18" "d0d1c8a799996bf0265b98b5d48ab919");
}

TEST(AesGcm, OpensOnlyUnderTheSameKeyAndAad) {
    const std::string key = randomBytes(32);
    const std::string box = aesGcmSeal(key, "secret text", "aad");
    EXPECT_EQ(box.size(), 12 + 11 + 16u);
    EXPECT_EQ(aesGcmOpen(key, box, "aad"), "secret text");
    EXPECT_FALSE(aesGcmOpen(key, box, "aae"));
    EXPECT_FALSE(aesGcmOpen(randomBytes(32), box, "aad"));
    EXPECT_FALSE(aesGcmOpen(key, box.substr(0, 27), "aad"));
    for (std::size_t i = 0; i < box.size(); ++i) {
        std::string damaged = box;
        damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
        EXPECT_FALSE(aesGcmOpen(key, damaged, "aad")) << "byte " << i;
    }
    EXPECT_NE(aesGcmSeal(key, "same", ""), aesGcmSeal(key, "same", "")) << "nonces must be fresh";
    EXPECT_THROW(aesGcmSeal("short", "x", ""), std::invalid_argument);
}

TEST(Base64, EncodesAndDecodesStrictly) {
    struct Case { std::string_view plain, encoded; };
    for (const Case& c : {Case{"", ""}, Case{"f", "Zg=="}, Case{"fo", "Zm8="}, Case{"foo", "Zm9v"},
                          Case{"foob", "Zm9vYg=="}, Case{"fooba", "Zm9vYmE="}, Case{"foobar", "Zm9vYmFy"}}) {
        EXPECT_EQ(base64Encode(c.plain), c.encoded);
        EXPECT_EQ(base64Decode(c.encoded), std::string(c.plain));
    }
    const std::string all = fromHex("00ff10fbff7e3f");
    EXPECT_EQ(base64Decode(base64Encode(all)), all);
    for (std::string_view bad : {"Zg=", "Zg", "Z===", "====", "Zm9v!A==", "Zg==Zg==", "Zm 9v", "=Zg=", "Zh==", "Zm9=" }) {
        EXPECT_FALSE(base64Decode(bad)) << bad;
    }
}

}  // namespace
}  // namespace velmora::platform::crypto
