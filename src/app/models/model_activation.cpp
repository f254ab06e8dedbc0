#include "app/chat/chat_room_status.h"
#include "app/chat/turn_rules.h"
#include "app/models/models_facet.h"

#include <QJsonDocument>
#include <cmath>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/chat/chat_facet.h"
#include "app/json_variant.h"
#include "app/workspace/workspace_facet.h"
#include "platform/linux_wording.h"

namespace velmora::app {

namespace {

std::int64_t roundedHalfAway(double value) { return static_cast<std::int64_t>(std::llround(value)); }

}  // namespace

inference::LocalModelDescriptor ModelsFacet::activeLocalModelDescriptor() const {
    return services_.localModelStore->activeDescriptor();
}

inference::LocalRuntimeSettings ModelsFacet::localRuntimeSettingsValue() const {
    const auto bytes = QJsonDocument::fromVariant(model_.localRuntimeSettings()).toJson(QJsonDocument::Compact).toStdString();
    const auto json = nlohmann::ordered_json::parse(bytes, nullptr, false);
    return inference::LocalRuntimeSettings::fromJSON(json).value_or(inference::LocalRuntimeSettings{});
}

void ModelsFacet::publishRuntimeSettings(const inference::LocalRuntimeSettings& settings) {
    model_.setLocalRuntimeSettings(toVariant(settings.toJSON()).toMap());
}

void ModelsFacet::saveRuntimeSettings(const inference::LocalRuntimeSettings& settings, const std::string& id) {
    try {
        services_.localRuntimeSettingsStore->save(settings, id);
    } catch (const std::exception& error) {
        // The settings stay in force for this run; the user learns they were not kept.
        model_.setErrorMessage(toQString(std::string(error.what())));
    }
}

void ModelsFacet::refreshLocalModelStatus() {
    auto& store = *services_.localModelStore;
    const auto active = store.activeDescriptor();
    model_.setLocalModelStatus(
        AppModel::modelStatusVariant(store.status(active, services_.localGemmaService->runtimeAvailable())));
    refreshDeviceCapability();
    refreshLocalModelStorageBlock();
    const auto current = localRuntimeSettingsValue();
    const auto clamped = current.clamped(active, deviceCapability());
    if (!(clamped == current)) {
        publishRuntimeSettings(clamped);
        saveRuntimeSettings(clamped, active.id);
    }
    // The chat's texts read the published checks: after a restart they are the stored ones.
    showBenchmarks(benchmarks());
    if (auto* chat = model_.chat()) chat->reconcileVelmoraReplyPath();
    if (model_.hasOpenWorkspace()) {
        const auto state = model_.chat()->state();
        model_.setProviderLabel(toQString(chat::defaultProviderLabel(state)));
        model_.setAssistantWarning(toQString(chat::assistantWarnings(state, workspace_.soloThreadId.has_value())));
    }
    refreshLocalStorageReport();
}

void ModelsFacet::activateLocalModel(const inference::LocalModelDescriptor& descriptor) {
    if (!descriptor.runtimeSupport.isRunnable() || !services_.localModelStore->installedModelURL(descriptor)) return;
    try {
        services_.defaults->set(inference::LocalModelStore::activeModelIDKey(), descriptor.id);
    } catch (const std::exception& error) {
        model_.setErrorMessage(toQString(std::string(error.what())));
        return;
    }
    loadRuntimeSettings(descriptor);
    model_.setLocalRecoveryState(QVariant());
    model_.setErrorMessage(QString());
    refreshLocalModelStatus();
    abandonConnection();
}

void ModelsFacet::loadRuntimeSettings(const inference::LocalModelDescriptor& descriptor) {
    const auto device = deviceCapability();
    const auto stored = services_.localRuntimeSettingsStore->load(descriptor.id);
    if (!stored) {
        const auto settings = recommendedSettings(descriptor).clamped(descriptor, device);
        publishRuntimeSettings(settings);
        saveRuntimeSettings(settings, descriptor.id);
        return;
    }
    const auto clamped = stored->clamped(descriptor, device);
    publishRuntimeSettings(clamped);
    if (!(clamped == *stored)) saveRuntimeSettings(clamped, descriptor.id);
}

// Stored settings are clamped before they are kept, so a model never starts with values
// outside its limits.
inference::LocalRuntimeSettings ModelsFacet::savedRuntimeSettings(const inference::LocalModelDescriptor& descriptor) {
    const auto device = deviceCapability();
    if (const auto stored = services_.localRuntimeSettingsStore->load(descriptor.id)) {
        return stored->clamped(descriptor, device);
    }
    const auto settings =
        inference::presetSettings(inference::defaultPreset(descriptor), descriptor, device).clamped(descriptor, device);
    saveRuntimeSettings(settings, descriptor.id);
    return settings;
}

inference::LocalRuntimeSettings ModelsFacet::recommendedSettings(const inference::LocalModelDescriptor& descriptor) const {
    const auto device = deviceCapability();
    auto preset = inference::defaultPreset(descriptor);
    const auto records = benchmarks();
    if (const auto found = records.find(descriptor.id); found != records.end()) {
        preset = found->second.recommendedPreset(descriptor, device, preset);
    }
    return inference::presetSettings(preset, descriptor, device);
}

inference::LocalRuntimePreset ModelsFacet::recommendedRuntimePreset() const {
    const auto active = activeLocalModelDescriptor();
    const auto baseline = inference::defaultPreset(active);
    const auto record = activeModelBenchmark();
    return record ? record->recommendedPreset(active, deviceCapability(), baseline) : baseline;
}

// Publishes and keeps settings for the active model; the connection is dropped so the next
// request uses them, unless a reply is running (it keeps its own).
void ModelsFacet::putSettingsInForce(const inference::LocalRuntimeSettings& settings) {
    publishRuntimeSettings(settings);
    saveRuntimeSettings(settings, activeLocalModelDescriptor().id);
    model_.setLocalRecoveryState(QVariant());
    model_.setErrorMessage(QString());
    if (!model_.isSendingMessage()) abandonConnection();
}

void ModelsFacet::updateLocalRuntimeSettings(const std::function<void(inference::LocalRuntimeSettings&)>& edit) {
    const auto current = localRuntimeSettingsValue();
    auto candidate = current;
    edit(candidate);
    const auto clamped = candidate.clamped(activeLocalModelDescriptor(), deviceCapability());
    if (clamped == current) return;
    putSettingsInForce(clamped);
}

void ModelsFacet::applyRuntimePreset(inference::LocalRuntimePreset preset) {
    const auto active = activeLocalModelDescriptor();
    const auto device = deviceCapability();
    putSettingsInForce(inference::presetSettings(preset, active, device).clamped(active, device));
}

void ModelsFacet::applyPreset(const QString& preset) {
    if (const auto p = inference::presetFromRawValue(preset.toStdString())) applyRuntimePreset(*p);
}

void ModelsFacet::setBackendPreference(const QString& preference) {
    if (const auto p = inference::backendPreferenceFromRawValue(preference.toStdString())) {
        updateLocalRuntimeSettings([p](auto& s) { s.backendPreference = *p; });
    }
}

void ModelsFacet::setCreativity(double value) {
    // The creativity scale runs from 0 to 1; anything outside (or not a number) is held to it.
    const double c = value > 1 ? 1.0 : (value > 0 ? value : 0.0);
    updateLocalRuntimeSettings([c](auto& s) {
        s.temperature = 0.55 + 0.45 * c;
        s.topP = 0.82 + 0.16 * c;
        s.topK = roundedHalfAway(24 + 72 * c);
    });
}

void ModelsFacet::setRuntimeValue(const QString& field, double value) {
    using S = inference::LocalRuntimeSettings;
    static const std::map<QString, std::int64_t S::*> whole{{"contextWindowTokens", &S::contextWindowTokens},
                                                            {"maxOutputTokens", &S::maxOutputTokens},
                                                            {"topK", &S::topK},
                                                            {"cpuPrefillChunkSize", &S::cpuPrefillChunkSize}};
    static const std::map<QString, double S::*> decimal{{"temperature", &S::temperature}, {"topP", &S::topP}};
    if (!std::isfinite(value)) return;
    if (const auto found = whole.find(field); found != whole.end()) {
        const auto member = found->second;
        updateLocalRuntimeSettings([member, value](auto& s) { s.*member = roundedHalfAway(value); });
    } else if (const auto d = decimal.find(field); d != decimal.end()) {
        const auto member = d->second;
        updateLocalRuntimeSettings([member, value](auto& s) { s.*member = value; });
    }
}

QString ModelsFacet::activeLocalModelID() const { return toQString(activeLocalModelDescriptor().id); }

QString ModelsFacet::recommendedRuntimePresetName() const {
    return toQString(std::string(inference::rawValue(recommendedRuntimePreset())));
}

QVariantMap ModelsFacet::runtimeLimits() const {
    const auto l = inference::LocalRuntimeSettings::limits(activeLocalModelDescriptor(), deviceCapability());
    QStringList backends;
    for (auto b : l.backendPreferences) backends.push_back(toQString(std::string(inference::rawValue(b))));
    const auto range = [](auto r) { return QVariantList{QVariant::fromValue(r.lowerBound), QVariant::fromValue(r.upperBound)}; };
    return {{"backendPreferences", backends},
            {"contextWindowRange", range(l.contextWindowRange)},
            {"maxOutputRange", range(l.maxOutputRange)},
            {"temperatureRange", range(l.temperatureRange)},
            {"topKRange", range(l.topKRange)},
            {"topPRange", range(l.topPRange)},
            {"cpuPrefillChunkRange", range(l.cpuPrefillChunkRange)}};
}

QString ModelsFacet::localRuntimeSettingsSummary() const {
    const auto settings = localRuntimeSettingsValue();
    const auto preset = inference::matchingPreset(settings, activeLocalModelDescriptor(), deviceCapability());
    const std::string prefix =
        preset ? std::string(inference::title(*preset)) + " \xE2\x80\xA2 " : "Custom \xE2\x80\xA2 ";
    return toQString(prefix + settings.summary());
}

QString ModelsFacet::runtimeGuardrailSummary() const {
    const auto active = activeLocalModelDescriptor();
    const auto l = inference::LocalRuntimeSettings::limits(active, deviceCapability());
    return toQString(platform::linuxWording("{} is capped on this Mac at {} context and {} reply tokens.",
                                            {active.displayName, std::to_string(l.contextWindowRange.upperBound),
                                             std::to_string(l.maxOutputRange.upperBound)}));
}

QString ModelsFacet::runtimeGuardrailDetail() const {
    const auto l = inference::LocalRuntimeSettings::limits(activeLocalModelDescriptor(), deviceCapability());
    std::string modes;
    for (auto b : l.backendPreferences) {
        if (!modes.empty()) modes += " or ";
        modes += inference::title(b);
    }
    return toQString(platform::linuxWording(
        "These limits follow the active model's real LiteRT input cap. A 4k model cannot be stretched into 16k until a "
        "larger-context model/runtime artifact is installed. Allowed performance modes: {}.",
        {modes}));
}

QString ModelsFacet::runtimeTuningAdvice() const {
    if (const auto record = activeModelBenchmark(); record && record->successCount < record->failureCount) {
        return toQString(platform::linuxWording(
            "This Mac has seen more failed than successful starts for {}. Use {}, then lower context before changing "
            "models.",
            {activeLocalModelDescriptor().compactDisplayName(),
             std::string(inference::title(recommendedRuntimePreset()))}));
    }
    return toQString(platform::linuxWording(
        "Mac defaults can carry more context. Use Depth for richer continuity, Balanced if replies feel slow, and Safe "
        "only after a failed local start."));
}

}  // namespace velmora::app
