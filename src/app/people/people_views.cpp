// The people operations as the views call them: texts and maps in, records' JSON out.
#include "records/enum_coding.h"
#include "vault/local_data_vault_coding.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QPointer>

#include "app/app_model.h"
#include "app/json_variant.h"
#include "app/people/people_facet.h"
#include "platform/linux_wording.h"

namespace velmora::app {

using relationships::RelationshipPerson;
using relationships::RelationshipRole;

namespace {

std::vector<std::string> toStrings(const QStringList& list) {
    std::vector<std::string> out;
    for (const auto& item : list) out.push_back(item.toStdString());
    return out;
}

// An empty text asks for no role; an unknown one is refused.
std::optional<std::optional<RelationshipRole>> roleFrom(const QString& text) {
    if (text.isEmpty()) return std::optional<RelationshipRole>{};
    if (const auto role = records::fromRawValue<RelationshipRole>(text.toStdString())) return role;
    return std::nullopt;
}

constexpr const char* kUnknownRole = "Choose one of the listed relationship roles.";

}  // namespace

bool PeopleFacet::savePerson(const QString& personName, const QStringList& aliases, qint64 messagesConversationID,
                             const QStringList& photoAssetIdentifiers, const QString& relationshipRole) {
    const auto role = roleFrom(relationshipRole);
    if (!role) {
        model_.setErrorMessage(QString::fromUtf8(kUnknownRole));
        return false;
    }
    return saveRelationshipPerson(personName.toStdString(), toStrings(aliases), messagesConversationID,
                                  toStrings(photoAssetIdentifiers), *role);
}

QVariant PeopleFacet::personForConversation(qint64 messagesConversationID) const {
    const auto person = relationshipPerson(messagesConversationID);
    return person ? toVariant(person->toJSON()) : QVariant();
}

bool PeopleFacet::updateRole(const QString& personID, const QString& relationshipRole) {
    const auto role = roleFrom(relationshipRole);
    if (!role || !*role) {
        model_.setErrorMessage(QString::fromUtf8(kUnknownRole));
        return false;
    }
    return updateRelationshipPersonRole(personID.toStdString(), **role);
}

bool PeopleFacet::updateKeepsakes(const QString& personID, const QVariantList& keepsakes) {
    std::vector<relationships::RelationshipKeepsake> decoded;
    try {
        for (const auto& item : keepsakes) {
            decoded.push_back(relationships::RelationshipKeepsake::fromJSON(
                nlohmann::ordered_json::parse(QJsonDocument::fromVariant(item).toJson().toStdString())));
        }
    } catch (const std::exception&) {
        model_.setErrorMessage(toQString(platform::linuxWording("Could not save that change on this Mac. Please try again.")));
        return false;
    }
    return updatePersonKeepsakes(personID.toStdString(), [decoded](RelationshipPerson& p) { p.keepsakes = decoded; });
}

bool PeopleFacet::linkVelmoraProfile(const QString& personID, const QString& velmoraUserID) {
    return storeProfileLink(personID.toStdString(), velmoraUserID.toStdString());
}

bool PeopleFacet::unlinkVelmoraProfile(const QString& personID) { return storeProfileLink(personID.toStdString(), {}); }

// Linking prefers the account's picture; unlinking gives the local one back.
bool PeopleFacet::storeProfileLink(const std::string& personID, const std::string& userID, SaveOutcome outcome) {
    return updatePersonKeepsakes(
        personID,
        [userID](RelationshipPerson& p) {
            if (userID.empty()) {
                p.velmoraUserID.reset();
            } else {
                p.velmoraUserID = userID;
            }
            p.prefersVelmoraPhoto = !userID.empty();
        },
        std::move(outcome));
}

bool PeopleFacet::togglePrefersVelmoraPhoto(const QString& personID) {
    return updatePersonKeepsakes(personID.toStdString(),
                                 [](RelationshipPerson& p) { p.prefersVelmoraPhoto = !p.prefersVelmoraPhoto; });
}

void PeopleFacet::loadLinkablePeople() {
    auto load = [](QPointer<PeopleFacet> self) -> QCoro::Task<> {
        QVariantList list;
        try {
            const auto people = co_await self->velmoraPeopleForLinking();
            for (const auto& person : people) list.append(toVariant(person.toJSON()));
        } catch (const std::exception& error) {
            if (self) self->model_.setErrorMessage(toQString(std::string(error.what())));
            co_return;
        }
        if (self) Q_EMIT self->linkablePeopleReady(list);
    };
    QCoro::connect(load(this), this, [] {});
}

void PeopleFacet::openPeopleConversation(const QString& name, const QString& prompt) {
    QCoro::connect(preparePeopleConversation(name, prompt), this, [](bool) {});
}

QVariant PeopleFacet::relationshipReplaySourceVariant() const {
    const auto* source = relationshipReplaySource();
    return source ? toVariant(vault::encodeJSON(*source)) : QVariant();
}

QVariantList PeopleFacet::relationshipMentionCandidatesVariant() const {
    QVariantList list;
    for (const auto& candidate : relationshipMentionCandidates()) {
        QStringList mentions;
        for (const auto& mention : candidate.userMentions) mentions.append(toQString(mention));
        list.append(QVariantMap{{QStringLiteral("id"), toQString(candidate.id())},
                                {QStringLiteral("name"), toQString(candidate.name)},
                                {QStringLiteral("mentionCount"), candidate.mentionCount},
                                {QStringLiteral("userMentions"), mentions},
                                {QStringLiteral("updatedAt"), toVariant(relationships::writeDate(candidate.updatedAt))}});
    }
    return list;
}

QVariant PeopleFacet::installedVisionModelVariant() const {
    const auto descriptor = installedVisionModelDescriptor();
    if (!descriptor) return {};
    return QVariantMap{{QStringLiteral("id"), toQString(descriptor->id)},
                       {QStringLiteral("displayName"), toQString(descriptor->displayName)},
                       {QStringLiteral("compactDisplayName"), toQString(descriptor->compactDisplayName())}};
}

}  // namespace velmora::app
