#include "app/models/models_facet.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/failure_log.h"
#include "app/json_variant.h"
#include "app/worker.h"
#include "platform/linux_wording.h"

namespace velmora::app {

namespace {

QVariantMap recommendationVariant(const models::HardwareModelRecommendation& r) {
    QVariantMap map{{"id", toQString(r.id())},
                    {"repoID", toQString(r.repoID)},
                    {"fileName", toQString(r.fileName)},
                    {"displayName", toQString(r.displayName)},
                    {"sourceURL", toQString(r.sourceURL)},
                    {"downloadURL", toQString(r.downloadURL)},
                    {"minimumMemoryGB", static_cast<qlonglong>(r.minimumMemoryGB)},
                    {"fit", ModelsFacet::fitName(r.fit)},
                    {"fitBadge", toQString(std::string(inference::fitBadgeText(r.fit)))},
                    {"requiresAccount", r.requiresAccount},
                    {"reason", toQString(r.reason)},
                    {"downloads", static_cast<qlonglong>(r.downloads)},
                    {"likes", static_cast<qlonglong>(r.likes)},
                    {"modifiedLabel", toQString(r.modifiedLabel())},
                    {"modelID", toQString(r.localModelDescriptor().id)}};
    if (r.estimatedStorageGB) map.insert("estimatedStorageGB", *r.estimatedStorageGB);
    return map;
}

}  // namespace

QString ModelsFacet::hardwareModelDiscoveryStatusLine() const {
    const auto label = deviceCapabilityLabel();
    if (model_.isCheckingHardwareModelRecommendations()) {
        return toQString(platform::linuxWording("Checking public LiteRT-LM files against {}\u2026", {label.toStdString()}));
    }
    if (const auto checked = model_.hardwareModelRecommendationCheckedAt(); checked.isValid()) {
        const auto time = QLocale::system().toString(checked.toLocalTime().time(), QLocale::ShortFormat);
        return QStringLiteral("Last checked ") + time + QStringLiteral(" for ") + label + QStringLiteral(".");
    }
    return toQString(platform::linuxWording("Checks public LiteRT-LM files against {}.", {label.toStdString()}));
}

void ModelsFacet::publishRecommendations(std::vector<models::HardwareModelRecommendation> recommendations) {
    recommendations_ = std::move(recommendations);
    QVariantList published;
    for (const auto& r : recommendations_) published.push_back(recommendationVariant(r));
    model_.setHardwareModelRecommendations(published);
}

QCoro::Task<> ModelsFacet::checkForBetterHardwareModels() {
    if (model_.isCheckingHardwareModelRecommendations()) co_return;
    model_.setIsCheckingHardwareModelRecommendations(true);
    model_.setHardwareModelRecommendationMessage(QString());
    refreshDeviceCapability();
    const auto snapshot = deviceCapability();
    const auto catalog = combinedCatalog();
    auto discovery = services_.modelDiscoveryService;
    QPointer<ModelsFacet> self(this);
    try {
        auto work = runOnWorker([discovery, snapshot, catalog] { return discovery->discoverBetterFits(snapshot, catalog); });
        auto found = co_await work;
        if (!self) co_return;
        // A file downloaded while the run was going is in the catalog now: not new any more.
        const auto current = combinedCatalog();
        std::erase_if(found, [&](const auto& r) {
            const auto id = r.localModelDescriptor().id;
            return std::any_of(current.begin(), current.end(), [&](const auto& d) { return d.id == id; });
        });
        publishRecommendations(std::move(found));
        model_.setHardwareModelRecommendationCheckedAt(QDateTime::currentDateTimeUtc());
        const auto n = recommendations_.size();
        QString message;
        if (n > 0) {
            const auto poor = std::count_if(recommendations_.begin(), recommendations_.end(),
                                            [](const auto& r) { return r.fit == inference::ModelFit::poor; });
            message = QStringLiteral("Found %1 new public download%2 to inspect.")
                          .arg(static_cast<qulonglong>(n))
                          .arg(n == 1 ? QString() : QStringLiteral("s"));
            if (poor > 0) {
                message += QStringLiteral(" %1 stay visible but need more free storage before downloading.")
                               .arg(static_cast<qlonglong>(poor));
            }
        } else {
            message = toQString(platform::linuxWording(
                "No new general-chat LiteRT-LM files appeared beyond the current catalog right now. Specialized action, "
                "embedding, web, and phone-chip builds are intentionally filtered out."));
        }
        model_.setHardwareModelRecommendationMessage(message);
    } catch (const std::exception& error) {
        if (!self) co_return;
        logFailureDetail(error);
        model_.setHardwareModelRecommendationMessage(toQString(std::string(error.what())));
    }
    model_.setIsCheckingHardwareModelRecommendations(false);
}

QCoro::Task<> ModelsFacet::downloadHardwareModelRecommendation(models::HardwareModelRecommendation recommendation) {
    const auto d = recommendation.localModelDescriptor();
    const auto installed = [this, &d] {
        return services_.localModelStore->status(d, services_.localGemmaService->runtimeAvailable()).isInstalled();
    };
    const auto name = toQString(d.displayName);
    if (installed()) {
        activateLocalModel(d);
        model_.setHardwareModelRecommendationMessage(name + QStringLiteral(" is selected for local chat."));
        co_return;
    }
    model_.setHardwareModelRecommendationMessage(toQString(platform::linuxWording(
        "Downloading {}. Keep Velmora Local open on Wi-Fi until it finishes.", {name.toStdString()})));
    QPointer<ModelsFacet> self(this);
    co_await downloadLocalModel(d, true);
    if (!self || !installed()) co_return;
    // Only say "selected" when the download made it the active model.
    const bool selected = activeLocalModelDescriptor().id == d.id;
    model_.setHardwareModelRecommendationMessage(
        name + (selected ? QStringLiteral(" downloaded and selected for local chat.")
                         : QStringLiteral(" downloaded. Choose it in the model list to use it for local chat.")));
}

}  // namespace velmora::app
