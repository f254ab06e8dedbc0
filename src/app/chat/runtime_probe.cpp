// The developer's start-up check of the whole on-device path, asked for through the
// environment and reported on standard output.
#include "assistant/prompt_builder.h"
#include "assistant/text.h"
#include "app/chat/runtime_prompt.h"
#include "relationships/vision_prompt_builder.h"
#include <unistd.h>

#include <ostream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "account/api_client_error.h"
#include "app/app_model.h"
#include "app/app_services.h"
#include "app/chat/chat_facet.h"
#include "app/chat/context_cache.h"
#include "app/chat/runtime_prompt.h"
#include "app/chat/turn_context.h"
#include "app/chat/turn_rules.h"
#include "app/json_variant.h"
#include "app/worker.h"
#include "app/workspace/workspace_facet.h"
#include "assistant/prompt_builder.h"
#include "assistant/text.h"

namespace velmora::app {

namespace chat_detail {
std::string newID();
}  // namespace chat_detail

namespace {

constexpr const char* kPrefix = "[TolvaProbe] ";
constexpr const char* kConversationID = "debug-runtime-probe";

std::optional<std::string> lookup(const std::map<std::string, std::string>& environment, const char* name) {
    const auto it = environment.find(name);
    return it != environment.end() ? std::optional(it->second) : std::nullopt;
}

bool isOn(const std::optional<std::string>& value) {
    if (!value) return false;
    const auto v = assistant::text::lowercased(assistant::text::trimmed(*value));
    return v == "1" || v == "true" || v == "yes" || v == "on";
}

const char* boolText(bool value) { return value ? "true" : "false"; }

}  // namespace

std::vector<std::string> ChatFacet::debugProbeMessages(const std::map<std::string, std::string>& environment) {
    if (const auto raw = lookup(environment, "TOLVA_RUNTIME_PROBE_MESSAGES")) {
        const auto json = nlohmann::json::parse(*raw, nullptr, false);
        if (json.is_array() && std::all_of(json.begin(), json.end(), [](const auto& v) { return v.is_string(); })) {
            std::vector<std::string> messages;
            for (const auto& item : json) {
                auto text = assistant::text::trimmed(item.template get<std::string>());
                if (!text.empty()) messages.push_back(std::move(text));
            }
            if (!messages.empty()) return messages;
        }
    }
    if (const auto prompt = lookup(environment, "TOLVA_RUNTIME_PROBE_PROMPT")) return {*prompt};
    return {"Say hello in one sentence."};
}

std::map<std::string, std::string> ChatFacet::probeEnvironment() {
    std::map<std::string, std::string> found;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals == std::string_view::npos || !text.starts_with("TOLVA_RUNTIME_PROBE")) continue;
        found.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return found;
}

QCoro::Task<> ChatFacet::runDebugRuntimeProbeIfNeeded(std::map<std::string, std::string> environment,
                                                      std::ostream& out) {
    if (hasRunDebugRuntimeProbe_) co_return;
    hasRunDebugRuntimeProbe_ = true;
    if (!isOn(lookup(environment, "TOLVA_RUNTIME_PROBE"))) co_return;
    const auto line = [&out](const std::string& text) { out << kPrefix << text << '\n' << std::flush; };
    auto& store = *services_.localModelStore;
    auto transport = services_.localGemmaService->runtimeDriver();

    line("Starting local runtime probe");
    line(std::string("Runtime available: ") + boolText(services_.localGemmaService->runtimeAvailable()));
    std::vector<std::string> installed;
    for (const auto& d : store.installedDescriptors()) installed.push_back(d.id);
    line("Installed models: " + assistant::text::joined(installed, ", "));

    const auto previous = store.activeDescriptor();
    const auto activate = [&](const inference::LocalModelDescriptor& descriptor) {
        services_.defaults->set(inference::LocalModelStore::activeModelIDKey(), descriptor.id);
        const auto device = state().deviceCapability;
        auto settings = services_.localRuntimeSettingsStore->load(descriptor.id)
                            .value_or(inference::presetSettings(inference::defaultPreset(descriptor), descriptor, device))
                            .clamped(descriptor, device);
        model_.setLocalRuntimeSettings(toVariant(settings.toJSON()).toMap());
        model_.setLocalModelStatus(AppModel::modelStatusVariant(modelStatus()));
    };
    const auto restore = [&] {
        const auto current = store.activeDescriptor();
        if (current == previous || !store.installedModelURL(previous)) return;
        activate(previous);
        line("Restored active model to " + previous.id);
    };
    if (const auto requested = lookup(environment, "TOLVA_RUNTIME_PROBE_MODEL_ID")) {
        auto descriptors = inference::LocalModelDescriptor::catalog();
        const auto& custom = store.customDescriptors();
        descriptors.insert(descriptors.end(), custom.begin(), custom.end());
        const auto found = std::find_if(descriptors.begin(), descriptors.end(),
                                        [&](const auto& d) { return d.id == *requested; });
        if (found != descriptors.end()) {
            if (!store.installedModelURL(*found)) {
                line("Requested model " + *requested + " is not installed on-device");
            } else {
                activate(*found);
                line("Switched active model to " + found->id);
            }
        }
    }
    const auto active = store.activeDescriptor();
    const auto messages = debugProbeMessages(environment);
    const auto rawSystemPrompt =
        lookup(environment, "TOLVA_RUNTIME_PROBE_SYSTEM_PROMPT").value_or("You are a concise local runtime probe.");
    const auto rawTurnContext = lookup(environment, "TOLVA_RUNTIME_PROBE_TURN_CONTEXT");
    const bool streams = isOn(lookup(environment, "TOLVA_RUNTIME_PROBE_STREAM"));
    const bool forceRaw = isOn(lookup(environment, "TOLVA_RUNTIME_PROBE_FORCE_RAW"));
    line("Active model: " + active.id);
    line("Runtime settings: " + state().localRuntimeSettings.summary());
    line(std::string("Force raw prompt path: ") + boolText(forceRaw));

    if (const auto image = lookup(environment, "TOLVA_RUNTIME_PROBE_VISION_IMAGE")) {
        line("Starting explicit local vision probe");
        try {
            const std::filesystem::path path(*image);
            // The photo reading's own instructions, so the probe checks what the people flow sends.
            auto look = [transport, path] {
                return transport->analyzeImage(path, relationships::RelationshipVisionPromptBuilder::kPrompt,
                                               relationships::RelationshipVisionPromptBuilder::kSystemPrompt);
            };
            const auto reply = co_await runOnWorker(std::move(look));
            line("Vision success model=" + reply.modelDisplayName + " backend=" + reply.backendLabel);
            if (reply.warning) line("Vision warning: " + *reply.warning);
        } catch (const std::exception& error) {
            line(std::string("Failure: ") + error.what());
            restore();
        }
        co_return;
    }

    std::vector<records::ChatBubble> history;
    for (std::size_t k = 1; k <= messages.size(); ++k) {
        const auto& message = messages[k - 1];
        const auto s = state();
        std::string systemPrompt = rawSystemPrompt;
        std::optional<std::string> turnContext = rawTurnContext;
        const chat::LocalRuntimePromptModel promptModel{s.activeDescriptor(), s.localRuntimeSettings.contextWindowTokens,
                                                       s.deviceCapability.memoryGB};
        if (!forceRaw && s.personalization) {
            const std::optional<inference::LocalModelDescriptor> model =
                s.modelReady() ? std::optional(s.activeDescriptor()) : std::nullopt;
            // Gathered as the private lane gathers it: world model and recent pictures included.
            const auto cache = co_await contextCache();
            const auto& priv = workspace_.privateState();
            const auto imageDocuments = recentImageDocuments ? recentImageDocuments(message)
                                                             : std::vector<vault::LocalDataVaultDocument>{};
            chat::TurnContextSources sources;
            sources.imageDocuments = [&imageDocuments](std::string_view) { return imageDocuments; };
            sources.source = s.selectedConversationSource;
            sources.memoryPolicy = s.identity.memoryPolicy;
            sources.vault = cache->vault ? &*cache->vault : nullptr;
            sources.vaultIndex = cache->vaultIndex.get();
            sources.worldModel = cache->worldIndex.get();
            sources.people = people_.get();
            sources.peopleIndex = cache->peopleIndex.get();
            sources.localSessions = &*priv.localSessions;
            sources.now = records::currentDate();
            const auto documents = chat::relevantVaultDocuments(message, history, model, sources);
            const auto context = assistant::AssistantPromptBuilder::build(
                {*s.personalization, s.personalizationSettings, s.selectedConversationSource, s.identity.resident,
                 s.identity.memoryPolicy, message, history, documents, model, false});
            const auto input = chat::localRuntimePromptInput(context, history, std::nullopt, promptModel,
                                                             activeLocalSessionRecap(std::nullopt));
            systemPrompt = input.systemPrompt;
            turnContext = input.turnContext;
            line("Using app prompt path for turn=" + std::to_string(k));
        } else {
            line("Personalization unavailable, using raw probe prompt for turn=" + std::to_string(k));
        }
        line("Prompt sizes turn=" + std::to_string(k) + " system=" + std::to_string(assistant::text::length(systemPrompt)) +
             " turnContext=" + std::to_string(turnContext ? assistant::text::length(*turnContext) : 0));
        try {
            if (!services_.localGemmaService->isAvailable()) throw account::APIClientError::localGemmaUnavailable();
            co_await settleAbandon();
            // Fitted to the context window as a private turn's history is.
            const auto entries = chat::historyEntries(chat::fittedLocalRuntimeHistory(history, systemPrompt, message, promptModel));
            auto ask = [=] {
                return streams ? transport->stream(message, kConversationID, systemPrompt, turnContext, entries,
                                                   [](const std::string&) {})
                               : transport->send(message, kConversationID, systemPrompt, turnContext, entries);
            };
            const auto reply = co_await runOnWorker(std::move(ask));
            const auto label = chat::localProviderLabel(store.activeDescriptor().displayName, reply.backendLabel);
            line("Success provider=" + label + " turn=" + std::to_string(k));
            if (reply.warning) line("Warning turn=" + std::to_string(k) + ": " + *reply.warning);
            records::ChatBubble user;
            user.id = chat_detail::newID();
            user.role = records::BubbleRole::user;
            user.text = message;
            records::ChatBubble assistantBubble;
            assistantBubble.id = chat_detail::newID();
            assistantBubble.role = records::BubbleRole::assistant;
            assistantBubble.text = reply.text;
            history.push_back(std::move(user));
            history.push_back(std::move(assistantBubble));
        } catch (const std::exception& error) {
            line(std::string("Failure: ") + error.what());
            restore();
            co_return;
        }
    }
    restore();
}

}  // namespace velmora::app
