#include "ui/messages/messages_rules.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <QHash>
#include <algorithm>
#include <QVariantMap>
#include <cmath>
#include <memory>

#include "app/people/people_screen_rules.h"
#include "records/enum_coding.h"
#include "relationships/relationship_text.h"
#include "relationships/replay_records.h"

namespace velmora::ui::messages::rules {
namespace {

struct Role {
    const char* name;
    const char* title;
    const char* shortLabel;
    const char* symbol;
};

// reviewChoices order: past relationship first, undecided last.
constexpr Role kRoles[] = {
    {"pastRomantic", "Past relationship", "Ex", "heart.slash.fill"},
    {"currentRomantic", "Current love / dating", "Romantic", "heart.fill"},
    {"family", "Family", "Family", "house.and.flag.fill"},
    {"friend", "Friend", "Friend", "person.2.fill"},
    {"coworker", "Coworker", "Coworker", "briefcase.fill"},
    {"other", "Someone else", "Other", "circle.hexagongrid.fill"},
    {"unconfirmed", "Not sure yet", "Not sure", "questionmark.circle.fill"},
};

const Role& role(const QString& name) {
    for (const Role& r : kRoles) {
        if (name == QLatin1String(r.name)) return r;
    }
    return kRoles[6];  // an unknown name reads as undecided
}

QString bullet() { return QStringLiteral(" \u2022 "); }
QString plural(int count) { return count == 1 ? QString() : QStringLiteral("s"); }

}  // namespace

QStringList reviewChoices() {
    QStringList out;
    for (const Role& r : kRoles) out << QString::fromLatin1(r.name);
    return out;
}
QString roleTitle(const QString& name) { return QString::fromUtf8(role(name).title); }
QString roleShortLabel(const QString& name) { return QString::fromUtf8(role(name).shortLabel); }
QString roleSymbol(const QString& name) { return QString::fromUtf8(role(name).symbol); }

QString insightKindSymbol(const QString& kind) {
    static const QHash<QString, QString> symbols{
        {"care", "heart.fill"},           {"planning", "calendar.badge.clock"},
        {"affection", "heart.text.square.fill"}, {"repair", "arrow.triangle.2.circlepath"},
        {"play", "face.smiling.fill"},    {"depth", "text.alignleft"},
        {"momentum", "sparkles"}};
    return symbols.value(kind, QStringLiteral("sparkles"));
}

QString confidenceBand(double confidence) {
    if (std::isnan(confidence)) return QStringLiteral("Worth noticing");
    if (confidence >= 0.82) return QStringLiteral("Strong pattern");
    if (confidence >= 0.68) return QStringLiteral("Clear signal");
    return QStringLiteral("Worth noticing");
}

QString evidenceLine(double confidence, int evidenceCount) {
    return confidenceBand(confidence) + bullet() + QString::number(evidenceCount) + QStringLiteral(" signals");
}

QString reviewSubtitle(int analyzedSentMessageCount, const QString& dateRangeLabel) {
    return QString::number(analyzedSentMessageCount) + QStringLiteral(" sent messages \u2022 ") + dateRangeLabel;
}

QString importanceLabel(double score) {
    if (score >= 0.78) return QStringLiteral("Inner-circle signal");
    if (score >= 0.58) return QStringLiteral("Meaningful connection");
    return QStringLiteral("Part of your constellation");
}

QString suggestionBand(double confidence) {
    if (confidence >= 0.88) return QStringLiteral("Strong suggestion");
    if (confidence >= 0.7) return QStringLiteral("Possible fit");
    return QStringLiteral("Needs your read");
}

QString suggestionLine(const QString& selectedRole, const QString& suggestedRole, double confidence,
                       const QStringList& reasons) {
    if (selectedRole != suggestedRole) return QStringLiteral("Relationship label changed by you");
    return QStringLiteral("Tolva suggestion \u2022 ") + suggestionBand(confidence) + bullet() +
           (reasons.isEmpty() ? QStringLiteral("Needs your read") : reasons.first());
}

QString localContextLine(int matchCount, const QStringList& sourceTitles) {
    if (matchCount < 1) return {};
    return QStringLiteral("Also appears in ") + sourceTitles.join(QStringLiteral(", ")) + bullet() +
           QString::number(matchCount) + QStringLiteral(" local context match") +
           (matchCount == 1 ? QString() : QStringLiteral("es"));
}

QString insightTitlesLine(const QVariantList& insights) {
    QStringList titles;
    for (qsizetype i = 0; i < std::min<qsizetype>(insights.size(), 3); ++i) {
        titles << insights[i].toMap().value(QStringLiteral("title")).toString();
    }
    return titles.join(bullet());
}

QString batchHeaderLine(int count) {
    return QString::number(count) + QStringLiteral(" familiar one-to-one thread") + plural(count) +
           QStringLiteral(" are ready. Tolva suggested how each person fits; you make the final call.");
}

bool isUsableName(const QString& name) {
    return relationships::text::characterCount(name.trimmed().toStdString()) >= 2;
}

QString initials(const QString& name) { return QString::fromStdString(app::people::initials(name.toStdString())); }

QString conversationCountLine(int sent, int total) {
    return QStringLiteral("%1 sent \u2022 %2 total").arg(sent).arg(total);
}

QString abbreviatedDate(const QDateTime& date, const QString& locale, const QTimeZone& zone) {
    if (!date.isValid()) return {};
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icu::Locale(locale.toStdString().c_str())));
    if (!format) return date.toTimeZone(zone).date().toString(Qt::ISODate);
    const QByteArray zoneID = zone.id();
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneID.toStdString())));
    icu::UnicodeString out;
    format->format(static_cast<UDate>(date.toMSecsSinceEpoch()), out);
    std::string text;
    out.toUTF8String(text);
    return QString::fromStdString(text);
}

QString windowHoldingLastMessage(const QDateTime& lastMessageAt, const QString& window, const QDateTime& now) {
    using relationships::RelationshipReplayWindow;
    const auto chosen = records::fromRawValue<RelationshipReplayWindow>(window.toStdString());
    if (!chosen || !lastMessageAt.isValid() || !now.isValid()) return {};
    const auto date = [](const QDateTime& at) {
        return relationships::Date(std::chrono::milliseconds(at.toMSecsSinceEpoch()));
    };
    const auto holds = [&](RelationshipReplayWindow w) {
        const auto cutoff = relationships::cutoffDate(w, date(now));
        return !cutoff || date(lastMessageAt) >= *cutoff;
    };
    if (holds(*chosen)) return {};
    for (const auto w : {RelationshipReplayWindow::ninetyDays, RelationshipReplayWindow::oneYear}) {
        if (w > *chosen && holds(w)) return QString::fromUtf8(records::rawValue(w).data());
    }
    return QStringLiteral("allTime");
}

QString windowHint(const QDateTime& lastMessageAt, const QString& locale, const QTimeZone& zone) {
    return QStringLiteral("Nothing in this range: this thread's last message is from %1.")
        .arg(abbreviatedDate(lastMessageAt, locale, zone));
}

QString useWindowTitle(const QString& window) {
    const auto parsed = records::fromRawValue<relationships::RelationshipReplayWindow>(window.toStdString());
    return parsed ? QStringLiteral("Use ") + QString::fromStdString(relationships::displayLabel(*parsed)) : QString();
}

QString connectPersonTitle(bool hasSavedPerson) {
    return hasSavedPerson ? QStringLiteral("Update this person") : QStringLiteral("Connect this person");
}

QString peopleMapButtonTitle(bool isAnalyzing, bool hasCandidates) {
    if (isAnalyzing) return QStringLiteral("Building your people map\u2026");
    return hasCandidates ? QStringLiteral("Refresh my people map") : QStringLiteral("Build my people map");
}

bool peopleMapButtonEnabled(bool isAnalyzing, int analyzableCount, bool contactsAvailable, bool hasSavedPeople) {
    return !isAnalyzing && analyzableCount > 0 && (contactsAvailable || hasSavedPeople);
}

QString analysisProgressText(int done, int total) {
    if (total <= 0) return {};
    return QStringLiteral("Read %1 of %2 conversations").arg(std::min(done, total)).arg(total);
}

QString bridgeDisplayName(const QString& personName) {
    const QString trimmed = personName.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Name them") : trimmed;
}

QString bridgePhotosTitle(int count) {
    return count > 0 ? QStringLiteral("Photos ") + QString::number(count) : QStringLiteral("Choose Photos");
}

QString bridgeAccessibleName(int count, const QString& personName) {
    return QStringLiteral("Tolva chat, Messages, and ") + QString::number(count) +
           QStringLiteral(" chosen Photos linked for ") + bridgeDisplayName(personName);
}

QString photoBlockTitle(int count) {
    if (count == 0) return QStringLiteral("Add a few photos that feel like them");
    return QString::number(count) + QStringLiteral(" private Photo") + plural(count) + QStringLiteral(" connected");
}

QString savedHeaderLine(int namesHeard, const QString& summary) {
    return QString::number(namesHeard) + QStringLiteral(" names Tolva has heard \u2022 ") + summary;
}

QString connectionSummary(const QString& roleName, const QStringList& aliases, int photoCount) {
    QStringList parts{roleTitle(roleName)};
    if (!aliases.isEmpty()) parts << QStringLiteral("Also ") + aliases.join(QStringLiteral(", "));
    parts << QStringLiteral("Tolva chat + Messages");
    if (photoCount > 0) parts << QString::number(photoCount) + QStringLiteral(" Photo") + plural(photoCount);
    return parts.join(bullet());
}

QString roleChangedNotice(const QString& name, const QString& roleName) {
    return QStringLiteral("Tolva will remember ") + name + QStringLiteral(" as ") + roleTitle(roleName).toLower() +
           QStringLiteral(".");
}

QString mentionLine(int count) {
    return QString::number(count) + QStringLiteral(" moment") + plural(count) +
           QStringLiteral(" in your private Tolva chat \u2022 not connected yet");
}

QString forgetTitle(const QString& name) {
    return QStringLiteral("Forget ") + (name.isEmpty() ? QStringLiteral("this person") : name) + QStringLiteral("?");
}

QVariantList personNotes(const QVariant& replaySource, const QString& personID) {
    const QString tag = QStringLiteral("person-id-") + personID;
    QVariantList out;
    for (const QVariant& document : replaySource.toMap().value(QStringLiteral("documents")).toList()) {
        const QVariantMap map = document.toMap();
        if (!map.value(QStringLiteral("tags")).toStringList().contains(tag)) continue;
        out << map;
        if (out.size() == 4) break;
    }
    return out;
}

QString visionCaption(const QVariant& visionModel) {
    const QString name = visionModel.toMap().value(QStringLiteral("compactDisplayName")).toString();
    return (name.isEmpty() ? QStringLiteral("Vision model") : name) + QStringLiteral(" \u2022 no upload");
}

}  // namespace velmora::ui::messages::rules
