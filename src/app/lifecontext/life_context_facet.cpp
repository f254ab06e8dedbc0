#include "app/lifecontext/life_context_facet.h"

#include <QPointer>

#include <mutex>
#include <set>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/worker.h"
#include "app/workspace/workspace_facet.h"
#include "lifecontext/life_context_service.h"
#include "lifecontext/photo_library_reader.h"
#include "vault/local_data_vault_operations.h"
#include "vault/connection_provider.h"
#include "vault/unified_data_source_builder.h"

namespace velmora::app {

namespace {

using lifecontext::LocalLifeContextAccessState;
using AccessStates = std::map<lifecontext::LocalLifeContextSource, LocalLifeContextAccessState>;

QString sourceName(lifecontext::LocalLifeContextSource source) {
    return QString::fromUtf8(lifecontext::rawValue(source).data(), static_cast<int>(lifecontext::rawValue(source).size()));
}

std::optional<lifecontext::LocalLifeContextSource> sourceNamed(const QString& name) {
    return lifecontext::lifeContextSourceFromRawValue(name.toStdString());
}

QString titleOf(lifecontext::LocalLifeContextSource source) {
    const auto title = lifecontext::title(source);
    return QString::fromUtf8(title.data(), static_cast<int>(title.size()));
}

// What one connect or refresh hands back to the main thread.
struct OperationOutcome {
    std::optional<vault::LocalDataVaultSourceBackup> built;
    std::exception_ptr failure;
    AccessStates states;
};

}  // namespace

LifeContextFacet::LifeContextFacet(AppModel& model, AppServices& services, WorkspaceFacet& workspace)
    : QObject(&model), model_(model), services_(services), workspace_(workspace) {
    connect(&model_, &AppModel::localDataVaultChanged, this, [this] {
        Q_EMIT lifeContextVaultSummariesChanged();
        Q_EMIT dataSourcesChanged();
    });
    connect(&model_, &AppModel::personalizationChanged, this, &LifeContextFacet::dataSourcesChanged);
    // The lock and sign-out stop the tracker and drop running work; the workspace has already
    // cleared the published operation and message.
    connect(&workspace_, &WorkspaceFacet::signingOut, this, &LifeContextFacet::cancel);
    connect(&workspace_, &WorkspaceFacet::privateStateDropped, this, &LifeContextFacet::cancel);
    auto& hooks = workspace_.hooks();
    hooks.stopActivityTracking = [this] { services_.localLifeContextService->stopActivityTracking(); };
    hooks.lifeContextVaultLoaded = [this](const std::optional<std::string>& owner) { vaultLoaded(owner); };
}

void LifeContextFacet::start(QCoro::Task<> task) { QCoro::connect(std::move(task), this, [] {}); }

void LifeContextFacet::cancel() {
    ++generation_;
    ++accessStatesRequest_;
    services_.localLifeContextService->stopActivityTracking();
}

void LifeContextFacet::dropRunningOperation() {
    ++generation_;
    ++accessStatesRequest_;
    model_.setActiveLifeContextOperation(QString());
}

std::optional<std::string> LifeContextFacet::ownerKey() const {
    // The guest workspace keeps no vault; during start-up's restore the phase is still launching.
    const auto phase = model_.phase();
    if (phase == AppModel::Phase::localOnly || phase == AppModel::Phase::signedOut ||
        !workspace_.privateWorkspaceLoadAllowed()) {
        return std::nullopt;
    }
    const auto keys = workspace_.sessionOwnerKeys();
    return keys.empty() ? std::nullopt : std::optional(keys.front());
}

bool LifeContextFacet::isCurrent(quint64 generation, const std::string& owner) const {
    return generation == generation_ && ownerKey() == owner;
}

void LifeContextFacet::vaultLoaded(const std::optional<std::string>& owner) {
    // Starting the tracker reads the ledger of the span in front: quick, and it must not
    // outlive a lock that follows at once, so it runs here.
    services_.localLifeContextService->resumeActivityIfEnabled(owner);
    start(refreshLifeContextAccessStates());
}

AccessStates LifeContextFacet::accessStatesNow(const std::optional<std::string>& owner) const {
    AccessStates states;
    for (const auto source : lifecontext::kAllLifeContextSources)
        states[source] = services_.localLifeContextService->accessState(source, owner);
    return states;
}

QVariantMap LifeContextFacet::accessStateVariant(const LocalLifeContextAccessState& state) {
    using Kind = LocalLifeContextAccessState::Kind;
    const char* kind = state.kind == Kind::connected      ? "connected"
                       : state.kind == Kind::denied       ? "denied"
                       : state.kind == Kind::unavailable  ? "unavailable"
                                                          : "notConnected";
    return {{QStringLiteral("kind"), QString::fromLatin1(kind)},
            {QStringLiteral("reason"), QString::fromStdString(state.message)}};
}

void LifeContextFacet::publishAccessStates(const AccessStates& states) {
    QVariantMap published;
    for (const auto& [source, state] : states) published.insert(sourceName(source), accessStateVariant(state));
    model_.setLifeContextAccessStates(published);
}

LocalLifeContextAccessState LifeContextFacet::lifeContextAccessState(Source source) const {
    const auto entry = model_.lifeContextAccessStates().value(sourceName(source)).toMap();
    const QString kind = entry.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("connected")) return LocalLifeContextAccessState::connected();
    if (kind == QLatin1String("denied")) return LocalLifeContextAccessState::denied();
    if (kind == QLatin1String("unavailable"))
        return LocalLifeContextAccessState::unavailable(entry.value(QStringLiteral("reason")).toString().toStdString());
    return LocalLifeContextAccessState::notConnected();
}

QVariantMap LifeContextFacet::accessState(const QString& source) const {
    const auto known = sourceNamed(source);
    return accessStateVariant(known ? lifeContextAccessState(*known) : LocalLifeContextAccessState::notConnected());
}

const vault::LocalDataVaultSourceBackup* LifeContextFacet::lifeContextVaultSource(Source source) const {
    const auto& vault = workspace_.privateState().localDataVault;
    if (!vault) return nullptr;
    const std::string id = lifecontext::vaultSourceID(source);
    for (const auto& stored : vault->sources)
        if (stored.id == id) return &stored;
    return nullptr;
}

QVariantMap LifeContextFacet::lifeContextVaultSummaries() const {
    QVariantMap summaries;
    for (const auto source : lifecontext::kAllLifeContextSources)
        if (const auto stored = lifeContextVaultSource(source))
            summaries.insert(sourceName(source), QString::fromStdString(stored->summary));
    return summaries;
}

QVariantList LifeContextFacet::unifiedDataSources() const {
    const auto& state = workspace_.privateState();
    const auto labels = state.personalization ? state.personalization->connectedSources : std::vector<std::string>{};
    static const std::vector<vault::LocalDataVaultSourceBackup> none;
    const auto& sources = state.localDataVault ? state.localDataVault->sources : none;
    QVariantList rows;
    for (const auto& summary : vault::UnifiedDataSourceBuilder::build(labels, sources)) {
        QStringList locations;
        if (summary.locations.count(vault::UnifiedDataSourceLocation::onThisDevice)) locations << QStringLiteral("onThisDevice");
        if (summary.locations.count(vault::UnifiedDataSourceLocation::velmoraCloud)) locations << QStringLiteral("velmoraCloud");
        rows.append(QVariantMap{
            {QStringLiteral("id"), QString::fromStdString(summary.id)},
            {QStringLiteral("title"), QString::fromStdString(summary.title)},
            {QStringLiteral("provider"),
             summary.provider ? QString::fromStdString(std::string(records::label(*summary.provider))) : QString()},
            {QStringLiteral("locations"), locations},
            {QStringLiteral("detail"), QString::fromStdString(summary.detail)},
            {QStringLiteral("documentCount"), summary.documentCount}});
    }
    return rows;
}

QStringList LifeContextFacet::availableToAddSources() const {
    std::set<QString> linked;
    if (const auto& p = workspace_.privateState().personalization)
        for (const auto& label : p->connectedSources) linked.insert(QString::fromStdString(label).toLower());
    QStringList available;
    for (const auto provider : vault::kAllConnectionProviders) {
        const QString label = QString::fromStdString(std::string(records::label(provider)));
        if (!linked.count(label.toLower())) available << label;
    }
    return available;
}

QCoro::Task<> LifeContextFacet::refreshLifeContextAccessStates() {
    const auto owner = ownerKey();
    const quint64 request = ++accessStatesRequest_;
    auto service = services_.localLifeContextService;
    auto work = [service, owner] {
        AccessStates states;
        for (const auto source : lifecontext::kAllLifeContextSources) states[source] = service->accessState(source, owner);
        return states;
    };
    // The facet may be gone when the worker answers (the program quits).
    QPointer<LifeContextFacet> self(this);
    auto states = co_await runOnWorker(std::move(work));
    if (!self) co_return;
    // A newer request, or a lock, wins.
    if (request != accessStatesRequest_ || ownerKey() != owner) co_return;
    publishAccessStates(states);
}

QCoro::Task<std::optional<WrittenVault>> LifeContextFacet::writeVault(std::string owner, quint64 generation,
                                                                     VaultWriteTicket ticket, VaultChange change) {
    if (!isCurrent(generation, owner)) co_return std::nullopt;
    auto work = [store = services_.localDataVaultStore, files = workspace_.vaultFileWrites(), owner, ticket,
                 change = std::move(change)] {
        return files->writeVault(*store, owner, ticket, [&](const VaultFileWrites::CurrentVault& current) {
            const auto base = current();
            return change(*store, base ? std::optional<vault::LocalDataVault>(*base) : std::nullopt);
        });
    };
    QPointer<LifeContextFacet> self(this);
    auto written = co_await runOnWorker(std::move(work));
    if (!self || !isCurrent(generation, owner) || !written || !written->vault) co_return std::nullopt;
    workspace_.publishWrittenVault(*written);
    co_return written;
}

QCoro::Task<> LifeContextFacet::runOperation(Source source, bool connecting) {
    const auto owner = ownerKey();
    if (!owner) {
        if (connecting) model_.setErrorMessage(QString::fromUtf8(lifecontext::LocalLifeContextError::signInRequired().what()));
        co_return;
    }
    if (!model_.activeLifeContextOperation().isNull()) co_return;  // one operation at a time
    const quint64 generation = generation_;
    const auto files = workspace_.vaultFileWrites();
    const auto ticket = files->ticket();
    model_.setActiveLifeContextOperation(sourceName(source));
    if (connecting) model_.setLifeContextMessage(QString());

    auto service = services_.localLifeContextService;
    const std::string ownerValue = *owner;
    auto read = [service, source, ownerValue, connecting, files] {
        // A clear waits for this read: it turns the switches off after a connect turned one on.
        const std::lock_guard reads(files->lifeContextReads);
        OperationOutcome outcome;
        try {
            outcome.built = connecting ? service->connect(source, ownerValue) : service->refresh(source, ownerValue);
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        for (const auto s : lifecontext::kAllLifeContextSources) outcome.states[s] = service->accessState(s, ownerValue);
        return outcome;
    };
    QPointer<LifeContextFacet> self(this);
    OperationOutcome outcome = co_await runOnWorker(std::move(read));
    if (!self) co_return;
    if (!isCurrent(generation, ownerValue)) {
        // Cancelled by the lock or sign-out: nothing is stored, and a tracker the connect
        // started does not run on for a locked workspace.
        if (source == Source::activity) service->resumeActivityIfEnabled(ownerKey());
        co_return;
    }

    QString failure;
    bool stored = false;
    if (outcome.failure) {
        try {
            std::rethrow_exception(outcome.failure);
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
    } else {
        auto built = std::make_shared<const vault::LocalDataVaultSourceBackup>(std::move(*outcome.built));
        auto change = [ownerValue, built](const vault::LocalDataVaultStore& store,
                                          const std::optional<vault::LocalDataVault>& base) {
            return std::optional(vault::storeVaultSource(store, ownerValue, base, *built, records::currentDate()));
        };
        try {
            auto write = writeVault(ownerValue, generation, ticket, std::move(change));
            stored = (co_await write).has_value();
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
    }
    if (!self || !isCurrent(generation, ownerValue)) co_return;
    publishOutcome(failure, connecting ? titleOf(source) + QStringLiteral(" is connected to Private Tolva. Nothing "
                                                                           "from this source is sent to remote Tolva.")
                                       : titleOf(source) + QStringLiteral(" refreshed locally."));
    model_.setActiveLifeContextOperation(QString());
    ++accessStatesRequest_;  // these states are newer than any request still running
    publishAccessStates(outcome.states);
    // A source added or replaced: the world model reads it, and its evidence may consolidate.
    if (!stored) co_return;
    auto follow = workspace_.followVaultChange(ownerValue, true, [self, generation, ownerValue] {
        return self && self->isCurrent(generation, ownerValue);
    });
    co_await follow;
}

// A failure's sentence goes to the error alert and leaves the last result message; success
// clears the alert.
void LifeContextFacet::publishOutcome(const QString& failure, const QString& message) {
    if (!failure.isNull()) {
        model_.setErrorMessage(failure);
        return;
    }
    model_.setLifeContextMessage(message);
    model_.setErrorMessage(QString());
}

QCoro::Task<> LifeContextFacet::connectLifeContextSource(Source source) { return runOperation(source, true); }

QCoro::Task<> LifeContextFacet::refreshLifeContextSource(Source source) { return runOperation(source, false); }

QCoro::Task<> LifeContextFacet::disconnectLifeContextSource(Source source) {
    const auto owner = ownerKey();
    if (!owner) co_return;
    const quint64 generation = generation_;
    // The user's forget is stored even when a lock follows at once, as its switch already is.
    const auto ticket = workspace_.vaultFileWrites()->ticket(/*outlivesLock=*/true);
    const std::string ownerValue = *owner;
    auto service = services_.localLifeContextService;
    QString failure;
    QPointer<LifeContextFacet> self(this);
    // Both flags off first, on this thread, so a refresh of the connected sources that
    // follows at once no longer sees the source as connected.
    service->disconnect(source, ownerValue);
    auto change = [service, source, ownerValue](const vault::LocalDataVaultStore& store,
                                                 const std::optional<vault::LocalDataVault>& base) {
        // The ledger goes with the source; the disconnect has stopped the tracker.
        if (source == Source::activity) service->deleteActivityLedger(ownerValue);
        return vault::removeVaultSource(store, ownerValue, base, lifecontext::vaultSourceID(source));
    };
    bool removed = false;
    try {
        auto write = writeVault(ownerValue, generation, ticket, std::move(change));
        removed = (co_await write).has_value();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self || !isCurrent(generation, ownerValue)) co_return;
    publishOutcome(failure, titleOf(source) + QStringLiteral(" was disconnected and its local copy was forgotten."));
    co_await refreshLifeContextAccessStates();
    // Its evidence goes with the source, so no belief explanation quotes it any longer.
    if (!self || !removed) co_return;
    auto follow = workspace_.followVaultChange(ownerValue, false, [self, generation, ownerValue] {
        return self && self->isCurrent(generation, ownerValue);
    });
    co_await follow;
}

QCoro::Task<> LifeContextFacet::refreshConnectedLifeContextSources(std::optional<quint64> pageRequest) {
    const auto owner = ownerKey();
    if (!owner) co_return;
    const quint64 generation = generation_;
    QPointer<LifeContextFacet> self(this);
    co_await refreshLifeContextAccessStates();
    for (const auto source : lifecontext::kAllLifeContextSources) {
        if (!self || !isCurrent(generation, *owner)) co_return;
        if (pageRequest && *pageRequest != pageRefresh_) co_return;
        if (lifeContextAccessState(source).kind != LocalLifeContextAccessState::Kind::connected) continue;
        if (!model_.activeLifeContextOperation().isNull()) co_return;
        co_await refreshLifeContextSource(source);
    }
}

void LifeContextFacet::connectSource(const QString& source) {
    if (const auto known = sourceNamed(source)) start(connectLifeContextSource(*known));
}

void LifeContextFacet::connectChosenFiles(const QString& source, const QList<QUrl>& files) {
    const auto known = sourceNamed(source);
    if (!known) return;
    std::vector<std::filesystem::path> paths;
    for (const QUrl& file : files)
        if (file.isLocalFile()) paths.emplace_back(file.toLocalFile().toStdString());
    if (paths.empty()) return;
    try {
        services_.localLifeContextService->chooseFiles(*known, paths);
    } catch (const std::exception&) {
        model_.setLifeContextMessage(QStringLiteral("Velmora Local could not remember the chosen files. Try again."));
        return;
    }
    start(connectLifeContextSource(*known));
}

void LifeContextFacet::refreshSource(const QString& source) {
    if (const auto known = sourceNamed(source)) start(refreshLifeContextSource(*known));
}

void LifeContextFacet::disconnectSource(const QString& source) {
    if (const auto known = sourceNamed(source)) start(disconnectLifeContextSource(*known));
}

void LifeContextFacet::refreshConnectedSources() { start(refreshConnectedLifeContextSources(++pageRefresh_)); }

void LifeContextFacet::cancelConnectedSourcesRefresh() { ++pageRefresh_; }

void LifeContextFacet::openSystemSettings(const QString& source) {
    const auto known = sourceNamed(source);
    if (!known || !services_.openWithDefaultApplication) return;
    services_.openWithDefaultApplication(services_.localLifeContextService->folderOf(*known));
}

}  // namespace velmora::app
