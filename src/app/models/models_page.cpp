#include "app/models/models_facet.h"

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/json_variant.h"
#include "app/worker.h"
#include "models/model_download_service.h"

namespace velmora::app {

QString ModelsFacet::fitName(inference::ModelFit fit) {
    switch (fit) {
        case inference::ModelFit::good: return QStringLiteral("good");
        case inference::ModelFit::caution: return QStringLiteral("caution");
        case inference::ModelFit::poor: return QStringLiteral("poor");
    }
    return {};
}

bool ModelsFacet::isLocalModelReady() const {
    return model_.localModelStatus().value("kind").toString() == QLatin1String("ready");
}

QVariantMap ModelsFacet::modelRow(const inference::LocalModelDescriptor& descriptor) const {
    QVariantMap row = descriptorVariant(descriptor);
    const bool installed =
        services_.localModelStore->status(descriptor, services_.localGemmaService->runtimeAvailable()).isInstalled();
    row.insert("supportsDirectDownload", descriptor.supportsDirectDownload());
    row.insert("installed", installed);
    row.insert("active", installed && descriptor == activeLocalModelDescriptor());
    row.insert("fit", fitName(fit(descriptor)));
    const auto access = access_.find(descriptor.id);
    row.insert("access", modelAccessStateValue(accessState(descriptor),
                                               access == access_.end() ? QString() : access->second.second));
    row.insert("transfer", transferVariant(transferState(descriptor)));
    return row;
}

QVariantMap ModelsFacet::activeModelRow() const { return modelRow(activeLocalModelDescriptor()); }

QVariantMap ModelsFacet::recommendedModelRow() const { return modelRow(inference::LocalModelDescriptor::recommended()); }

namespace {

template <class Row>
QVariantList rowsOf(const std::vector<inference::LocalModelDescriptor>& descriptors, Row row) {
    QVariantList rows;
    for (const auto& d : descriptors) rows.push_back(row(d));
    return rows;
}

}  // namespace

QVariantList ModelsFacet::chatModelRows() const {
    return rowsOf(localChatDownloadModels(), [this](const auto& d) { return modelRow(d); });
}

QVariantList ModelsFacet::downloadRows() const {
    return rowsOf(managedModelDownloads(), [this](const auto& d) { return modelRow(d); });
}

QVariantList ModelsFacet::labModelRows() const {
    return rowsOf(unavailableLocalModels(), [this](const auto& d) { return modelRow(d); });
}

QVariantList ModelsFacet::discoveryRows() const {
    QVariantList rows;
    for (const auto& r : recommendations_) {
        QVariantMap row{{"id", toQString(r.id())},
                        {"displayName", toQString(r.displayName)},
                        {"fileName", toQString(r.fileName)},
                        {"minimumMemoryGB", static_cast<qlonglong>(r.minimumMemoryGB)},
                        {"fit", fitName(r.fit)},
                        {"reason", toQString(r.reason)},
                        {"modifiedLabel", toQString(r.modifiedLabel())},
                        {"model", modelRow(r.localModelDescriptor())}};
        if (r.estimatedStorageGB) row.insert("estimatedStorageGB", *r.estimatedStorageGB);
        rows.push_back(row);
    }
    return rows;
}

QString ModelsFacet::matchingRuntimePreset() const {
    const auto preset =
        inference::matchingPreset(localRuntimeSettingsValue(), activeLocalModelDescriptor(), deviceCapability());
    return preset ? toQString(std::string(inference::rawValue(*preset))) : QString("");
}

QString ModelsFacet::huggingFaceTokensURL() const {
    return toQString(services_.modelDownloadService->hubBaseURL() + "/settings/tokens");
}

QString ModelsFacet::officialGemmaSourceURL() const {
    return toQString(models::ModelHubSettings::rebasedOnHub(inference::LocalModelDescriptor::gemma3nE2B().sourceURL,
                                                            services_.modelDownloadService->hubBaseURL()));
}

void ModelsFacet::openWebPage(const QString& url) {
    const std::string address =
        models::ModelHubSettings::rebasedOnHub(url.toStdString(), services_.modelDownloadService->hubBaseURL());
    // Addresses can come from stored custom models: only web pages over HTTPS are opened.
    if (!address.starts_with("https://") || !openUrl_) return;
    openUrl_(address);
}

void ModelsFacet::openModelPage(const QString& id) {
    if (const auto d = descriptor(id.toStdString())) openWebPage(toQString(d->sourceURL));
}

QCoro::Task<> ModelsFacet::openPrivateChat() {
    model_.chat()->openLocalThread(QStringLiteral("PRIVATE_TOLVA"));
    QPointer<ModelsFacet> self(this);
    // Named first: GCC 12 destroys a capturing lambda twice when it is a temporary of a co_await.
    auto transport = services_.localGemmaService->runtimeDriver();
    auto abandon = [transport] { transport->abandonConnection(); };
    co_await runOnWorker(std::move(abandon));
    if (!self) co_return;
    model_.setSelectedTab(AppModel::SignedInTab::chat);
}

QString ModelsFacet::normalizedToken(const QString& text) {
    return toQString(normalizedHuggingFaceToken(text.toStdString()));
}

}  // namespace velmora::app
