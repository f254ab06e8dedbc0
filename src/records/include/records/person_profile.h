#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/json_coding.h"

namespace velmora::records {

// Another person's public profile as the account server returns it (read only).
struct VelmoraPersonProfile {
    // Host of the public web site on which the service publishes shared profiles.
    static constexpr std::string_view kPublicWebDomain = "velmora.app";
    static constexpr std::size_t kMaximumSlugLength = 160;

    struct Picture {
        std::string url;  // not trusted until it passes safePhotoURL
        std::optional<std::int64_t> position;

        bool operator==(const Picture&) const = default;
        static Picture fromJSON(const Json& json, std::string_view path = {});
    };

    std::string id;
    std::optional<std::string> name;
    std::vector<Picture> profilePictures;

    bool operator==(const VelmoraPersonProfile&) const = default;
    static VelmoraPersonProfile fromJSON(const Json& json, std::string_view path = {});

    // The first safe picture address by position (absent counts as 0), server order on ties.
    std::optional<std::string> photoURL() const;

    // The address when it is an https URL without credentials whose host is a public name:
    // not localhost, not under .local or .internal, not an IP literal.
    static std::optional<std::string> safePhotoURL(std::string_view text);
    // The slug of a shared public-profile link ("https://<domain or sub-domain>/p/<slug>" or
    // ".../public-profile/<slug>"); absent for any other text.
    static std::optional<std::string> publicProfileSlug(std::string_view text);
};

}  // namespace velmora::records
