#include "view_rules.h"

#include <cmath>

#include "ui/chat/unicode_text.h"
#include "ui/focus_in_view.h"
#include "ui/linux_wording.h"

#include <QHash>
#include <vector>

#include "ui/pet_motion.h"
#include "vault/local_data_vault_source_kind.h"
#include "vault/local_tolva_trait.h"

namespace velmora::ui {

QString ViewRules::latestTolvaLine(const QVariantList& messages) {
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        const QVariantMap message = it->toMap();
        if (message.value("role").toString() != QLatin1String("assistant")) continue;
        const QString text = message.value("text").toString().trimmed();
        if (!text.isEmpty()) return text;
    }
    return QStringLiteral("I can hang out here while Velmora Local runs.");
}

QString ViewRules::petStatusLine(bool isSending, const QString& thinkingSummary, const QString& laneTitle,
                                 const QString& laneSubtitle) {
    if (isSending) {
        if (!thinkingSummary.isNull()) return thinkingSummary;
        return laneTitle + QStringLiteral(" is replying...");
    }
    return laneTitle + QStringLiteral(" - ") + laneSubtitle;
}

int ViewRules::characterCount(const QString& text) { return static_cast<int>(chat::unicode::characterCount(text)); }

double ViewRules::presenceAfterDraftChange(double presence, const QString& oldDraft, const QString& newDraft) {
    return ui::presenceAfterDraftChange(presence, characterCount(oldDraft), characterCount(newDraft));
}

double ViewRules::presenceAfterTap(double presence) { return ui::presenceAfterTap(presence); }

double ViewRules::presenceAfterDecayTick(double presence) { return ui::presenceAfterDecayTick(presence); }

bool ViewRules::isBlank(const QString& text) { return chat::unicode::isBlank(text); }

QString ViewRules::privacySubtitle(bool hasVerifiedLocalReply, bool modelReady) {
    if (hasVerifiedLocalReply) return QStringLiteral("Basic local check passed");
    if (modelReady) return QStringLiteral("Local model installed");
    return QStringLiteral("Nothing leaves automatically");
}

QVariantMap ViewRules::storyCard(const QString& tab) {
    struct Story {
        const char* tab;
        const char* symbol;
        const char* title;
        const char* body;
    };
    static constexpr Story stories[] = {
        {"profile", "heart.text.square.fill", "Your living story",
         "Review what Tolva knows, where it came from, and what stays tentative."},
        {"connections", "person.2.fill", "People, in context", "An optional part of what Tolva knows about your world."},
        {"wallet", "lock.shield.fill", "Quiet value",
         "Watch-only wallets and private offers, without sharing keys or sensitive context."},
        {"models", "memorychip.fill", "Runs here", "Choose the local intelligence that powers private Tolva."},
    };
    for (const Story& story : stories) {
        if (tab == QLatin1String(story.tab)) {
            return {{"symbol", story.symbol}, {"title", story.title}, {"body", story.body}};
        }
    }
    return {};
}

bool ViewRules::isShownByDownloadRow(const QString& message, const QVariantList& downloadRows) {
    if (message.isEmpty()) return false;
    for (const QVariant& row : downloadRows) {
        const QVariantMap transfer = row.toMap().value("transfer").toMap();
        if (transfer.value("state").toString() == QLatin1String("failed") &&
            transfer.value("message").toString() == message) {
            return true;
        }
    }
    return false;
}

QVariantList ViewRules::firstItems(const QVariantList& items, int count) {
    return count >= items.size() ? items : items.mid(0, count);
}

double ViewRules::wholeRowsHeight(double room, const QList<double>& rowEnds, double offset) {
    double height = 0;
    for (const double rowEnd : rowEnds) {
        const double end = rowEnd + offset;
        if (end <= room && end > height) height = end;
    }
    return height > 0 ? std::ceil(height) + 1 : room;
}

bool ViewRules::isLane(const QString& conversationSource, const QString& lane) {
    const auto folded = [](const QString& text) { return text.toLower().remove(QLatin1Char('_')); };
    return folded(conversationSource) == folded(lane);
}

QString ViewRules::laneDescription(const QString& conversationSource) {
    if (isLane(conversationSource, QStringLiteral("velmora"))) {
        return linuxWording(QStringLiteral("Tolva is your remote, synced Velmora conversation. It uses cloud Velmora "
                                           "continuity; local-only vault sources and private chat turns stay on this Mac."));
    }
    if (isLane(conversationSource, QStringLiteral("chatGPT"))) {
        return QStringLiteral(
            "Legacy imported ChatGPT conversations now open through Private Tolva and stay on this machine.");
    }
    return QStringLiteral(
        "Private Tolva stays on this machine. It can use the on-device vault snapshot, memories, recaps, traits, "
        "Tolva read, connected-source summaries, and private uploads without sending chat turns to the Velmora "
        "solo thread.");
}

QString ViewRules::memoryPolicyTitle(const QString& memoryPolicy) {
    if (memoryPolicy == QLatin1String("light")) return QStringLiteral("Light memory");
    if (memoryPolicy == QLatin1String("deep")) return QStringLiteral("Deep memory");
    return QStringLiteral("Steady memory");
}

QString ViewRules::sourceIconName(const QString& sourceKind) {
    static const QHash<QString, QString> icons{
        {"profile", "person.crop.circle.fill"},
        {"traits", "sparkles"},
        {"tolvaRead", "heart.text.square.fill"},
        {"localChatGPT", "square.and.arrow.down.on.square"},
        {"relationshipReplay", "message.and.waveform.fill"},
        {"calendar", "calendar"},
        {"reminders", "checklist"},
        {"contacts", "person.2.fill"},
        {"activity", "chart.bar.xaxis"},
        {"mail", "envelope.fill"},
        {"discord", "bubble.left.and.bubble.right.fill"},
        {"browserHistory", "globe"},
        {"generatedImages", "photo.on.rectangle.angled"},
        {"memories", "brain.head.profile"},
        {"threads", "text.bubble.fill"},
        {"connectedApp", "link.circle.fill"},
    };
    return icons.value(sourceKind, QStringLiteral("link.circle.fill"));
}

QString ViewRules::sourceKindTitle(const QString& sourceKind) {
    const auto kind = vault::sourceKindFromRawValue(sourceKind.toStdString());
    return kind ? QString::fromUtf8(vault::title(*kind)) : sourceKind;
}

QString ViewRules::sourceCountsLine(const QString& kindTitle, qint64 documentCount, qint64 recordCount) {
    return kindTitle + QStringLiteral(" • ") + QString::number(documentCount) + QStringLiteral(" docs • ") +
           QString::number(recordCount) + QStringLiteral(" records");
}

QString ViewRules::confidenceLabel(double confidence) {
    vault::LocalTolvaTrait trait;
    trait.confidence = confidence;
    return QString::fromStdString(trait.confidenceLabel());
}

void ViewRules::bringIntoView(QQuickItem* item) {
    if (!item) return;
    // Something just made or shown may wait for its layout until the next frame: the layouts
    // around it are done first, outermost first, so it is scrolled to where it will stand.
    std::vector<QQuickItem*> around;
    for (QQuickItem* at = item; at; at = at->parentItem()) around.push_back(at);
    for (auto at = around.rbegin(); at != around.rend(); ++at) (*at)->ensurePolished();
    scrollIntoView(item);
}

}  // namespace velmora::ui
