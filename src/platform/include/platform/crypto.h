#pragma once
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Byte strings are held in std::string: they are whole files and JSON texts as often as keys.
namespace velmora::platform::crypto {

inline constexpr std::size_t kAesGcmKeySize = 32;
inline constexpr std::size_t kAesGcmNonceSize = 12;
inline constexpr std::size_t kAesGcmTagSize = 16;

// The system's secure random generator failed.
class RandomGeneratorError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// count bytes from the system's secure random generator; throws RandomGeneratorError.
std::string randomBytes(std::size_t count);

// 64 lower-case hexadecimal digits of SHA-256 over data.
std::string sha256Hex(std::string_view data);

// AES-256-GCM seal in the combined form: nonce (12) || ciphertext || tag (16), fresh random nonce.
// key must hold 32 bytes (std::invalid_argument otherwise).
std::string aesGcmSeal(std::string_view key, std::string_view plaintext, std::string_view aad);
// Same with a caller-chosen nonce; for known-answer tests only.
std::string aesGcmSealWithNonce(std::string_view key, std::string_view nonce, std::string_view plaintext,
                                std::string_view aad);
// Opens a combined box; nullopt when it is too short, or the tag does not authenticate
// the ciphertext under key and aad. No plaintext is returned before authentication.
std::optional<std::string> aesGcmOpen(std::string_view key, std::string_view combined, std::string_view aad);

// Same, in place: on success combined holds the plaintext; on failure it is unspecified.
bool aesGcmOpenInPlace(std::string_view key, std::string& combined, std::string_view aad);

// Standard Base64 with padding. Decoding is strict: a length that is not a multiple of 4,
// a character outside the alphabet or misplaced padding gives nullopt.
std::string base64Encode(std::string_view data);
// Appends the encoding of data to out.
void base64EncodeAppend(std::string& out, std::string_view data);
std::optional<std::string> base64Decode(std::string_view text);
// Decodes the part of buffer from offset on, in place; on success buffer holds only the
// decoded bytes. On failure it is unspecified.
bool base64DecodeInPlace(std::string& buffer, std::size_t offset, std::size_t length);

}  // namespace velmora::platform::crypto
