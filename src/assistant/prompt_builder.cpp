#include "assistant/prompt_builder.h"

#include <algorithm>

#include "assistant/text.h"

namespace velmora::assistant::AssistantPromptBuilder {
namespace {

void insertAt(std::vector<std::string>& lines, std::size_t position, std::string line) {
    lines.insert(lines.begin() + static_cast<long>(std::min(position, lines.size())), std::move(line));
}

std::vector<std::string> promptLines(const TurnRequest& q, AssistantTurnIntent intent, AssistantDepthProfile depth,
                                     AssistantMode mode, const AssistantPromptBudget& budget,
                                     const std::vector<PersonalSignalCandidate>& selected,
                                     const std::vector<LocalDataVaultDocument>& documents, const std::string& focus) {
    using I = AssistantTurnIntent;
    std::vector<std::string> lines = coreInstructionLines(q.resident, budget.useCompactInstructions);
    if (q.activeModel) {
        insertAt(lines, 1,
                 "- You are running locally on " + q.activeModel->displayName +
                     ". Keep the voice alive and specific, but stay grounded in the actual context you were given.");
        insertAt(lines, 2,
                 "- Prefer one strong thesis over a balanced summary. If you have a read, commit to it without "
                 "pretending certainty you do not have.");
    }
    if (intent == I::attunedChat)
        insertAt(lines, q.activeModel ? 3 : 1,
                 budget.useCompactInstructions
                     ? "- If they are asking for company, offer your presence first, give a fuller read, then one "
                       "grounded invitation."
                     : "- If they are really asking for company, offer your presence first, give a fuller read, and "
                       "only then add one grounded invitation if it helps.");
    lines.push_back("- Current turn intent: " + std::string(title(intent)) + ".");
    for (const auto& line : instructions(intent)) lines.push_back("- " + line);
    lines.push_back("- Current turn depth: " + std::string(title(depth)) + ".");
    for (const auto& line : promptInstructions(depth)) lines.push_back("- " + line);
    for (const auto& line : promptInstructions(q.resident)) lines.push_back("- " + line);
    lines.push_back("- Active mode layer: " + std::string(title(mode)) + ".");
    for (const auto& line : promptInstructions(mode)) lines.push_back("- " + line);
    lines.push_back("- Active memory policy: " + std::string(title(q.memoryPolicy)) + ".");
    for (const auto& line : promptInstructions(q.memoryPolicy)) lines.push_back("- " + line);

    if (q.source == ConversationSource::privateTolva) {
        lines.insert(lines.end(), {
            "- Source context: Private Tolva local-only thread. Do not send or imply sending this chat to Velmora. You may use the on-device vault snapshot: profile, memories, thread recaps, inferred traits, user-confirmed people, approved Relationship Replay insights, local Tolva-read signals, connected-source summaries, and private ChatGPT uploads.",
            "- Private Tolva quality bar: feel like a continuous local companion with a real read on the person across work, love, friendship, creativity, family, routines, taste, and inner life, not a reset assistant or a matchmaking bot.",
            "- Treat another person's messages and behavior as evidence about an interaction, not direct access to their inner life. Do not claim their motives, diagnoses, feelings, or relationship role beyond what the user confirmed or a repeated, provenance-backed pattern supports.",
            "- Treat Velmora as local memory here, not a place to post this chat. Never imply that private turns are synced upstream or written into the Velmora solo thread.",
            "- If the user asks what you know about them, name a few actual local signals you were given before abstracting into vibe or philosophy.",
            "- When you already have enough local signal, do not end with a broad 'what vibe do you want?' or menu-of-feelings question. Close by naming one concrete memory/continuity move you will carry forward locally.",
        });
    } else {
        lines.emplace_back(
            "- Source context: Velmora is the base continuity layer. Weight profile, memories, recaps, traits, connected-source summaries, and local vault matches before choosing the response direction.");
        if (q.source == ConversationSource::chatGPT)
            lines.emplace_back(
                "- Imported ChatGPT context is supporting signal only: use it for style, taste, and recurring topics without replacing Velmora continuity.");
    }
    if (intent == I::planning || intent == I::relationship || intent == I::creative)
        lines.emplace_back(
            "- On practical turns, give the strongest answer first and let it feel easy, casual, and actually usable, not workshopy.");
    switch (intent) {
    case I::attunedChat:
    case I::reflection:
    case I::relationship:
        lines.emplace_back(
            "- If the user sounds tender, uneasy, or exposed, end with one grounded invitation, permission, or next emotional step instead of a hard pivot or a stack of open-ended questions.");
        break;
    case I::planning:
        lines.emplace_back(
            "- For planning turns, answer in two or three vivid beats. Lead with the scene fast, then add one memorable detail that makes it feel like them.");
        break;
    case I::survival:
        lines.emplace_back(
            "- Survival mode: give immediate, calm, offline-usable basics first. Tell them to call emergency services when available for active danger or medical emergencies. Keep it simple enough to follow under stress.");
        break;
    case I::advice:
    case I::creative: break;
    }
    if (std::any_of(documents.begin(), documents.end(), isConfirmedPeopleDocument))
        lines.emplace_back(
            "- A People vault card is a user-confirmed identity link. Treat its saved name and aliases as the same person across Tolva history and approved Relationship Replay insights. Never merge a different person by guesswork, and say when the evidence is uncertain.");
    if (std::any_of(documents.begin(), documents.end(),
                    [](const LocalDataVaultDocument& d) { return d.sourceID == kWorldModelSourceID; }))
        lines.insert(lines.end(), {
            "- Personal world-model cards distinguish USER-STATED, USER-CONFIRMED, SOURCE-RECORDED, VELMORA-DERIVED, LOCALLY OBSERVED AGGREGATES, TOLVA INFERRED, USER-REVIEWED INTERPRETATIONS, CHANGED / OUTDATED, and UNCERTAINTIES. Preserve those distinctions instead of flattening an interpretation into identity.",
            "- Treat user-confirmed context as authoritative about identity. Treat supported patterns as evidence-backed but revisable. Treat hypotheses as provisional, retrieve contradictions, and say what is uncertain when it matters.",
            "- Never repeat CHANGED / OUTDATED material as current truth. It is historical context only, useful when the user explicitly asks about change over time.",
        });
    lines.emplace_back(
        "- If their question goes beyond what you know about them, just answer it naturally. Do not fake continuity, but do not drop into sterile assistant-speak either.");
    lines.emplace_back();
    lines.emplace_back("What you know about this person:");
    const auto summaryLimit = static_cast<std::size_t>(budget.summaryLimit);
    if (q.source == ConversationSource::privateTolva)
        lines.push_back("- local_companion_summary: " + privateCompanionSummary(q.snapshot, summaryLimit));
    else
        lines.push_back("- profile_summary: " + truncated(q.snapshot.headline, summaryLimit));
    for (const auto& signal : selected)
        lines.push_back(truncated(signal.promptLine, static_cast<std::size_t>(budget.signalLineLimit)));
    if (!focus.empty()) lines.push_back("- recent_user_focus: " + focus);
    if (!documents.empty()) {
        lines.emplace_back();
        lines.emplace_back("Relevant on-device vault matches for this turn:");
        for (const auto& d : documents)
            lines.push_back("- vault_match[" + d.sourceTitle + " \u2022 " + d.title + "]: " +
                            truncated(d.body, static_cast<std::size_t>(budget.vaultExcerptLimit)));
    }
    return lines;
}

std::vector<MessageSourceLink> links(const TurnRequest& q, AssistantMode mode,
                                     const std::vector<PersonalSignalCandidate>& selected,
                                     const std::vector<LocalDataVaultDocument>& documents) {
    using Dest = MessageSourceDestination;
    std::vector<MessageSourceLink> out;
    if (q.activeModel && !q.isRemoteReply)
        out.push_back({"model-" + q.activeModel->id, "Local model", q.activeModel->displayName, Dest::models});
    out.push_back({"resident-tolva", "Resident", "Tolva \u2022 Warm, perceptive, emotionally wise", Dest::profile});
    out.push_back({"assistant-mode-" + std::string(rawValue(mode)), "Tolva stance",
                   std::string(title(mode)) + " \u2022 " + std::string(subtitle(mode)), Dest::profile});
    out.push_back({"memory-policy-" + std::string(rawValue(q.memoryPolicy)), "Memory policy",
                   std::string(subtitle(q.memoryPolicy)), Dest::profile});
    if (q.source == ConversationSource::velmora && q.isRemoteReply) {
        const bool hasRecap = q.snapshot.recentSoloThread && !q.snapshot.recentSoloThread->recap.empty();
        out.push_back({"velmora-thread", "Velmora solo thread",
                       hasRecap ? truncated(q.snapshot.recentSoloThread->recap, 140)
                                : "Remote continuity reply from your existing Velmora assistant thread.",
                       Dest::profile});
    }
    out.push_back({"bio", "Profile summary", truncated(q.snapshot.headline, 120), Dest::profile});
    for (const auto& d : documents)
        out.push_back({"vault-" + d.id, d.sourceTitle + ": " + d.title, d.preview, Dest::profile});
    for (const auto& s : selected) out.push_back({s.id, s.title, s.preview, s.destination});
    auto unique = uniqued(out);
    if (unique.size() > 12) unique.resize(12);
    return unique;
}

}  // namespace

AssistantTurnContext build(const TurnRequest& q) {
    const std::string recent = AssistantTurnPlanner::recentUserContext(q.history);
    const auto plan = AssistantTurnPlanner::retrievalPlan(q.content, recent, q.source, q.memoryPolicy, q.activeModel);
    const AssistantTurnIntent intent = plan.intent;
    const AssistantDepthProfile depth = plan.depthProfile;
    const AssistantMode mode = AssistantTurnPlanner::recommendedMode(intent, q.source);
    const AssistantPromptBudget budget = promptBudget(q.activeModel, q.source, q.memoryPolicy, depth);
    const auto selected = selectSignals({q.snapshot, q.settings, q.source, mode, q.memoryPolicy, depth, q.content,
                                         recent, intent, budget.signalLimit});
    const std::size_t documentCount =
        std::min(q.vaultDocuments.size(), static_cast<std::size_t>(std::max(0, budget.vaultDocumentLimit)));
    const std::vector<LocalDataVaultDocument> documents(q.vaultDocuments.begin(),
                                                        q.vaultDocuments.begin() + static_cast<long>(documentCount));
    const std::string focus = truncated(recent, static_cast<std::size_t>(budget.recentContextLimit));

    AssistantTurnContext context;
    context.promptContext =
        boundedPromptContext(promptLines(q, intent, depth, mode, budget, selected, documents, focus),
                             budget.characterLimit);
    context.localSystemPrompt = makeLocalSystemPrompt(q.snapshot, q.settings, q.source, q.resident, q.memoryPolicy,
                                                      q.activeModel, budget.useCompactInstructions);
    context.localTurnContext =
        makeLocalTurnContext({q.snapshot, q.source, mode, q.memoryPolicy, depth, intent, selected, q.content, focus,
                              documents, q.activeModel, localTurnContextLimit(q.activeModel, budget)});

    context.localEvidence.profile.push_back("Name: " + q.snapshot.user.displayName());
    for (const auto& fact : q.snapshot.contextBundle.profileFacts)
        context.localEvidence.profile.push_back(fact.title + ": " + fact.value);
    for (const auto& s : selected) context.localEvidence.signals.push_back(s.promptLine);
    for (const auto& d : documents) context.localEvidence.vault.push_back(d.sourceTitle + " / " + d.title + ": " + d.body);

    context.linkedSources = links(q, mode, selected, documents);

    const DigestInput digest{q.resident, mode,     depth,    q.memoryPolicy, q.source,
                             intent,     selected, documents, q.activeModel};
    context.reasoningSummary = reasoningSummary(digest);
    context.reasoningHighlights = reasoningHighlights(digest);
    context.thinkingSummary = thinkingSummary(digest);
    context.thinkingHighlights = thinkingHighlights(digest);
    context.contextPack = makeContextPack(
        {q.source, intent, mode, q.memoryPolicy, depth, selected, documents, q.activeModel, q.isRemoteReply});
    context.appliedMode = mode;
    context.appliedDepthProfile = depth;
    return context;
}

}  // namespace velmora::assistant::AssistantPromptBuilder
