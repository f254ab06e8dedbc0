#pragma once
#include <stdexcept>
#include <string>

namespace velmora::models {

// The caller stopped the work; nothing it started is left behind.
class ModelWorkCancelled final : public std::runtime_error {
public:
    ModelWorkCancelled() : std::runtime_error("The operation was cancelled.") {}
};

// A failure shown to the user as a sentence for its kind, with a code telling the kind and the
// library's own text kept for the log.
class ModelDetailedError : public std::runtime_error {
public:
    ModelDetailedError(const std::string& sentence, int code, std::string libraryText)
        : std::runtime_error(sentence), code_(code), detail_(std::move(libraryText)) {}
    const std::string& detail() const noexcept { return detail_; }

protected:
    int code_;

private:
    std::string detail_;
};

// The request never got an HTTP answer (no connection, certificate refused, time-out, dropped).
class ModelHubTransportError final : public ModelDetailedError {
public:
    ModelHubTransportError(int curlCode, const std::string& libraryText);
    int curlCode() const noexcept { return code_; }
};

// A download's file could not be written or moved into place, said in the words of its cause
// (a full disk, a name too long).
class ModelFileError final : public ModelDetailedError {
public:
    ModelFileError(int errorNumber, const std::string& libraryText);
    int errorNumber() const noexcept { return code_; }
};

}  // namespace velmora::models
