#pragma once
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/workspace/vault_file_writes.h"
#include "lifecontext/life_context_records.h"
#include "vault/local_data_vault.h"
#include "vault/local_data_vault_store.h"

namespace velmora::app {

class AppModel;
class AppServices;
class WorkspaceFacet;

// The profile page's data sources. The on-device life-context sources of the signed-in owner: access states, connect, refresh
// and disconnect into the owner's vault, and the activity tracker's start and stop with the
// workspace. Reads run on the worker pool, one operation at a time; the lock and sign-out
// cancel them (a result that arrives afterwards is dropped). Reached from QML as
// appModel.lifeContext; the published state (lifeContextAccessStates, activeLifeContextOperation,
// lifeContextMessage) lives on AppModel.
class LifeContextFacet final : public QObject {
    Q_OBJECT
    // Source name ("calendar", ...) -> the stored vault source's summary, for sources that have one.
    Q_PROPERTY(QVariantMap lifeContextVaultSummaries READ lifeContextVaultSummaries NOTIFY lifeContextVaultSummariesChanged)
    // The profile page's one library of sources: the providers linked on the account merged with
    // the vault's sources, on-device first, then by title. Each: id, title, provider (its label,
    // or empty), locations ("onThisDevice" before "velmoraCloud"), detail, documentCount.
    Q_PROPERTY(QVariantList unifiedDataSources READ unifiedDataSources NOTIFY dataSourcesChanged)
    // Labels of the providers not linked on the account yet, in declaration order.
    Q_PROPERTY(QStringList availableToAddSources READ availableToAddSources NOTIFY dataSourcesChanged)

public:
    using Source = lifecontext::LocalLifeContextSource;

    LifeContextFacet(AppModel& model, AppServices& services, WorkspaceFacet& workspace);

    lifecontext::LocalLifeContextAccessState lifeContextAccessState(Source source) const;
    // The source as the published vault holds it (null: none), read in place: a copy grows with its
    // documents. Valid until the next publication of the vault.
    const vault::LocalDataVaultSourceBackup* lifeContextVaultSource(Source source) const;

    QCoro::Task<> connectLifeContextSource(Source source);
    QCoro::Task<> refreshLifeContextSource(Source source);
    QCoro::Task<> disconnectLifeContextSource(Source source);
    // With a page's request, it stops before the next source once that page is gone.
    QCoro::Task<> refreshConnectedLifeContextSources(std::optional<quint64> pageRequest = std::nullopt);
    QCoro::Task<> refreshLifeContextAccessStates();

    // The same operations by source name, as the views call them; an unknown name does nothing.
    Q_INVOKABLE void connectSource(const QString& source);
    // The files chosen in the file dialog for a source whose usual store is missing are
    // remembered and the source connects with them.
    Q_INVOKABLE void connectChosenFiles(const QString& source, const QList<QUrl>& files);
    Q_INVOKABLE void refreshSource(const QString& source);
    Q_INVOKABLE void disconnectSource(const QString& source);
    // The profile page's refresh when it is shown; it stops before the next source once the page
    // is gone and cancels it (a source being read then is still stored).
    Q_INVOKABLE void refreshConnectedSources();
    Q_INVOKABLE void cancelConnectedSourcesRefresh();
    // Opens the folder that holds the source's files, where its permissions are changed.
    Q_INVOKABLE void openSystemSettings(const QString& source);
    // {"kind": "notConnected" | "connected" | "denied" | "unavailable", "reason": text}.
    Q_INVOKABLE QVariantMap accessState(const QString& source) const;
    // The clear of the local copy: the running connect, refresh or disconnect stores and
    // publishes nothing, and the source stops showing as busy.
    void dropRunningOperation();

    QVariantMap lifeContextVaultSummaries() const;
    QVariantList unifiedDataSources() const;
    QStringList availableToAddSources() const;

    static QVariantMap accessStateVariant(const lifecontext::LocalLifeContextAccessState& state);

Q_SIGNALS:
    void lifeContextVaultSummariesChanged();
    void dataSourcesChanged();

private:
    // The owner whose sources are read: the first session owner key of the account workspace
    // while its private data may be loaded.
    std::optional<std::string> ownerKey() const;
    bool isCurrent(quint64 generation, const std::string& owner) const;
    void cancel();
    void start(QCoro::Task<> task);
    // Starts or stops the tracker for the owner whose vault was just loaded (none: stops it).
    void vaultLoaded(const std::optional<std::string>& owner);
    QCoro::Task<> runOperation(Source source, bool connecting);
    // Applies change to the owner's vault as it is when the write runs, on a worker under the
    // vault's one lock, and publishes the vault written unless the lock or sign-out came since
    // `generation`. A write the ticket no longer wants is skipped. Throws the store's failure;
    // nullopt when skipped or when nothing was written.
    using VaultChange = std::function<std::optional<vault::LocalDataVault>(
        const vault::LocalDataVaultStore&, const std::optional<vault::LocalDataVault>& current)>;
    QCoro::Task<std::optional<WrittenVault>> writeVault(std::string owner, quint64 generation, VaultWriteTicket ticket,
                                                        VaultChange change);
    void publishOutcome(const QString& failure, const QString& message);
    void publishAccessStates(const std::map<Source, lifecontext::LocalLifeContextAccessState>& states);
    std::map<Source, lifecontext::LocalLifeContextAccessState> accessStatesNow(const std::optional<std::string>& owner) const;

    AppModel& model_;
    AppServices& services_;
    WorkspaceFacet& workspace_;
    // Bumped by the lock and sign-out: work begun before drops its result.
    quint64 generation_ = 0;
    quint64 accessStatesRequest_ = 0;
    // Bumped by each page refresh and by its cancel: an older refresh stops.
    quint64 pageRefresh_ = 0;
};

}  // namespace velmora::app
