#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace velmora::inference {

// An error as the service reports it: a domain, a numeric code and a description.
// It crosses the channel as the error of a reply and is thrown inside the service.
class PrivateInferenceError final : public std::runtime_error {
public:
    PrivateInferenceError(std::string domain, std::int64_t code, const std::string& description)
        : std::runtime_error(description), domain_(std::move(domain)), code_(code) {}
    const std::string& domain() const noexcept { return domain_; }
    std::int64_t code() const noexcept { return code_; }
    std::string description() const { return what(); }

private:
    std::string domain_;
    std::int64_t code_;
};

}  // namespace velmora::inference
