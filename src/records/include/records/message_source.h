#pragma once
#include <string>

#include "records/enum_coding.h"

namespace velmora::records {

// Where a link under a reply leads.
enum class MessageSourceDestination { profile, models, none };

template <>
struct EnumTable<MessageSourceDestination> {
    static constexpr std::array<std::pair<MessageSourceDestination, std::string_view>, 3> cases{{
        {MessageSourceDestination::profile, "profile"},
        {MessageSourceDestination::models, "models"},
        {MessageSourceDestination::none, "none"}}};
};

// Exact match of "profile" and "models"; every other string is none. A non-string fails.
MessageSourceDestination readMessageSourceDestination(const Json& value, std::string_view path);

// A link shown under a reply.
struct MessageSourceLink {
    std::string id;
    std::string title;
    std::string preview;
    MessageSourceDestination destination = MessageSourceDestination::none;

    bool operator==(const MessageSourceLink&) const = default;
    static MessageSourceLink fromJSON(const Json& json, std::string_view path = {});
    Json toJSON() const;
};

}  // namespace velmora::records
