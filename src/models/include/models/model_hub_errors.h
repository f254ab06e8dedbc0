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
class ModelHubTransportError final : public std::runtime_error {
public:
    ModelHubTransportError(int curlCode, const std::string& message)
        : std::runtime_error(message), curlCode_(curlCode) {}
    int curlCode() const noexcept { return curlCode_; }

private:
    int curlCode_;
};

}  // namespace velmora::models
