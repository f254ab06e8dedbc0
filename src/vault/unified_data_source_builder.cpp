#include "vault/unified_data_source_builder.h"

#include <algorithm>
#include <memory>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace velmora::vault {
namespace {

using Location = UnifiedDataSourceLocation;

icu::UnicodeString unicode(const std::string& text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::UnicodeString trimmedUnicode(const std::string& text) {
    icu::UnicodeString value = unicode(text);
    int32_t start = 0;
    int32_t end = value.length();
    while (start < end && u_isUWhiteSpace(value.char32At(start))) start += U16_LENGTH(value.char32At(start));
    while (end > start) {
        UChar32 last = value.char32At(end - 1);
        if (!u_isUWhiteSpace(last)) break;
        end -= U16_LENGTH(last);
    }
    return icu::UnicodeString(value, start, end - start);
}

std::optional<ConnectionProvider> providerNamed(const icu::UnicodeString& label) {
    for (ConnectionProvider provider : kAllConnectionProviders) {
        std::string name(vault::label(provider));
        if (unicode(name).caseCompare(label, U_FOLD_CASE_DEFAULT) == 0) return provider;
    }
    return std::nullopt;
}

struct Classified {
    std::string id;
    std::set<Location> locations;
};

Classified classify(const LocalDataVaultSourceBackup& source) {
    using K = LocalDataVaultSourceKind;
    switch (source.kind) {
        case K::profile:
        case K::traits:
        case K::memories:
        case K::threads:
            return {"velmora:" + std::string(rawValue(source.kind)), {Location::velmoraCloud, Location::onThisDevice}};
        case K::connectedApp: {
            std::string name = source.provider ? std::string(label(*source.provider)) : source.title;
            std::string slug = UnifiedDataSourceBuilder::slug(name);
            if (source.provider == ConnectionProvider::tazelCalls) {
                return {"provider:" + slug, {Location::velmoraCloud, Location::onThisDevice}};
            }
            bool local = source.id.starts_with(kLocalSourcePrefix) ||
                         std::any_of(source.documents.begin(), source.documents.end(),
                                     [](const auto& d) { return d.isLocalOnly(); });
            if (local) return {"local:connected:" + slug, {Location::onThisDevice}};
            return {"provider:" + slug, {Location::velmoraCloud, Location::onThisDevice}};
        }
        default:
            return {"local:" + std::string(rawValue(source.kind)), {Location::onThisDevice}};
    }
}

}  // namespace

std::string UnifiedDataSourceBuilder::slug(const std::string& text) {
    icu::UnicodeString value = trimmedUnicode(text);
    value.toLower(icu::Locale::getRoot());
    icu::UnicodeString out;
    for (int32_t i = 0; i < value.length();) {
        UChar32 c = value.char32At(i);
        if (u_isUWhiteSpace(c)) out.append(static_cast<UChar>(u'-')); else out.append(c);
        i += U16_LENGTH(c);
    }
    return utf8(out);
}

std::vector<UnifiedDataSourceSummary> UnifiedDataSourceBuilder::build(
    const std::vector<std::string>& velmoraConnectedSourceLabels,
    const std::vector<LocalDataVaultSourceBackup>& vaultSources) {
    std::vector<UnifiedDataSourceSummary> rows;
    auto find = [&rows](const std::string& id) {
        return std::find_if(rows.begin(), rows.end(), [&id](const auto& row) { return row.id == id; });
    };
    for (const auto& rawLabel : velmoraConnectedSourceLabels) {
        icu::UnicodeString label = trimmedUnicode(rawLabel);
        if (label.isEmpty()) continue;
        auto provider = providerNamed(label);
        std::string title = provider ? std::string(vault::label(*provider)) : utf8(label);
        UnifiedDataSourceSummary row{"provider:" + slug(title), title, provider, {Location::velmoraCloud},
                                     "Linked through Velmora.", 0};
        if (auto existing = find(row.id); existing != rows.end()) *existing = std::move(row);
        else rows.push_back(std::move(row));
    }
    for (const auto& source : vaultSources) {
        Classified classified = classify(source);
        auto existing = find(classified.id);
        if (existing == rows.end()) {
            rows.push_back({classified.id, source.title, source.provider, classified.locations, source.summary,
                            std::max(0, source.documentCount)});
            continue;
        }
        if (!existing->provider) existing->provider = source.provider;
        existing->locations.insert(classified.locations.begin(), classified.locations.end());
        existing->detail = source.summary;
        existing->documentCount = std::max(existing->documentCount, source.documentCount);
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getDefault(), status));
    if (U_SUCCESS(status)) collator->setStrength(icu::Collator::SECONDARY);
    auto onDevice = [](const auto& row) { return row.locations.contains(Location::onThisDevice); };
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        if (onDevice(a) != onDevice(b)) return onDevice(a);
        if (!collator) return a.title < b.title;
        UErrorCode compareStatus = U_ZERO_ERROR;
        return collator->compare(unicode(a.title), unicode(b.title), compareStatus) == UCOL_LESS;
    });
    return rows;
}

}  // namespace velmora::vault
