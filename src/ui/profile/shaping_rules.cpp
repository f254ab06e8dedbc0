#include "profile/shaping_rules.h"

#include "assistant/identity_settings.h"
#include "ui/linux_wording.h"

namespace velmora::ui::profile::rules {
namespace {

using assistant::AssistantMemoryPolicy;
using assistant::AssistantMode;

QString text(std::string_view value) { return QString::fromUtf8(value.data(), qsizetype(value.size())); }

AssistantMode modeOf(const QString& raw) {
    return assistant::modeFromRaw(raw.toStdString()).value_or(assistant::AssistantIdentitySettings{}.mode);
}

AssistantMemoryPolicy policyOf(const QString& raw) {
    return assistant::memoryPolicyFromRaw(raw.toStdString()).value_or(assistant::AssistantIdentitySettings{}.memoryPolicy);
}

const char* policyDescription(AssistantMemoryPolicy policy) {
    switch (policy) {
    case AssistantMemoryPolicy::light:
        return "Best when you want the assistant fresh and flexible. It keeps the essentials nearby without dragging "
               "too much history into every reply.";
    case AssistantMemoryPolicy::steady:
        return "Best default. It carries stable preferences, recurring context, and active emotional tone without "
               "overloading the answer.";
    case AssistantMemoryPolicy::deep:
        return "Best when you want the assistant to keep more long-running context, patterns, and unresolved "
               "emotional texture alive across sessions.";
    }
    return "";
}

}  // namespace

QString setupIntro() {
    return linuxWording(QStringLiteral("Tolva runs locally on this Mac, keeps your vault nearby, and adapts its stance "
                                       "automatically from the conversation."));
}

QVariantList setupStats(const QVariantMap& identity) {
    return {QVariantMap{{"label", "Resident"}, {"value", text(assistant::title(assistant::AssistantResident::tolva))}},
            QVariantMap{{"label", "Mode"}, {"value", modeTitle(identity.value("mode").toString())}},
            QVariantMap{{"label", "Memory"},
                        {"value", text(assistant::title(policyOf(identity.value("memoryPolicy").toString())))}},
            QVariantMap{{"label", "Context"}, {"value", "Velmora"}}};
}

QString modeTitle(const QString& mode) { return text(assistant::title(modeOf(mode))); }

QString stanceDescription(const QString& mode) {
    switch (modeOf(mode)) {
    case AssistantMode::companion:
        return QStringLiteral("Keeps the conversation natural, close, and emotionally attuned without over-structuring "
                              "every reply.");
    case AssistantMode::builder:
        return QStringLiteral("Shifts toward structure, sequencing, and making things real instead of staying purely "
                              "reflective.");
    case AssistantMode::romantic:
        return QStringLiteral("Brings in chemistry reading, text help, and relational nuance when the user wants "
                              "love-life depth.");
    case AssistantMode::strategy:
        return QStringLiteral("Leans direct and decisive, with stronger prioritization, risk reads, and next-step "
                              "clarity.");
    case AssistantMode::lore:
        return QStringLiteral("Zooms out into the user's mythology, recurring patterns, personal canon, and emotional "
                              "through-lines.");
    }
    return {};
}

QString currentStance(const QString& mode) { return QStringLiteral("Current stance: ") + modeTitle(mode); }

QVariantList memoryPolicyTiles(const QString& currentPolicy) {
    const auto current = policyOf(currentPolicy);
    QVariantList tiles;
    for (const auto policy : assistant::kAllMemoryPolicies) {
        tiles.append(QVariantMap{{"policy", text(assistant::rawValue(policy))},
                                 {"title", text(assistant::title(policy))},
                                 {"tagline", text(assistant::subtitle(policy))},
                                 {"selected", policy == current}});
    }
    return tiles;
}

QVariantMap memoryPolicyDetails(const QString& policyName) {
    const auto policy = policyOf(policyName);
    // The prompt's own account of the policy, one line per fact in this order.
    const auto& lines = assistant::promptInstructions(policy);
    static const char* const kFactTitles[] = {"Remembers", "Summarizes", "Carries forward", "Tone"};
    QVariantList facts;
    for (size_t i = 0; i < std::size(kFactTitles) && i < lines.size(); ++i) {
        facts.append(QVariantMap{{"title", QString::fromLatin1(kFactTitles[i])}, {"detail", QString::fromStdString(lines[i])}});
    }
    return {{"title", text(assistant::title(policy))},
            {"description", QString::fromUtf8(policyDescription(policy))},
            {"facts", facts}};
}

}  // namespace velmora::ui::profile::rules
