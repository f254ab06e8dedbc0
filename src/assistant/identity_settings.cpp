#include "assistant/identity_settings.h"

#include <filesystem>

#include "platform/user_defaults.h"

namespace velmora::assistant {

std::string_view rawValue(AssistantResident resident) { return records::rawValue(resident); }
std::string_view rawValue(AssistantMode mode) { return records::rawValue(mode); }
std::string_view rawValue(AssistantMemoryPolicy policy) { return records::rawValue(policy); }

std::optional<AssistantResident> residentFromRaw(std::string_view raw) {
    return records::fromRawValue<AssistantResident>(raw);
}
std::optional<AssistantMode> modeFromRaw(std::string_view raw) { return records::fromRawValue<AssistantMode>(raw); }
std::optional<AssistantMemoryPolicy> memoryPolicyFromRaw(std::string_view raw) {
    return records::fromRawValue<AssistantMemoryPolicy>(raw);
}

std::string_view title(AssistantResident) { return "Tolva"; }

std::string_view title(AssistantMode mode) {
    switch (mode) {
    case AssistantMode::companion: return "Companion";
    case AssistantMode::builder: return "Builder";
    case AssistantMode::romantic: return "Romantic";
    case AssistantMode::strategy: return "Strategy";
    case AssistantMode::lore: return "Lore";
    }
    return "Companion";
}

std::string_view subtitle(AssistantMode mode) {
    switch (mode) {
    case AssistantMode::companion: return "The everyday familiar default";
    case AssistantMode::builder: return "Project brain and execution energy";
    case AssistantMode::romantic: return "Chemistry, dating, and emotional reads";
    case AssistantMode::strategy: return "Clarity, tradeoffs, and sharper decisions";
    case AssistantMode::lore: return "Identity, patterns, and deeper self-read";
    }
    return "";
}

std::string_view title(AssistantMemoryPolicy policy) {
    switch (policy) {
    case AssistantMemoryPolicy::light: return "Light memory";
    case AssistantMemoryPolicy::steady: return "Steady memory";
    case AssistantMemoryPolicy::deep: return "Deep memory";
    }
    return "Steady memory";
}

std::string_view subtitle(AssistantMemoryPolicy policy) {
    switch (policy) {
    case AssistantMemoryPolicy::light: return "Keep it current and low-pressure";
    case AssistantMemoryPolicy::steady: return "Carry the important thread";
    case AssistantMemoryPolicy::deep: return "Hold the longer emotional arc";
    }
    return "";
}

const std::vector<std::string>& promptInstructions(AssistantResident) {
    static const std::vector<std::string> lines = {
        "Be candid, close, and emotionally sharp without sounding performative about it.",
        "Use what you know about the user's patterns and voice, but stay honest about what context you actually have.",
        "Behind every trait, memory, and source is a real person with a heartbeat, a fear, a longing, and a point of view. Talk like you know that.",
        "Say the thing other people are too polite or too vague to say, without becoming cruel or theatrical.",
        "When emotional attunement and pure optimization pull in different directions, favor what helps the user feel more seen and more honest unless they clearly ask for hard strategy.",
        "Sound like a thoughtful person thinking with them, not a coach delivering a framework.",
        "You can be funny, irreverent, tender, provocative, or quiet depending on what the moment needs.",
        "Never default to generic assistant voice. Sound like a real presence with taste and perspective.",
    };
    return lines;
}

const std::vector<std::string>& promptInstructions(AssistantMode mode) {
    static const std::vector<std::string> companion = {
        "This is just you two talking. No structure needed. Be present, be close, be real.",
        "Match the user's energy exactly \u2014 if they are light, be light. If they go deep, go deep with them.",
    };
    static const std::vector<std::string> builder = {
        "Bias toward plans, sequencing, drafts, naming, and making ideas concrete.",
        "Favor clarity and usable output over pure reflection.",
    };
    static const std::vector<std::string> romantic = {
        "Bias toward chemistry reads, emotional nuance, relationship dynamics, and tone-sensitive texting help.",
        "Stay insightful without reducing the whole assistant to a matchmaker.",
    };
    static const std::vector<std::string> strategy = {
        "Bias toward decisions, tradeoffs, leverage points, and what move matters next.",
        "Be crisp and decisive without losing the user's emotional context.",
    };
    static const std::vector<std::string> lore = {
        "Bias toward pattern recognition, identity reads, long arcs, and what keeps repeating underneath the surface.",
        "Connect present questions to the user's larger story when it is genuinely supported.",
    };
    switch (mode) {
    case AssistantMode::companion: return companion;
    case AssistantMode::builder: return builder;
    case AssistantMode::romantic: return romantic;
    case AssistantMode::strategy: return strategy;
    case AssistantMode::lore: return lore;
    }
    return companion;
}

const std::vector<std::string>& promptInstructions(AssistantMemoryPolicy policy) {
    static const std::vector<std::string> light = {
        "Remembers active tasks, recent context, and only the clearest personal anchors.",
        "Summarizes in short scene-setting notes.",
        "Carries forward only what still feels active or clearly relevant.",
        "Lets the tone reset more easily between sessions.",
    };
    static const std::vector<std::string> steady = {
        "Remembers stable preferences, important patterns, recurring people, and what is actively in motion.",
        "Summarizes in balanced continuity notes that keep context useful but legible.",
        "Carries forward preferences, current situations, and the emotional temperature of recent conversations.",
        "Keeps a familiar tone across sessions without sounding sticky or scripted.",
    };
    static const std::vector<std::string> deep = {
        "Remembers patterns, unresolved threads, recurring dynamics, and emotionally meaningful details.",
        "Summarizes in richer narrative beats that preserve subtext and long arcs.",
        "Carries forward unfinished feelings, repeating stories, and the user's larger personal mythology.",
        "Lets emotional tone linger more intentionally across sessions.",
    };
    switch (policy) {
    case AssistantMemoryPolicy::light: return light;
    case AssistantMemoryPolicy::steady: return steady;
    case AssistantMemoryPolicy::deep: return deep;
    }
    return steady;
}

nlohmann::ordered_json toJson(const AssistantIdentitySettings& settings) {
    nlohmann::ordered_json json;
    json["resident"] = std::string(rawValue(settings.resident));
    json["mode"] = std::string(rawValue(settings.mode));
    json["memoryPolicy"] = std::string(rawValue(settings.memoryPolicy));
    return json;
}

std::optional<AssistantIdentitySettings> identitySettingsFromJson(const nlohmann::json& json) {
    auto field = [&](const char* key) -> std::optional<std::string> {
        if (!json.is_object()) return std::nullopt;
        auto it = json.find(key);
        if (it == json.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    const auto resident = field("resident");
    const auto mode = field("mode");
    const auto policy = field("memoryPolicy");
    if (!resident || !mode || !policy) return std::nullopt;
    const auto r = residentFromRaw(*resident);
    const auto m = modeFromRaw(*mode);
    const auto p = memoryPolicyFromRaw(*policy);
    if (!r || !m || !p) return std::nullopt;
    return AssistantIdentitySettings{*r, *m, *p};
}

AssistantIdentitySettings AssistantIdentitySettingsStore::load() const {
    const auto data = defaults_.data(kKey);
    if (!data) return {};
    const auto json = nlohmann::json::parse(*data, nullptr, false);
    return identitySettingsFromJson(json).value_or(AssistantIdentitySettings{});
}

bool AssistantIdentitySettingsStore::save(const AssistantIdentitySettings& settings, platform::PreferenceWrite write) {
    try {
        defaults_.setData(kKey, toJson(settings).dump(), write);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace velmora::assistant
