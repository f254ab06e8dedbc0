#include "assistant/shared_records.h"

#include "assistant/account_records.h"
#include "assistant/vault_document.h"

namespace velmora::assistant {

std::string_view storageName(ConversationSource source) {
    switch (source) {
    case ConversationSource::velmora: return "VELMORA";
    case ConversationSource::chatGPT: return "CHATGPT";
    case ConversationSource::privateTolva: return "PRIVATE_TOLVA";
    }
    return "VELMORA";
}

std::string_view rawValue(MessageSourceDestination destination) {
    switch (destination) {
    case MessageSourceDestination::profile: return "profile";
    case MessageSourceDestination::models: return "models";
    case MessageSourceDestination::none: return "none";
    }
    return "none";
}

std::string_view rawValue(LocalContextPackItemKind kind) {
    switch (kind) {
    case LocalContextPackItemKind::privacy: return "privacy";
    case LocalContextPackItemKind::localModel: return "localModel";
    case LocalContextPackItemKind::stance: return "stance";
    case LocalContextPackItemKind::memoryPolicy: return "memoryPolicy";
    case LocalContextPackItemKind::personalSignal: return "personalSignal";
    case LocalContextPackItemKind::vaultDocument: return "vaultDocument";
    }
    return "privacy";
}

std::string_view rawValue(LocalDataVaultSourceKind kind) {
    using K = LocalDataVaultSourceKind;
    switch (kind) {
    case K::profile: return "profile";
    case K::traits: return "traits";
    case K::tolvaRead: return "tolvaRead";
    case K::localChatGPT: return "localChatGPT";
    case K::relationshipReplay: return "relationshipReplay";
    case K::calendar: return "calendar";
    case K::reminders: return "reminders";
    case K::contacts: return "contacts";
    case K::activity: return "activity";
    case K::mail: return "mail";
    case K::discord: return "discord";
    case K::browserHistory: return "browserHistory";
    case K::generatedImages: return "generatedImages";
    case K::memories: return "memories";
    case K::threads: return "threads";
    case K::connectedApp: return "connectedApp";
    }
    return "profile";
}

std::string_view title(LocalDataVaultSourceKind kind) {
    using K = LocalDataVaultSourceKind;
    switch (kind) {
    case K::profile: return "Profile";
    case K::traits: return "Traits";
    case K::tolvaRead: return "Tolva's read";
    case K::localChatGPT: return "Private ChatGPT";
    case K::relationshipReplay: return "Relationship Replay";
    case K::calendar: return "Calendar rhythm";
    case K::reminders: return "Plans & reminders";
    case K::contacts: return "People";
    case K::activity: return "Activity rhythm";
    case K::mail: return "Correspondence";
    case K::discord: return "Discord";
    case K::browserHistory: return "Web rhythm";
    case K::generatedImages: return "Generated images";
    case K::memories: return "Memories";
    case K::threads: return "Threads";
    case K::connectedApp: return "Connected app";
    }
    return "Profile";
}

std::string VelmoraUser::displayName() const {
    if (profile && profile->name && !profile->name->empty()) return *profile->name;
    if (email && !email->empty()) return *email;
    if (phone && !phone->empty()) return *phone;
    return "You";
}

std::string TraitCategory::contextBucketDisplayName() const {
    if (rawValue == "hobby" || rawValue == "interest" || rawValue == "interests" || rawValue == "preference")
        return "Interests";
    if (rawValue == "personality") return "Personality";
    if (rawValue == "values") return "Values";
    if (rawValue == "lifestyle") return "Lifestyle";
    if (rawValue == "physical") return "Physical";
    if (rawValue == "sexual") return "Sexual";
    return displayName;
}

std::string_view label(ConnectionProvider provider) {
    using P = ConnectionProvider;
    switch (provider) {
    case P::youtube: return "YouTube";
    case P::pinterest: return "Pinterest";
    case P::twitter: return "Twitter";
    case P::eventbrite: return "Eventbrite";
    case P::tiktok: return "TikTok";
    case P::googleCalendar: return "Google Calendar";
    case P::appleMusic: return "Apple Music";
    case P::chatgpt: return "ChatGPT";
    case P::location: return "Location";
    case P::photos: return "Photos";
    case P::tazelCalls: return "Tazel calls";
    }
    return "YouTube";
}

const nlohmann::json* valueAt(const nlohmann::json& value, const std::vector<std::string>& path) {
    const nlohmann::json* current = &value;
    for (const auto& key : path) {
        if (!current->is_object()) return nullptr;
        auto it = current->find(key);
        if (it == current->end()) return nullptr;
        current = &*it;
    }
    return current;
}

std::vector<std::string> stringsAt(const nlohmann::json& value, const std::vector<std::string>& path) {
    std::vector<std::string> out;
    const nlohmann::json* array = valueAt(value, path);
    if (array == nullptr || !array->is_array()) return out;
    for (const auto& element : *array)
        if (element.is_string()) out.push_back(element.get<std::string>());
    return out;
}

std::vector<const nlohmann::json*> objectsAt(const nlohmann::json& value, const std::vector<std::string>& path) {
    std::vector<const nlohmann::json*> out;
    const nlohmann::json* array = valueAt(value, path);
    if (array == nullptr || !array->is_array()) return out;
    for (const auto& element : *array)
        if (element.is_object()) out.push_back(&element);
    return out;
}

}  // namespace velmora::assistant
