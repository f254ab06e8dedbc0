#include "app/update/mac_app_update_controller.h"

#include <QPointer>
#include <QTimer>

#include "app/failure_log.h"
#include "app/worker.h"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION ""
#endif
#ifndef VELMORA_BUILD
#define VELMORA_BUILD "unknown"
#endif
#ifndef VELMORA_RELEASE_MANIFEST_URL
#define VELMORA_RELEASE_MANIFEST_URL "https://releases.velmora.app/latest.json"
#endif
#ifndef VELMORA_DOWNLOAD_PAGE_URL
#define VELMORA_DOWNLOAD_PAGE_URL "https://velmora.app/download"
#endif

namespace velmora::app {

UpdateSettings UpdateSettings::builtIn() {
    account::AccountHTTPSettings http;
    http.maximumResponseBytes = kMaximumManifestBytes;
    // A stale or slow release host must not hold the status in "checking" for long.
    http.connectTimeout = std::chrono::milliseconds(15'000);
    http.idleTimeout = std::chrono::seconds(15);
    return {VELMORA_RELEASE_MANIFEST_URL, VELMORA_DOWNLOAD_PAGE_URL, VELMORA_VERSION, VELMORA_BUILD,
            std::make_shared<account::AccountHTTPSession>(http)};
}

MacAppUpdateController::MacAppUpdateController(UpdateSettings settings, UrlOpener openUrl, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), openUrl_(std::move(openUrl)) {
    if (settings_.installedBuild.empty()) settings_.installedBuild = "unknown";
    publish(QStringLiteral("checking"));
}

QString MacAppUpdateController::currentVersionLabel() const {
    const QString build = QString::fromStdString(settings_.installedBuild);
    if (settings_.installedVersion.empty()) return QStringLiteral("Build ") + build;
    return QStringLiteral("Version %1 (build %2)").arg(QString::fromStdString(settings_.installedVersion), build);
}

void MacAppUpdateController::publish(const QString& state, const std::optional<MacAppReleaseManifest>& manifest) {
    QVariantMap value{{QStringLiteral("state"), state},
                      {QStringLiteral("installedBuild"), QString::fromStdString(settings_.installedBuild)}};
    if (manifest) {
        value.insert(QStringLiteral("version"), QString::fromStdString(manifest->version));
        value.insert(QStringLiteral("build"), QString::fromStdString(manifest->build));
        value.insert(QStringLiteral("revision"), QString::fromStdString(manifest->revision));
        value.insert(QStringLiteral("sizeMB"),
                     manifest->sizeMB ? QVariant(QString::fromStdString(*manifest->sizeMB)) : QVariant());
    }
    if (value == availability_) return;
    availability_ = value;
    Q_EMIT availabilityChanged();
}

QCoro::Task<> MacAppUpdateController::refreshAvailability() {
    // Windows starting together, or "Try again" during a check, share the running one.
    if (isRefreshingAvailability_) co_return;
    isRefreshingAvailability_ = true;
    runningCheck_ = std::stop_source();
    const auto stop = runningCheck_;
    publish(QStringLiteral("checking"));
    // However steadily a slow host trickles, the check ends in time.
    QTimer::singleShot(settings_.checkTimeout, this, [stop]() mutable { stop.request_stop(); });
    QPointer<MacAppUpdateController> self(this);
    std::optional<MacAppReleaseManifest> manifest;
    try {
        auto session = settings_.session;
        const account::HTTPRequest request{settings_.manifestURL, "GET", {{"Cache-Control", "no-cache"}}, {}, {}};
        auto work = runOnWorker([session, request, token = stop.get_token()] { return session->send(request, token); });
        const auto response = co_await work;
        if (response.status >= 200 && response.status <= 299) manifest = MacAppReleaseManifest::decode(response.body);
    } catch (const std::exception& error) {
        logFailureDetail(error);
        manifest.reset();  // no connection, time-out, over the size cap, certificate refused, stopped
    }
    if (!self) co_return;
    if (!manifest) {
        publish(QStringLiteral("unavailable"));
    } else if (MacAppUpdateVersioning::isNewer(manifest->build, settings_.installedBuild)) {
        publish(QStringLiteral("available"), manifest);
    } else {
        publish(QStringLiteral("current"));
    }
    isRefreshingAvailability_ = false;
}

MacAppUpdateController::~MacAppUpdateController() { runningCheck_.request_stop(); }

void MacAppUpdateController::checkForUpdates() { refreshAvailability(); }

void MacAppUpdateController::openDownloadPage() {
    if (openUrl_) openUrl_(settings_.downloadPageURL);
}

}  // namespace velmora::app
