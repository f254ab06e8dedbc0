#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "worldmodel/consolidation_records.h"
#include "worldmodel/internet_date.h"
#include "worldmodel/raw_values.h"

namespace velmora::worldmodel {

enum class LifeEpisodeStatus { active, ended, uncertain };

template <>
struct RawValues<LifeEpisodeStatus> {
    static constexpr std::array<std::string_view, 3> names{"active", "ended", "uncertain"};
};

// A period of the user's life.
struct LifeEpisode {
    std::string id;
    std::string title;
    std::string summary;
    Date startDate{};
    std::optional<Date> endDate;
    std::vector<std::string> entityIDs;
    std::vector<std::string> evidenceIDs;
    std::vector<std::string> beliefIDs;
    double confidence = 0;  // 0...1
    bool userConfirmed = false;
    LifeEpisodeStatus status = LifeEpisodeStatus::uncertain;
    std::optional<PersonalWorldDerivation> derivation;

    friend bool operator==(const LifeEpisode&, const LifeEpisode&) = default;
};

void to_json(nlohmann::ordered_json& out, const LifeEpisode& value);
void from_json(const nlohmann::ordered_json& in, LifeEpisode& value);

}  // namespace velmora::worldmodel
