#pragma once
#include <stdexcept>
#include <string>

namespace velmora::models {

// The caller stopped the work; nothing it started is left behind.
class ModelWorkCancelled final : public std::runtime_error {
public:
    ModelWorkCancelled() : std::runtime_error("The operation was cancelled.") {}
};

// The request never got an HTTP answer (no connection, certificate refused, time-out, dropped).
// what() is the sentence for its kind; the library's own text is kept for the log.
class ModelHubTransportError final : public std::runtime_error {
public:
    ModelHubTransportError(int curlCode, const std::string& libraryText);
    int curlCode() const noexcept { return curlCode_; }
    const std::string& detail() const noexcept { return detail_; }

private:
    int curlCode_;
    std::string detail_;
};

// A download's file could not be written or moved into place. what() says so in the words of
// its cause (a full disk, a name too long); the file system's own text is kept for the log.
class ModelFileError final : public std::runtime_error {
public:
    ModelFileError(int errorNumber, const std::string& libraryText);
    int errorNumber() const noexcept { return errorNumber_; }
    const std::string& detail() const noexcept { return detail_; }

private:
    int errorNumber_;
    std::string detail_;
};

}  // namespace velmora::models
