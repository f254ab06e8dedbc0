#include "platform/crypto.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cstdint>
#include <memory>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace velmora::platform::crypto {
namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext() {
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx) throw std::bad_alloc();
    return ctx;
}

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

// OpenSSL takes int lengths; feed large buffers in slices.
constexpr std::size_t kSlice = std::size_t{1} << 30;

}  // namespace

std::string randomBytes(std::size_t count) {
    std::string out(count, '\0');
    if (count > 0 && RAND_bytes(bytes(out), static_cast<int>(count)) != 1) {
        throw RandomGeneratorError("The secure random generator failed.");
    }
    return out;
}

std::string sha256Hex(std::string_view data) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0xF]);
    }
    return out;
}

std::string aesGcmSeal(std::string_view key, std::string_view plaintext, std::string_view aad) {
    return aesGcmSealWithNonce(key, randomBytes(kAesGcmNonceSize), plaintext, aad);
}

std::string aesGcmSealWithNonce(std::string_view key, std::string_view nonce, std::string_view plaintext,
                                std::string_view aad) {
    if (key.size() != kAesGcmKeySize) throw std::invalid_argument("AES-256-GCM needs a 32-byte key");
    if (nonce.size() != kAesGcmNonceSize) throw std::invalid_argument("AES-GCM nonce must be 12 bytes");
    auto ctx = newContext();
    std::string out(kAesGcmNonceSize + plaintext.size() + kAesGcmTagSize, '\0');
    out.replace(0, nonce.size(), nonce);
    int len = 0;
    bool ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kAesGcmNonceSize, nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(nonce)) == 1;
    for (std::size_t at = 0; ok && at < aad.size(); at += kSlice) {
        auto part = aad.substr(at, kSlice);
        ok = EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes(part), static_cast<int>(part.size())) == 1;
    }
    unsigned char* cursor = bytes(out) + kAesGcmNonceSize;
    for (std::size_t at = 0; ok && at < plaintext.size(); at += kSlice) {
        auto part = plaintext.substr(at, kSlice);
        ok = EVP_EncryptUpdate(ctx.get(), cursor, &len, bytes(part), static_cast<int>(part.size())) == 1;
        cursor += len;
    }
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), cursor, &len) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kAesGcmTagSize,
                             bytes(out) + kAesGcmNonceSize + plaintext.size()) == 1;
    if (!ok) throw std::runtime_error("AES-GCM encryption failed");
    return out;
}

std::optional<std::string> aesGcmOpen(std::string_view key, std::string_view combined, std::string_view aad) {
    std::string buffer(combined);
    if (!aesGcmOpenInPlace(key, buffer, aad)) return std::nullopt;
    return buffer;
}

bool aesGcmOpenInPlace(std::string_view key, std::string& combined, std::string_view aad) {
    if (key.size() != kAesGcmKeySize) throw std::invalid_argument("AES-256-GCM needs a 32-byte key");
    if (combined.size() < kAesGcmNonceSize + kAesGcmTagSize) return false;
    const std::size_t textSize = combined.size() - kAesGcmNonceSize - kAesGcmTagSize;
    unsigned char tag[kAesGcmTagSize];
    std::memcpy(tag, combined.data() + kAesGcmNonceSize + textSize, kAesGcmTagSize);
    auto ctx = newContext();
    int len = 0;
    bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kAesGcmNonceSize, nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, bytes(key), bytes(combined)) == 1;
    for (std::size_t at = 0; ok && at < aad.size(); at += kSlice) {
        auto part = aad.substr(at, kSlice);
        ok = EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes(part), static_cast<int>(part.size())) == 1;
    }
    // Decrypted where the ciphertext lies (OpenSSL allows exact overlap only).
    unsigned char* text = bytes(combined) + kAesGcmNonceSize;
    unsigned char* cursor = text;
    for (std::size_t at = 0; ok && at < textSize; at += kSlice) {
        const std::size_t part = std::min(kSlice, textSize - at);
        ok = EVP_DecryptUpdate(ctx.get(), cursor, &len, text + at, static_cast<int>(part)) == 1;
        cursor += len;
    }
    // The tag is checked only in Final; nothing is handed out unless it passes.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kAesGcmTagSize, tag) == 1 &&
         EVP_DecryptFinal_ex(ctx.get(), cursor, &len) == 1;
    if (!ok) return false;
    combined.erase(0, kAesGcmNonceSize);
    combined.resize(textSize);
    return true;
}

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint32_t kInvalid = 0xFF000000u;

// One table per position in a quad, each holding the sextet already shifted into place,
// so a quad decodes with four loads and one validity test.
struct DecodeTables {
    std::array<std::array<std::uint32_t, 256>, 4> at{};
    constexpr DecodeTables() {
        for (auto& table : at) table.fill(kInvalid);
        for (std::uint32_t i = 0; i < 64; ++i) {
            const auto c = static_cast<unsigned char>(kAlphabet[i]);
            at[0][c] = i << 18;
            at[1][c] = i << 12;
            at[2][c] = i << 6;
            at[3][c] = i;
        }
    }
};
constexpr DecodeTables kDecode;

// Two output characters for every 12-bit value.
struct EncodeTable {
    std::array<char, 8192> pairs{};
    constexpr EncodeTable() {
        for (std::size_t v = 0; v < 4096; ++v) {
            pairs[2 * v] = kAlphabet[v >> 6];
            pairs[2 * v + 1] = kAlphabet[v & 63];
        }
    }
};
constexpr EncodeTable kEncode;

}  // namespace

std::string base64Encode(std::string_view data) {
    std::string out;
    base64EncodeAppend(out, data);
    return out;
}

void base64EncodeAppend(std::string& out, std::string_view data) {
    const std::size_t start = out.size();
    out.resize(start + (data.size() + 2) / 3 * 4);
    auto* in = bytes(data);
    char* o = out.data() + start;
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        std::memcpy(o, &kEncode.pairs[2 * (v >> 12)], 2);
        std::memcpy(o + 2, &kEncode.pairs[2 * (v & 0xFFF)], 2);
        o += 4;
    }
    if (const std::size_t rest = data.size() - i; rest > 0) {
        std::uint32_t v = std::uint32_t{in[i]} << 16;
        if (rest == 2) v |= std::uint32_t{in[i + 1]} << 8;
        *o++ = kAlphabet[(v >> 18) & 63];
        *o++ = kAlphabet[(v >> 12) & 63];
        *o++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
}

std::optional<std::string> base64Decode(std::string_view text) {
    std::string buffer(text);
    if (!base64DecodeInPlace(buffer, 0, buffer.size())) return std::nullopt;
    return buffer;
}

bool base64DecodeInPlace(std::string& buffer, std::size_t offset, std::size_t length) {
    if (offset > buffer.size() || length > buffer.size() - offset || length % 4 != 0) return false;
    if (length == 0) {
        buffer.clear();
        return true;
    }
    const unsigned char* in = bytes(buffer) + offset;
    // Three bytes out for four read, written at or before where they were read.
    unsigned char* out = bytes(buffer);
    std::size_t o = 0;
    const std::size_t full = length - 4;
    std::uint32_t bad = 0;
    for (std::size_t i = 0; i < full; i += 4) {
        const std::uint32_t v = kDecode.at[0][in[i]] | kDecode.at[1][in[i + 1]] | kDecode.at[2][in[i + 2]] |
                                kDecode.at[3][in[i + 3]];
        bad |= v;
        out[o] = static_cast<unsigned char>(v >> 16);
        out[o + 1] = static_cast<unsigned char>(v >> 8);
        out[o + 2] = static_cast<unsigned char>(v);
        o += 3;
    }
    if (bad & kInvalid) return false;

    // The last quad may end in one or two "=".
    const unsigned char* q = in + full;
    const std::size_t padding = q[3] != '=' ? 0 : q[2] != '=' ? 1 : 2;
    std::uint32_t v = kDecode.at[0][q[0]] | kDecode.at[1][q[1]];
    if (padding < 2) v |= kDecode.at[2][q[2]];
    if (padding < 1) v |= kDecode.at[3][q[3]];
    if (v & kInvalid) return false;
    // Bits below the last encoded byte must be zero, so each text has one decoding.
    if ((padding == 1 && (v & 0xFF) != 0) || (padding == 2 && (v & 0xFFFF) != 0)) return false;
    out[o++] = static_cast<unsigned char>(v >> 16);
    if (padding < 2) out[o++] = static_cast<unsigned char>(v >> 8);
    if (padding < 1) out[o++] = static_cast<unsigned char>(v);
    buffer.resize(o);
    return true;
}

}  // namespace velmora::platform::crypto
