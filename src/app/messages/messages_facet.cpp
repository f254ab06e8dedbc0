#include "app/messages/messages_facet.h"

#include "messages/mac_messages_reader.h"
#include "platform/xdg.h"

#include "app/app_model.h"
#include "app/messages/messages_companion_controller.h"
#include "app/messages/messages_reference_controller.h"
#include "app/messages/vcard_contacts_source.h"
#include "app/people/people_facet.h"
#include "app/workspace/workspace_facet.h"

namespace velmora::app {

MessagesFacet::MessagesFacet(AppModel& model)
    : QObject(&model),
      model_(model),
      databasePath_(velmora::messages::MacMessagesReader::defaultDatabasePath()),
      contactsSource_(std::make_shared<VCardContactsSource>(platform::xdg::dataHome())) {
    // Plain copies of chat.db that a killed read left behind.
    velmora::messages::removeStalePrivateCopies();
}

void MessagesFacet::chooseDatabase(const QString& path) {
    const std::filesystem::path chosen = path.isEmpty() ? velmora::messages::MacMessagesReader::defaultDatabasePath()
                                                        : std::filesystem::path(path.toStdString());
    if (chosen == databasePath_) return;
    databasePath_ = chosen;
    emit databasePathChanged();
}

void MessagesFacet::setContactsSource(std::shared_ptr<velmora::messages::ContactsSource> source) {
    contactsSource_ = source ? std::move(source) : std::make_shared<velmora::messages::NoContactsSource>();
}

MessagesCompanionController* MessagesFacet::makeCompanionController() {
    return new MessagesCompanionController(std::make_shared<velmora::messages::MacMessagesReader>(databasePath_),
                                           std::make_shared<velmora::messages::MacMessagesContactResolver>(contactsSource_),
                                           MessagesCompanionController::fixtureModeFromEnvironment());
}

ConnectionsMessagesReferenceController* MessagesFacet::makeReferenceController() {
    return new ConnectionsMessagesReferenceController(
        std::make_shared<velmora::messages::MacMessagesReader>(databasePath_),
        std::make_shared<velmora::messages::MacMessagesContactResolver>(contactsSource_),
        ConnectionsMessagesReferenceController::fixtureModeFromEnvironment());
}

void MessagesFacet::analyzeSelected(MessagesCompanionController* companion) const {
    if (companion) companion->analyzeSelectedConversation(model_.people()->relationshipMentionCandidates());
}

void MessagesFacet::analyzeAll(MessagesCompanionController* companion) const {
    if (!companion) return;
    const auto& vault = model_.workspace()->privateState().localDataVault;
    companion->analyzeAllConversations(model_.people()->peopleValue(), model_.people()->relationshipMentionCandidates(),
                                       vault ? vault->documents() : std::vector<vault::LocalDataVaultDocument>{});
}

}  // namespace velmora::app
