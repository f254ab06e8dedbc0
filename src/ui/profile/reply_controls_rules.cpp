#include "profile/reply_controls_rules.h"

#include "view_rules.h"

namespace velmora::ui::profile::rules {
namespace {

struct Toggle {
    const char* flag;
    const char* title;
    bool needsChatGPT;
};

constexpr Toggle kToggles[] = {
    {"includeTraits", "Traits", false},
    {"includeMemories", "Memories", false},
    {"includeConnectedSources", "Connected sources", false},
    {"includeLifeThreads", "Life threads", false},
    {"includeRecentSoloThread", "Recent Velmora solo thread", false},
    {"includeChatGPTTopics", "Linked ChatGPT topics", true},
    {"includeChatGPTCustomInstructions", "ChatGPT custom instructions", true},
};

constexpr int kShownSessions = 6;

}  // namespace

QVariantList replyToggles(const QVariantMap& settings, bool hasChatGPTConnection) {
    QVariantList rows;
    for (const auto& toggle : kToggles) {
        if (toggle.needsChatGPT && !hasChatGPTConnection) continue;
        const QString flag = QString::fromLatin1(toggle.flag);
        rows.append(QVariantMap{{"flag", flag},
                                {"title", QString::fromUtf8(toggle.title)},
                                {"on", settings.value(flag, true).toBool()}});
    }
    return rows;
}

QVariantList laneChips(const QString& conversationSource, bool onVelmoraReplyPath, bool hasSoloThread,
                       const QString& privateAvailabilityLabel) {
    const bool velmoraLane = ViewRules::isLane(conversationSource, QStringLiteral("velmora"));
    return {
        QVariantMap{{"id", "velmora"},
                    {"title", "Tolva"},
                    {"subtitle", hasSoloThread ? "Synced Velmora solo thread" : "Needs a Velmora solo thread"},
                    {"active", velmoraLane && onVelmoraReplyPath}},
        QVariantMap{{"id", "private"},
                    {"title", "Private Tolva"},
                    {"subtitle", privateAvailabilityLabel},
                    {"active", ViewRules::isLane(conversationSource, QStringLiteral("privateTolva"))}},
    };
}

QVariantList sessionChips(const QVariantList& sessions, const QString& activeSessionID,
                          const QString& conversationSource) {
    QVariantList chips;
    if (sessions.isEmpty()) return chips;
    const bool privateLane = ViewRules::isLane(conversationSource, QStringLiteral("privateTolva"));
    chips.append(QVariantMap{{"sessionID", QString()},
                             {"fresh", true},
                             {"title", "Fresh private"},
                             {"subtitle", QString::fromUtf8("Fully local \u00b7 maximum private context")},
                             {"active", activeSessionID.isEmpty() && privateLane}});
    for (qsizetype i = 0; i < sessions.size() && i < kShownSessions; ++i) {
        const QVariantMap session = sessions[i].toMap();
        const QString id = session.value("id").toString();
        chips.append(QVariantMap{
            {"sessionID", id},
            {"fresh", false},
            {"title", session.value("title").toString()},
            {"subtitle", QString::fromUtf8("Private Tolva \u2022 ") + session.value("modelDisplayName").toString()},
            {"active", !activeSessionID.isEmpty() && activeSessionID == id}});
    }
    return chips;
}

QString sessionsEmptyText(bool modelReady) {
    return modelReady ? QStringLiteral("Start a Private Tolva conversation and it will show up here for quick switching.")
                      : QStringLiteral("Private Tolva sessions appear here once the local runtime can reply.");
}

}  // namespace velmora::ui::profile::rules
