#include "app/models/models_facet.h"

#include <algorithm>
#include <cmath>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/json_variant.h"
#include "records/number_text.h"

namespace velmora::app {

namespace {

using Kind = inference::LocalModelRuntimeSupport::Kind;

template <class Keep>
std::vector<inference::LocalModelDescriptor> filtered(const std::vector<inference::LocalModelDescriptor>& all, Keep keep) {
    std::vector<inference::LocalModelDescriptor> kept;
    std::copy_if(all.begin(), all.end(), std::back_inserter(kept), keep);
    return kept;
}

QVariantList listVariant(const std::vector<inference::LocalModelDescriptor>& descriptors) {
    QVariantList list;
    for (const auto& d : descriptors) list.push_back(ModelsFacet::descriptorVariant(d));
    return list;
}

}  // namespace

std::vector<inference::LocalModelDescriptor> ModelsFacet::officialIOSLocalModels() const {
    return filtered(combinedCatalog(), [](const auto& d) { return d.runtimeSupport.kind() == Kind::supportedOnIOS; });
}

std::vector<inference::LocalModelDescriptor> ModelsFacet::selectableLocalModels() const {
    return filtered(combinedCatalog(), [](const auto& d) { return d.runtimeSupport.isRunnable(); });
}

std::vector<inference::LocalModelDescriptor> ModelsFacet::unavailableLocalModels() const {
    return filtered(combinedCatalog(), [](const auto& d) { return !d.runtimeSupport.isRunnable(); });
}

std::vector<inference::LocalModelDescriptor> ModelsFacet::localChatDownloadModels() const {
    const auto selectable = selectableLocalModels();
    const auto& recommended = inference::LocalModelDescriptor::recommended();
    auto ordered = filtered(selectable, [&](const auto& d) { return d == recommended; });
    for (const auto& d : selectable) {
        if (!(d == recommended)) ordered.push_back(d);
    }
    return ordered;
}

std::vector<inference::LocalModelDescriptor> ModelsFacet::installedSelectableLocalModels() const {
    const auto& store = *services_.localModelStore;
    const bool runtime = services_.localGemmaService->runtimeAvailable();
    return filtered(selectableLocalModels(), [&](const auto& d) { return store.status(d, runtime).isInstalled(); });
}

inference::ModelFit ModelsFacet::fit(const inference::LocalModelDescriptor& descriptor) const {
    return inference::fit(descriptor, deviceCapability());
}

QString ModelsFacet::fitBadge(const QString& id) const {
    const auto d = descriptor(id.toStdString());
    return d ? toQString(std::string(inference::fitBadgeText(fit(*d)))) : QString();
}

int ModelsFacet::recommendationScore(const inference::LocalModelDescriptor& d) const {
    int score = d.runtimeSupport.kind() == Kind::supportedOnIOS ? 120 : 70;
    if (d.downloadAccess == inference::LocalModelDownloadAccess::gatedHuggingFace) {
        score -= 80;
    } else if (d.supportsDirectDownload()) {
        score += 35;
    }
    switch (fit(d)) {
        case inference::ModelFit::good: score += 40; break;
        case inference::ModelFit::caution: score += 20; break;
        case inference::ModelFit::poor: break;
    }
    if (d == inference::LocalModelDescriptor::recommended()) score += 30;
    if (d == inference::LocalModelDescriptor::qwen3_0_6B()) score += 18;
    if (d == inference::LocalModelDescriptor::gemma31B()) score += 14;
    score += static_cast<int>(std::max<std::int64_t>(12 - d.minimumMemoryGB, 0));
    score += static_cast<int>(std::floor(4 * (4.5 - std::min(4.5, d.estimatedStorageGB))));
    return score;
}

std::optional<inference::LocalModelDescriptor> ModelsFacet::recommendedFallbackLocalModel() const {
    const auto active = activeLocalModelDescriptor();
    auto candidates = filtered(installedSelectableLocalModels(), [&](const auto& d) { return !(d == active); });
    std::stable_sort(candidates.begin(), candidates.end(),
                     [this](const auto& a, const auto& b) { return recommendationScore(a) > recommendationScore(b); });
    if (candidates.empty()) return std::nullopt;
    return candidates.front();
}

QString ModelsFacet::recommendedFallbackButtonTitle() const {
    const auto fallback = recommendedFallbackLocalModel();
    return fallback ? toQString("Switch to " + fallback->compactDisplayName()) : QStringLiteral("Switch model");
}

QString ModelsFacet::deviceCapabilityLabel() const {
    const auto device = deviceCapability();
    return toQString(records::text::fixed(device.memoryGB, 1) + " GB RAM \u2022 " +
                     records::text::fixed(device.availableStorageGB, 1) + " GB free");
}

int ModelsFacet::approvedOfficialModelCount() const {
    if (!model_.hasHuggingFaceAccessToken()) return 0;
    int count = 0;
    for (const auto& d : officialIOSLocalModels()) {
        if (d.downloadAccess != inference::LocalModelDownloadAccess::gatedHuggingFace) continue;
        const auto found = access_.find(d.id);
        if (found != access_.end() && found->second.first == ModelAccessState::approved) ++count;
    }
    return count;
}

QVariantList ModelsFacet::officialIOSLocalModelsList() const { return listVariant(officialIOSLocalModels()); }
QVariantList ModelsFacet::selectableLocalModelsList() const { return listVariant(selectableLocalModels()); }
QVariantList ModelsFacet::unavailableLocalModelsList() const { return listVariant(unavailableLocalModels()); }
QVariantList ModelsFacet::localChatDownloadModelsList() const { return listVariant(localChatDownloadModels()); }
QVariantList ModelsFacet::installedSelectableLocalModelsList() const {
    return listVariant(installedSelectableLocalModels());
}
QVariant ModelsFacet::recommendedFallbackLocalModelValue() const {
    const auto fallback = recommendedFallbackLocalModel();
    return fallback ? QVariant(descriptorVariant(*fallback)) : QVariant();
}
QVariantList ModelsFacet::managedModelDownloadsList() const { return listVariant(managedModelDownloads()); }

}  // namespace velmora::app
