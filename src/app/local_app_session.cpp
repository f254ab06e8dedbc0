#include "app/local_app_session.h"

#include "app/vault/vault_facet.h"

#include "app/models/models_facet.h"

#include <QUrl>
#include <cstdlib>

#include "app/workspace/workspace_facet.h"

#include "platform/secret_service_keychain.h"
#include "platform/xdg.h"

#ifndef VELMORA_BASE_URL
#define VELMORA_BASE_URL ""
#endif

namespace velmora::app {

std::string AppConfig::velmoraBaseURL() {
    const std::string built = VELMORA_BASE_URL;
    const std::string builtIn = velmoraBaseURL(built.empty() ? std::nullopt : std::optional(built));
    const char* deployed = std::getenv("VELMORA_BASE_URL");
    return velmoraBaseURL(deployed ? std::optional<std::string>(deployed) : std::nullopt, builtIn);
}

std::string AppConfig::velmoraBaseURL(const std::optional<std::string>& configured, const std::string& fallback) {
    if (!configured) return fallback;
    const QString trimmed = QString::fromStdString(*configured).trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    if (trimmed.isEmpty() || !url.isValid() || url.host().isEmpty() || url.scheme() != QLatin1String("https")) {
        return fallback;
    }
    return trimmed.toStdString();
}

AppServiceDependencies Workspace::productionDependencies() {
    AppServiceDependencies d;
    d.keychain = std::make_shared<platform::SecretServiceKeychain>();
    d.tokenStore = std::make_shared<storage::KeychainTokenStore>(d.keychain);
    d.apiSession = std::make_shared<account::AccountHTTPSession>();
    d.accountBaseURL = AppConfig::velmoraBaseURL();
    d.defaults = std::make_shared<platform::UserDefaults>(platform::UserDefaults::standardFile());
    d.localConversationStore = std::make_shared<storage::LocalConversationStore>(
        std::make_shared<storage::KeychainProtectedLocalKeyProvider>(d.keychain));
    d.guestWorkspaceStore = std::make_shared<storage::LocalGuestWorkspaceStore>(d.defaults);
    // A second provider: it keeps no state, so both reach the same keychain items.
    d.privateKeyProvider = std::make_shared<storage::KeychainProtectedLocalKeyProvider>(d.keychain);
    return d;
}

Workspace::Workspace(Desktop desktop) : Workspace(productionDependencies(), std::move(desktop)) {}

Workspace::Workspace(AppServiceDependencies dependencies, Desktop desktop) {
    auto defaults = dependencies.defaults;
    if (!dependencies.openWebPage) dependencies.openWebPage = desktop.openUrl;
    appModel_ = std::make_unique<AppModel>(std::make_shared<AppServices>(std::move(dependencies)));
    appLock_ = std::make_unique<AppLock>(std::move(desktop.authenticator), defaults, *appModel_);
    appModel_->models()->setUrlOpener(desktop.openUrl);
    appModel_->vault()->setUrlOpener(desktop.openUrl);
    appUpdater_ = std::make_unique<MacAppUpdateController>(std::move(desktop.updates), std::move(desktop.openUrl));
}

Workspace::~Workspace() = default;

QCoro::Task<> Workspace::windowShown() {
    co_await appModel_->workspace()->bootstrapIfNeeded(appLock_->isUnlocked());
    co_await appUpdater_->refreshAvailability();
}

bool LocalAppSession::isSafeStart(const QStringList& arguments) {
    return arguments.contains(QLatin1String(kSafeStartArgument), Qt::CaseSensitive);
}

LocalAppSession::LocalAppSession(const QStringList& arguments, Workspace::Desktop desktop, bool opensWorkspace) {
    if (opensWorkspace && !isSafeStart(arguments)) workspace_ = std::make_unique<Workspace>(std::move(desktop));
}

}  // namespace velmora::app
