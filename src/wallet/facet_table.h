#pragma once
#include <map>
#include <string>
#include <vector>

namespace velmora::wallet {

struct FacetDefinition {
    std::string label;
    std::string reason;
    std::vector<std::string> terms;  // lower case, in order; empty for the calendar facet
};

inline constexpr const char* kCalendarActiveFacet = "timing:calendar_active";

// The one vocabulary of offer targeting, built once on first use.
const std::map<std::string, FacetDefinition, std::less<>>& facetDefinitions();

}  // namespace velmora::wallet
