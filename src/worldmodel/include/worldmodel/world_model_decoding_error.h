#pragma once
#include <stdexcept>
#include <string>

namespace velmora::worldmodel {

// A stored or proposed world-model record that cannot be read. what() is the fixed
// user-facing sentence; path() names the offending key (for logs: never the content).
class WorldModelDecodingError final : public std::runtime_error {
public:
    explicit WorldModelDecodingError(std::string path);
    const std::string& path() const noexcept { return path_; }

private:
    std::string path_;
};

}  // namespace velmora::worldmodel
