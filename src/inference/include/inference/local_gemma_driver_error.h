#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmora::inference {

// The failures of a private reply; what() is the sentence the user sees.
class LocalGemmaDriverError final : public std::runtime_error {
public:
    enum class Kind { runtimeUnavailable, modelNotInstalled, unsupportedModel, responseMissing, requestTimedOut };

    static LocalGemmaDriverError runtimeUnavailable(const std::string& message) { return {Kind::runtimeUnavailable, message}; }
    static LocalGemmaDriverError modelNotInstalled(const std::string& message) { return {Kind::modelNotInstalled, message}; }
    static LocalGemmaDriverError unsupportedModel(const std::string& message) { return {Kind::unsupportedModel, message}; }
    static LocalGemmaDriverError responseMissing();
    static LocalGemmaDriverError requestTimedOut();

    Kind kind() const noexcept { return kind_; }

private:
    LocalGemmaDriverError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind_;
};

namespace driver_messages {
inline constexpr std::string_view kResponseMissing = "Tolva's on-device brain returned an empty response.";
inline constexpr std::string_view kRequestTimedOut =
    "The local model took too long to reply. Your message is safe on this device. Try again or choose a lighter model; "
    "nothing was sent to the cloud.";
inline constexpr std::string_view kUnavailable =
    "Tolva's on-device brain is temporarily unavailable. Your private turn stayed on this Mac and was not sent to Velmora.";
inline constexpr std::string_view kBusy = "The local model is already working. Let it finish, then try again.";
inline constexpr std::string_view kReflectionUnavailable =
    "Tolva's on-device brain is temporarily unavailable. Private reflection stayed local and will try again later.";
inline constexpr std::string_view kVisionModelMissing =
    "Download a local vision model in Models before asking Tolva to look at a photo.";
inline constexpr std::string_view kContextTooLarge = "This private context is too large for the bounded on-device inference channel.";
inline constexpr std::string_view kContextWindowExceeded =
    "This conversation is too long for the local model\xE2\x80\x99s context window. Your message is safe on this device. "
    "Start a fresh private thread, or allow a larger context window in Models; nothing was sent to the cloud.";
inline constexpr std::string_view kBoundedImageOnly = "Tolva can only inspect a bounded local image file.";
inline constexpr std::string_view kImageTooLarge = "That selected image is too large for the bounded private vision channel.";
// "Download <model> from Models before enabling private local replies."
std::string modelNotInstalled(std::string_view displayName);
}  // namespace driver_messages

// A request whose caller cancelled it, or whose connection was abandoned.
class PrivateInferenceCancelled final : public std::runtime_error {
public:
    PrivateInferenceCancelled() : std::runtime_error("The private request was cancelled.") {}
};

}  // namespace velmora::inference
