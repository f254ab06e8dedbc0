#include <map>

#include "builder_rules.h"
#include "date_wording.h"

namespace velmora::lifecontext::builder {

using namespace detail;

namespace {

using Pair = std::pair<const LocalPhotoContextAsset*, Date>;

std::optional<vault::LocalDataVaultDocument> monthDocument(const std::string& key, const std::vector<Pair>& pairs,
                                                           const wording::MonthWording& months) {
    const auto start = months.monthStart(key);
    if (!start) return std::nullopt;
    long long favorites = 0, screenshots = 0, live = 0, portrait = 0, panorama = 0, weekend = 0, evening = 0;
    for (const auto& [asset, date] : pairs) {
        favorites += asset->isFavorite;
        screenshots += asset->isScreenshot;
        live += asset->isLive;
        portrait += asset->isPortrait;
        panorama += asset->isPanorama;
        weekend += months.isWeekend(date);
        const int hour = months.hourOfDay(date);
        evening += hour < 5 || hour >= 18;
    }
    const long long images = static_cast<long long>(pairs.size());
    const std::string label = months.label(*start);
    return document(LocalLifeContextSource::photos, "local-photos-month-" + key, "Photo rhythm \u2022 " + label,
                    count(images) + " images",
                    count(favorites) + " favorites \u2022 " + count(screenshots) + " screenshots \u2022 " +
                        count(weekend) + " on weekends",
                    {"Month: " + label, "Images captured or saved: " + count(images), "Favorites: " + count(favorites),
                     "Screenshots: " + count(screenshots), "Live photos: " + count(live),
                     "Portrait photos: " + count(portrait), "Panoramas: " + count(panorama),
                     "Weekend images: " + count(weekend), "Evening or overnight images: " + count(evening)},
                    {"local", "photos", "camera roll", "rhythm", label}, start);
}

}  // namespace

vault::LocalDataVaultSourceBackup photosSource(const std::vector<LocalPhotoContextAsset>& assets, Date syncedAt) {
    const wording::MonthWording months;
    std::map<std::string, std::vector<Pair>, std::greater<>> groups;
    long long favorites = 0, screenshots = 0;
    for (const auto& asset : assets) {
        favorites += asset.isFavorite;
        screenshots += asset.isScreenshot;
        if (asset.creationDate) groups[months.key(*asset.creationDate)].emplace_back(&asset, *asset.creationDate);
    }
    std::vector<vault::LocalDataVaultDocument> documents;
    int taken = 0;
    for (const auto& [key, pairs] : groups) {
        if (taken++ == 18) break;
        if (auto doc = monthDocument(key, pairs, months)) documents.push_back(std::move(*doc));
    }
    const long long images = static_cast<long long>(assets.size()), monthCount = static_cast<long long>(groups.size());
    const std::string summary =
        images > 0 ? count(images) + " recent image records across " + count(monthCount) + " month" + plural(monthCount) +
                         ", including " + count(favorites) + " favorites and " + count(screenshots) +
                         " screenshots. Only aggregate rhythm is retained locally."
                   : "Photos are connected locally; no image metadata was available.";
    return source(LocalLifeContextSource::photos,
                  "Month-level rhythm and broad media flags only. Your library is never modified; no image pixels, "
                  "faces, locations, albums, filenames, or cloud links are retained.",
                  images, summary, std::move(documents), syncedAt);
}

}  // namespace velmora::lifecontext::builder
