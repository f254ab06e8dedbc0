#pragma once
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "account/account_http_session.h"
#include "app/update/release_manifest.h"

namespace velmora::app {

// Opens a web page with the desktop's default handler (QDesktopServices in the program).
using UrlOpener = std::function<void(const std::string& url)>;

// Where the release manifest and the download page live, and this build's numbers.
struct UpdateSettings {
    std::string manifestURL;
    std::string downloadPageURL;
    std::string installedVersion;
    std::string installedBuild;
    // HTTPS only, certificates checked, redirects not followed, the answer capped in size.
    std::shared_ptr<const account::AccountHTTPSession> session;
    // The whole check, however steadily a slow host trickles its answer.
    std::chrono::milliseconds checkTimeout{30'000};

    // The values built into this program.
    static UpdateSettings builtIn();
    static constexpr std::size_t kMaximumManifestBytes = 64 * 1024;
};

// Reads the release manifest and tells whether a newer build exists. It never downloads or
// installs anything: a newer build is offered through its download page in the browser.
//
// availability: {"state": "checking" | "current" | "available" | "unavailable",
// "installedBuild", and for "available" also "version", "build", "revision", "sizeMB"}.
class MacAppUpdateController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap availability READ availability NOTIFY availabilityChanged)
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates CONSTANT)
    Q_PROPERTY(QString currentVersionLabel READ currentVersionLabel CONSTANT)

public:
    MacAppUpdateController(UpdateSettings settings, UrlOpener openUrl, QObject* parent = nullptr);
    ~MacAppUpdateController() override;

    QVariantMap availability() const { return availability_; }
    // The manifest can always be read again; there is no installer to wait for.
    bool canCheckForUpdates() const { return true; }
    QString currentVersionLabel() const;
    bool isRefreshingAvailability() const { return isRefreshingAvailability_; }

    // A second call while a check runs returns at once; the running check publishes for both.
    // A check still running after checkTimeout ends as "unavailable".
    QCoro::Task<> refreshAvailability();
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void openDownloadPage();

Q_SIGNALS:
    void availabilityChanged();

private:
    void publish(const QString& state, const std::optional<MacAppReleaseManifest>& manifest = std::nullopt);

    UpdateSettings settings_;
    UrlOpener openUrl_;
    QVariantMap availability_;
    bool isRefreshingAvailability_ = false;
    std::stop_source runningCheck_;
};

}  // namespace velmora::app
