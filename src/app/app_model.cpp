#include "app/app_model.h"

#include <filesystem>

#include "app/account/account_facet.h"
#include "app/chat/chat_facet.h"
#include "app/images/images_facet.h"
#include "app/lifecontext/life_context_facet.h"
#include "app/messages/messages_facet.h"
#include "app/app_services.h"
#include "app/json_variant.h"
#include "app/models/models_facet.h"
#include "app/people/people_facet.h"
#include "app/vault/vault_facet.h"
#include "app/worldmodel/world_model_facet.h"
#include "app/wallet/wallet_facet.h"
#include "app/workspace/workspace_facet.h"
#include "platform/app_identity.h"

namespace velmora::app {

namespace {

QString statusKind(inference::LocalModelStatus::Kind kind) {
    switch (kind) {
        case inference::LocalModelStatus::Kind::notInstalled: return QStringLiteral("notInstalled");
        case inference::LocalModelStatus::Kind::unsupported: return QStringLiteral("unsupported");
        case inference::LocalModelStatus::Kind::installedButRuntimeUnavailable:
            return QStringLiteral("installedButRuntimeUnavailable");
        case inference::LocalModelStatus::Kind::ready: return QStringLiteral("ready");
    }
    return {};
}

}  // namespace

std::string AppModel::automaticWorkKey() { return platform::bundleScoped(".automatic-work.v1"); }
std::string AppModel::localImageBackendURLKey() { return platform::bundleScoped(".local-image-backend-url"); }

QVariantMap AppModel::modelStatusVariant(const inference::LocalModelStatus& status) {
    return {{QStringLiteral("kind"), statusKind(status.kind())},
            {QStringLiteral("modelID"), QString::fromStdString(status.descriptor().id)},
            {QStringLiteral("displayName"), QString::fromStdString(status.descriptor().displayName)},
            {QStringLiteral("title"), QString::fromStdString(status.title())},
            {QStringLiteral("detail"), QString::fromStdString(status.detail())},
            // The model file's own name, where the status knows the file.
            {QStringLiteral("fileName"),
             status.fileURL() ? QString::fromStdString(status.fileURL()->filename().string()) : QString()}};
}

AppModel::AppModel(std::shared_ptr<AppServices> services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    auto& s = *services_;
    selectedConversationSource_ = QStringLiteral("PRIVATE_TOLVA");
    providerLabel_ = QStringLiteral("Velmora Local");
    localModelStatus_ = modelStatusVariant(inference::LocalModelStatus::notInstalled(
        inference::LocalModelDescriptor::recommended()));
    localImageBackendStatus_ = QStringLiteral("unknown");
    allowsAutomaticBackgroundWork_ = s.defaults->boolean(automaticWorkKey()).value_or(false);
    localImageBackendURLString_ = QString::fromStdString(
        s.defaults->string(localImageBackendURLKey()).value_or("http://127.0.0.1:7860"));

    std::error_code ignored;
    std::filesystem::remove_all(s.generatedImagePreviewFolder, ignored);

    personalizationSettings_ = toVariant(assistant::toJson(s.personalizationSettingsStore->load())).toMap();
    assistantIdentitySettings_ = toVariant(assistant::toJson(s.assistantIdentitySettingsStore->load())).toMap();
    const inference::DeviceCapabilitySnapshot device{
        static_cast<double>(s.environment->physicalMemoryBytes()) / double(1ull << 30),
        s.environment->availableStorageGB()};
    deviceCapabilitySnapshot_ = {{QStringLiteral("memoryGB"), device.memoryGB},
                                 {QStringLiteral("availableStorageGB"), device.availableStorageGB}};
    localRuntimeSettings_ = toVariant(settleRuntimeSettings(device).toJSON()).toMap();

    QVariantMap benchmarks;
    for (const auto& [id, benchmark] : s.localModelBenchmarkStore->loadAll()) {
        benchmarks.insert(QString::fromStdString(id), toVariant(benchmark.toJSON()));
    }
    modelBenchmarks_ = benchmarks;
    const auto active = s.localModelStore->activeDescriptor();
    localModelStatus_ = modelStatusVariant(s.localModelStore->status(active, s.localGemmaService->runtimeAvailable()));

    workspace_ = new WorkspaceFacet(*this, s);
    account_ = new AccountFacet(*this, s, *workspace_);
    chat_ = new ChatFacet(*this, s, *workspace_);
    models_ = new ModelsFacet(*this, s, *workspace_);
    people_ = new PeopleFacet(*this, s, *workspace_, *chat_);
    wallet_ = new WalletFacet(*this, s, *workspace_);
    messagesCompanion_ = new MessagesFacet(*this);
    connect(messagesCompanion_, &MessagesFacet::databasePathChanged, people_, &PeopleFacet::messagesDatabaseChanged);
    images_ = new ImagesFacet(*this, s, *workspace_, *chat_, *models_);
    lifeContext_ = new LifeContextFacet(*this, s, *workspace_);
    vault_ = new VaultFacet(*this, s, *workspace_);
    worldModel_ = new WorldModelFacet(*this, s, *workspace_);
}

// The active model's settings, clamped to what it allows here and saved back when nothing
// was stored for it or clamping changed them.
inference::LocalRuntimeSettings AppModel::settleRuntimeSettings(const inference::DeviceCapabilitySnapshot& device) {
    auto& s = *services_;
    const auto active = s.localModelStore->activeDescriptor();
    const auto stored = s.localRuntimeSettingsStore->load(active.id);
    inference::LocalRuntimeSettings loaded;
    if (stored) {
        loaded = *stored;
    } else if (const auto legacy = s.localRuntimeSettingsStore->loadLegacy()) {
        loaded = *legacy;
    } else {
        loaded = inference::presetSettings(inference::defaultPreset(active), active, device);
    }
    const auto clamped = loaded.clamped(active, device);
    if (!stored || !(clamped == *stored)) {
        try {
            s.localRuntimeSettingsStore->save(clamped, active.id);
        } catch (const std::exception&) {
            // The clamped settings are used either way; the next start clamps again.
        }
    }
    return clamped;
}

AppModel::~AppModel() = default;

void AppModel::setDraft(const QString& value) {
    if (draft_ != value) {
        draft_ = value;
        Q_EMIT draftChanged();
    }
    if (draft_.trimmed().isEmpty()) setPeopleConversationName(QString());
}

}  // namespace velmora::app
