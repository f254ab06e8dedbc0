#pragma once
#include <string>
#include <vector>

namespace velmora::records::text {

// The items as one English list, joined by ICU's list formatter: "a", "a and b", "a, b, and c".
std::string listed(const std::vector<std::string>& items);

}  // namespace velmora::records::text
