// The companion's published records as the QVariant maps and lists the views read.
#include "app/messages/messages_companion_controller.h"
#include "app/messages/conversation_titles.h"
#include "records/enum_coding.h"

#include <QDateTime>
#include <QTimeZone>

#include "app/json_variant.h"
#include "app/people/picture_urls.h"

namespace velmora::app {
namespace {

using messages::dateVariant;

QStringList stringList(const auto& items) {
    QStringList out;
    for (const auto& item : items) out << QString::fromStdString(item);
    return out;
}

QString roleText(RelationshipRole role) { return QString::fromUtf8(records::rawValue(role).data()); }

QVariantMap draftMap(const RelationshipReplayDraft& draft) {
    QVariantList insights;
    for (const auto& insight : draft.insights) insights << toVariant(insight.toJSON());
    return {{"id", QString::fromStdString(draft.id)},
            {"conversationID", QVariant::fromValue<qint64>(draft.conversationID)},
            {"localConversationTitle", QString::fromStdString(draft.localConversationTitle)},
            {"window", QString::fromUtf8(records::rawValue(draft.window).data())},
            {"generatedAt", dateVariant(draft.generatedAt)},
            {"firstMessageAt", dateVariant(draft.firstMessageAt)},
            {"lastMessageAt", dateVariant(draft.lastMessageAt)},
            {"totalMessageCount", draft.totalMessageCount},
            {"analyzedSentMessageCount", draft.analyzedSentMessageCount},
            {"insights", insights},
            {"dateRangeLabel", QString::fromStdString(draft.dateRangeLabel())}};
}

}  // namespace

QVariant messages::dateVariant(const std::optional<relationships::Date>& date) {
    if (!date) return {};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(date->time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
}

QVariantMap MessagesCompanionController::accessStateVariant() const {
    static const char* const kinds[] = {"failed", "notConnected", "loading", "connected"};
    return {{"kind", kinds[static_cast<int>(accessState_.kind)]},
            {"message", QString::fromStdString(accessState_.message)},
            {"needsAccess", accessState_.needsAccess}};
}

std::map<std::int64_t, std::string> MessagesCompanionController::shownTitles() const {
    std::vector<messages::TitledConversation> titled;
    titled.reserve(conversations_.size());
    for (const auto& c : conversations_) titled.push_back({c, displayTitle(c)});
    return messages::shownConversationTitles(titled);
}

QVariantMap MessagesCompanionController::conversationMap(const MacMessagesConversation& c,
                                                         const std::map<std::int64_t, std::string>& shown) const {
    const auto presentation = contactPresentation(c);
    const auto title = shown.find(c.id);
    return {{"id", QVariant::fromValue<qint64>(c.id)},
            {"displayTitle", QString::fromStdString(c.displayTitle)},
            {"title", QString::fromStdString(displayTitle(c))},
            {"shownTitle", QString::fromStdString(title != shown.end() ? title->second : displayTitle(c))},
            {"participantHandles", stringList(c.participantHandles)},
            {"participantCount", c.participantCount},
            {"messageCount", c.messageCount},
            {"sentMessageCount", c.sentMessageCount},
            {"lastMessageAt", dateVariant(c.lastMessageAt)},
            {"contactNames", presentation ? stringList(presentation->contactNames) : QStringList()},
            {"avatar", avatarURL(c.id)}};
}

QVariantList MessagesCompanionController::conversationsVariant() const {
    QVariantList out;
    const auto shown = shownTitles();
    for (const auto& c : conversations_) out << conversationMap(c, shown);
    return out;
}

QVariantList MessagesCompanionController::filteredConversationsVariant() const {
    QVariantList out;
    const auto shown = shownTitles();
    for (const auto& c : filteredConversations()) out << conversationMap(c, shown);
    return out;
}

QVariant MessagesCompanionController::conversationVariant(qint64 id) const {
    for (const auto& c : conversations_) {
        if (c.id == id) return conversationMap(c, shownTitles());
    }
    return {};
}

void MessagesCompanionController::reviewPeopleMapCandidate(qint64 id) {
    for (const auto& candidate : peopleMapCandidates_) {
        if (candidate.id() == id) {
            const auto draft = candidate.draft;
            reviewBatchDraft(draft);
            return;
        }
    }
}

QVariant MessagesCompanionController::selectedConversationVariant() const {
    const auto selected = selectedConversation();
    return selected ? QVariant(conversationMap(*selected, shownTitles())) : QVariant();
}

QStringList MessagesCompanionController::parsedAliasesQ() const { return stringList(parsedAliases()); }

QStringList MessagesCompanionController::photoAssetIdentifiersQ() const { return stringList(photoAssetIdentifiers()); }

QString MessagesCompanionController::avatarURL(std::int64_t conversationID) const {
    if (const auto hit = avatarURLs_.find(conversationID); hit != avatarURLs_.end()) return hit->second;
    QString url;
    if (const auto found = contactPresentations_.find(conversationID);
        found != contactPresentations_.end() && !found->second.thumbnailImageData.empty()) {
        const auto& data = found->second.thumbnailImageData.front();
        url = contactPicture(data);
    }
    avatarURLs_.emplace(conversationID, url);
    return url;
}

QVariantMap MessagesCompanionController::contactPresentationsVariant() const {
    QVariantMap out;
    for (const auto& [id, p] : contactPresentations_) {
        QVariantList thumbnails;
        for (const auto& data : p.thumbnailImageData) thumbnails << QByteArray(data.data(), static_cast<qsizetype>(data.size()));
        out.insert(QString::number(id), QVariantMap{{"conversationID", QVariant::fromValue<qint64>(p.conversationID)},
                                                    {"displayName", QString::fromStdString(p.displayName)},
                                                    {"contactNames", stringList(p.contactNames)},
                                                    {"contactIdentifiers", stringList(p.contactIdentifiers)},
                                                    {"thumbnailImageData", thumbnails}});
    }
    return out;
}

QVariantMap MessagesCompanionController::contactsAccessStateVariant() const {
    static const char* const kinds[] = {"unavailable", "notRequested", "loading", "available", "denied"};
    return {{"kind", kinds[static_cast<int>(contactsAccessState_.kind)]},
            {"message", QString::fromStdString(contactsAccessState_.message)}};
}

QVariant MessagesCompanionController::selectedConversationIDVariant() const {
    return selectedConversationID_ ? QVariant::fromValue<qint64>(*selectedConversationID_) : QVariant();
}

QString MessagesCompanionController::selectedWindowName() const {
    return QString::fromUtf8(records::rawValue(selectedWindow_).data());
}

void MessagesCompanionController::setSelectedWindowName(const QString& name) {
    if (auto window = records::fromRawValue<RelationshipReplayWindow>(name.toStdString())) setSelectedWindow(*window);
}

QVariant MessagesCompanionController::draftVariant() const { return draft_ ? QVariant(draftMap(*draft_)) : QVariant(); }

QStringList MessagesCompanionController::selectedInsightIDsQ() const { return stringList(selectedInsightIDs_); }

QString MessagesCompanionController::roleName() const { return roleText(selectedRelationshipRole_); }

void MessagesCompanionController::reviewBatchDraftAt(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= batchDrafts_.size()) return;
    const auto draft = batchDrafts_[static_cast<std::size_t>(index)];
    reviewBatchDraft(draft);
}

void MessagesCompanionController::setPeopleMapCandidateRoleName(qint64 id, const QString& role) {
    if (auto parsed = records::fromRawValue<RelationshipRole>(role.toStdString())) setPeopleMapCandidateRole(id, *parsed);
}

void MessagesCompanionController::setRoleName(const QString& name) {
    if (auto role = records::fromRawValue<RelationshipRole>(name.toStdString())) setSelectedRelationshipRole(*role);
}

QStringList MessagesCompanionController::selectedPhotoItemsQ() const { return stringList(selectedPhotoItems_); }

void MessagesCompanionController::setSelectedPhotoItemsQ(const QStringList& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.toStdString());
    setSelectedPhotoItems(out);
}

QStringList MessagesCompanionController::linkedPhotoAssetIdentifiersQ() const {
    return stringList(linkedPhotoAssetIdentifiers_);
}

QVariantList MessagesCompanionController::batchDraftsVariant() const {
    QVariantList out;
    for (const auto& draft : batchDrafts_) out << draftMap(draft);
    return out;
}

QVariantList MessagesCompanionController::peopleMapCandidatesVariant() const {
    QVariantList out;
    for (const auto& c : peopleMapCandidates_) {
        out << QVariantMap{{"id", QVariant::fromValue<qint64>(c.id())},
                           {"draft", draftMap(c.draft)},
                           {"name", QString::fromStdString(c.name)},
                           {"aliases", stringList(c.aliases)},
                           {"selectedInsightIDs", stringList(c.selectedInsightIDs)},
                           {"selectedRelationshipRole", roleText(c.selectedRelationshipRole)},
                           {"suggestedRole", roleText(c.relationshipRoleSuggestion.role)},
                           {"suggestionConfidence", c.relationshipRoleSuggestion.confidence},
                           {"suggestionReasons", stringList(c.relationshipRoleSuggestion.reasons)},
                           {"isIncluded", c.isIncluded},
                           {"activityLabel", QString::fromStdString(c.activityLabel)},
                           {"importanceScore", c.importanceScore},
                           {"localContextMatchCount", c.localContextMatchCount},
                           {"localContextSourceTitles", stringList(c.localContextSourceTitles)},
                           {"conversation", conversationVariant(c.draft.conversationID)}};
    }
    return out;
}

}  // namespace velmora::app
