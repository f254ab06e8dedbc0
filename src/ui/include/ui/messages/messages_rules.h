#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariantList>

// The Messages companion's texts, bands, role table and enablement, as pure functions the
// screen's views call through MessagesRules.
namespace velmora::ui::messages::rules {

// Relationship roles in the order every role menu offers them.
QStringList reviewChoices();
QString roleTitle(const QString& role);
QString roleShortLabel(const QString& role);
QString roleSymbol(const QString& role);

QString insightKindSymbol(const QString& kind);
// The band word that stands for an insight's confidence (NaN is the lowest band).
QString confidenceBand(double confidence);
// "<band> • <n> signals".
QString evidenceLine(double confidence, int evidenceCount);
QString reviewSubtitle(int analyzedSentMessageCount, const QString& dateRangeLabel);

QString importanceLabel(double importanceScore);
QString suggestionBand(double confidence);
QString suggestionLine(const QString& selectedRole, const QString& suggestedRole, double confidence,
                       const QStringList& reasons);
// Empty when no other local document mentions the person.
QString localContextLine(int matchCount, const QStringList& sourceTitles);
// The titles of the first three insights, joined with " • ".
QString insightTitlesLine(const QVariantList& insights);
QString batchHeaderLine(int candidateCount);

// The name after trimming has at least two characters.
bool isUsableName(const QString& name);
QString initials(const QString& name);
QString conversationCountLine(int sentMessageCount, int messageCount);
// The date in the locale's abbreviated style, no time; empty for an invalid date.
QString abbreviatedDate(const QDateTime& date, const QString& locale, const QTimeZone& zone);
// The narrowest analysis window ("ninetyDays", "oneYear", "allTime") whose range holds a
// conversation's last message, when the chosen window's range does not; "" when it does, when
// the date is unknown or the window is not one of the three.
QString windowHoldingLastMessage(const QDateTime& lastMessageAt, const QString& window, const QDateTime& now);
// What the window picker says then, and its button: "Use All time".
QString windowHint(const QDateTime& lastMessageAt, const QString& locale, const QTimeZone& zone);
QString useWindowTitle(const QString& window);
QString connectPersonTitle(bool hasSavedPerson);
QString peopleMapButtonTitle(bool isAnalyzing, bool hasCandidates);
bool peopleMapButtonEnabled(bool isAnalyzing, int analyzableCount, bool contactsAvailable, bool hasSavedPeople);
// While a batch runs: "Analysing 3 of 24 conversations…"; empty when nothing is counted.
QString analysisProgressText(int done, int total);

QString bridgeDisplayName(const QString& personName);
QString bridgePhotosTitle(int photoCount);
QString bridgeAccessibleName(int photoCount, const QString& personName);
QString photoBlockTitle(int photoCount);

QString savedHeaderLine(int namesHeard, const QString& summary);
QString connectionSummary(const QString& role, const QStringList& aliases, int photoCount);
QString roleChangedNotice(const QString& name, const QString& role);
QString mentionLine(int mentionCount);
QString forgetTitle(const QString& name);
// The first (at most four) approved notes whose tags hold "person-id-<id>" exactly.
QVariantList personNotes(const QVariant& replaySource, const QString& personID);
QString visionCaption(const QVariant& visionModel);

}  // namespace velmora::ui::messages::rules
