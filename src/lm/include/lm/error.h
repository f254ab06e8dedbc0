#pragma once
#include <stdexcept>
#include <string>

namespace velmora::lm {

// Which part of the runtime failed; the inference service maps each family onto its own code.
enum class ErrorFamily { engine, conversation, configuration, tool, message };

// What went wrong, independent of where.
enum class ErrorKind {
    invalidArgument,     // a bad setting, flag or message
    notFound,            // a file or tensor that is not there
    unsupported,         // a model family, tensor type, backend or content the runtime does not run
    malformed,           // a file that breaks its format (truncated, out of bounds, wrong types)
    outOfRange,          // a token id beyond the vocabulary, a text too long to tokenize
    contextWindowExceeded,  // the prompt, or the conversation with it, does not fit the context window
    resourceExhausted,   // memory could not be had
    cancelled,           // the caller cancelled
    internal,            // everything else
};

class LmError final : public std::runtime_error {
public:
    LmError(ErrorFamily family, ErrorKind kind, const std::string& message)
        : std::runtime_error(message), family_(family), kind_(kind) {}
    ErrorFamily family() const noexcept { return family_; }
    ErrorKind kind() const noexcept { return kind_; }

private:
    ErrorFamily family_;
    ErrorKind kind_;
};

}  // namespace velmora::lm
