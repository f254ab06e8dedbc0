#pragma once
#include "messages/contact_resolver.h"
#include "messages/mac_messages_reader.h"

#include <QCoroTask>
#include <QObject>
#include <QVariant>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/messages/companion_state.h"

namespace velmora::app {

// One contact-backed one-to-one Messages conversation usable as a person source.
struct ConnectionsMessagesReference {
    std::int64_t conversationID = 0;
    std::string name;
    std::vector<std::string> aliases;
    int sentMessageCount = 0;
    std::optional<relationships::Date> lastMessageAt;
    std::optional<std::string> thumbnailImageData;
    bool operator==(const ConnectionsMessagesReference&) const = default;
};

// One message the user sent, shown as an example; id is "conversation:message".
struct ConnectionsMessageExample {
    std::string id;
    std::string text;
    relationships::Date sentAt{};
    bool operator==(const ConnectionsMessageExample&) const = default;
};

struct ExamplesState {
    enum class Kind { loading, loaded, failed, idle };
    Kind kind = Kind::idle;
    std::int64_t conversationID = 0;
    std::vector<ConnectionsMessageExample> examples;  // loaded
    std::string message;  // failed
    bool operator==(const ExamplesState&) const = default;
};

// The people screen's Messages references: contact-backed conversations read once, and the
// selected person's recent sent messages loaded on demand (only the latest request publishes).
class ConnectionsMessagesReferenceController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList references READ referencesVariant NOTIFY referencesChanged)
    Q_PROPERTY(QVariantMap examplesState READ examplesStateVariant NOTIFY examplesStateChanged)

public:
    ConnectionsMessagesReferenceController(std::shared_ptr<const velmora::messages::MessagesSource> reader,
                                           std::shared_ptr<const velmora::messages::MacMessagesContactResolver> resolver,
                                           bool usesFixture, QObject* parent = nullptr);
    // "TOLVA_UI_FIXTURE_MESSAGES", else "TOLVA_UI_FIXTURE_SIGNED_IN".
    static bool fixtureModeFromEnvironment();

    VELMORA_MESSAGES_STATE(std::vector<ConnectionsMessagesReference>, references, setReferences)
    VELMORA_MESSAGES_STATE(ExamplesState, examplesState, setExamplesState)

public:
    Q_INVOKABLE void connectIfAvailable();
    void loadExamples(std::optional<std::int64_t> conversationID);
    Q_INVOKABLE void loadExamplesFor(const QVariant& conversationID);
    // The screen went away: any example request under way is orphaned.
    Q_INVOKABLE void clearExamples() { loadExamples(std::nullopt); }
    const std::string& examplesRequestID() const { return examplesRequestID_; }

    static std::vector<ConnectionsMessagesReference> makeReferences(
        const std::vector<velmora::messages::MacMessagesConversation>& conversations,
        const std::map<std::int64_t, velmora::messages::MacMessagesContactPresentation>& presentations);
    static std::vector<ConnectionsMessagesReference> fixtureReferences(relationships::Date now);
    static std::vector<velmora::messages::MacMessagesSample> fixtureSamples(relationships::Date now);
    // The first 3 distinct sent messages, newest first, compacted to 180 characters.
    static std::vector<ConnectionsMessageExample> examples(std::int64_t conversationID,
                                                           const std::vector<velmora::messages::MacMessagesSample>& samples);

Q_SIGNALS:
    void referencesChanged();
    void examplesStateChanged();

private:
    QCoro::Task<> connectTask();
    QCoro::Task<> examplesTask(std::int64_t conversationID, std::string requestID);
    QVariantList referencesVariant() const;
    QVariantMap examplesStateVariant() const;

    std::shared_ptr<const velmora::messages::MessagesSource> reader_;
    std::shared_ptr<const velmora::messages::MacMessagesContactResolver> contactResolver_;
    bool usesFixture_ = false;
    bool didConnect_ = false;
    std::string examplesRequestID_;
};

}  // namespace velmora::app
