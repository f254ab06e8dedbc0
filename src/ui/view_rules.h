#pragma once
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace velmora::ui {

// The small rules the shell's views apply to the controller's published values, kept out of
// QML so they can be tested on their own.
class ViewRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The newest assistant message with visible text, trimmed; a greeting when there is none.
    Q_INVOKABLE static QString latestTolvaLine(const QVariantList& messages);
    // The pet's status pill: the thinking summary or "<lane> is replying..." while a reply
    // runs, else "<lane> - <subtitle>".
    Q_INVOKABLE static QString petStatusLine(bool isSending, const QString& thinkingSummary,
                                             const QString& laneTitle, const QString& laneSubtitle);
    // User-perceived characters of a text.
    Q_INVOKABLE static int characterCount(const QString& text);
    Q_INVOKABLE static double presenceAfterDraftChange(double presence, const QString& oldDraft,
                                                       const QString& newDraft);
    Q_INVOKABLE static double presenceAfterTap(double presence);
    Q_INVOKABLE static double presenceAfterDecayTick(double presence);
    Q_INVOKABLE static bool isBlank(const QString& text);
    // Scrolls every flickable around the item so it shows: a result that appears below the fold.
    Q_INVOKABLE static void bringIntoView(QQuickItem* item);

    // Sidebar: the privacy card's subtitle, the story card of a non-chat tab, the listed sessions.
    Q_INVOKABLE static QString privacySubtitle(bool hasVerifiedLocalReply, bool modelReady);
    Q_INVOKABLE static QVariantMap storyCard(const QString& tab);
    Q_INVOKABLE static QVariantList firstItems(const QVariantList& items, int count);
    // The height of the threads' area that shows whole rows only: down to the end of the last
    // row (ends measured from offset) that fits in room, else all of room.
    Q_INVOKABLE static double wholeRowsHeight(double room, const QList<double>& rowEnds, double offset);

    // Whether a conversation source names the lane; sources come as stored ("PRIVATE_TOLVA")
    // or as case names ("privateTolva").
    Q_INVOKABLE static bool isLane(const QString& conversationSource, const QString& lane);

    // Context rail.
    Q_INVOKABLE static QString laneDescription(const QString& conversationSource);
    Q_INVOKABLE static QString memoryPolicyTitle(const QString& memoryPolicy);
    Q_INVOKABLE static QString sourceIconName(const QString& sourceKind);
    Q_INVOKABLE static QString sourceKindTitle(const QString& sourceKind);
    Q_INVOKABLE static QString sourceCountsLine(const QString& kindTitle, qint64 documentCount, qint64 recordCount);
    Q_INVOKABLE static QString confidenceLabel(double confidence);

    // Whether an error message is a download's failure that its row on the Models page already
    // shows with Retry (then no alert opens).
    Q_INVOKABLE static bool isShownByDownloadRow(const QString& message, const QVariantList& downloadRows);
};

}  // namespace velmora::ui
