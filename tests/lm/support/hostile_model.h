#pragma once
#include <cstddef>
#include <filesystem>

namespace velmora::lm::test {

struct HostileShape {
    std::size_t layers = 1;
    std::size_t heads = 1;
    std::size_t kvHeads = 1;
};

// A llama file of width 2 whose every matrix reads the same block of f16 zeros: a few kilobytes that
// declare the shape's heads and layers (a few megabytes for absurd head counts), with the chat model's
// vocabulary so an engine can run it.
std::filesystem::path writeHostileModel(const std::filesystem::path& folder, const HostileShape& shape);

}  // namespace velmora::lm::test
