#include "app/vault/account_vault_payload.h"

#include <algorithm>

#include "records/dates.h"

namespace velmora::app {
namespace {

std::optional<vault::Date> serverDate(const std::string& text) {
    return records::parseISO8601(text, records::SecondFraction::kept);
}

vault::LocalDataVaultAccountPayload::Profile profileOf(const records::VelmoraUser& user) {
    vault::LocalDataVaultAccountPayload::Profile profile;
    profile.displayName = user.displayName();
    const auto add = [&](const char* label, const std::optional<std::string>& value) {
        if (value) profile.details.emplace_back(label, *value);
    };
    if (user.profile) {
        add("Name", user.profile->name);
        add("Birthday", user.profile->birthday);
        add("Occupation", user.profile->occupation);
    }
    add("Email", user.email);
    add("Phone", user.phone);
    if (user.bios) {
        for (const auto& bio : *user.bios) add("About", bio.content);
    }
    profile.raw = user.toJSON();
    return profile;
}

// The names of the thread's other participants, as the listing's title; empty when none is named.
std::string threadTitle(const records::ThreadListItem& thread, const std::string& userID) {
    std::string title;
    for (const auto& participant : thread.participants) {
        if (!participant.name || participant.name->empty() || participant.userId == userID) continue;
        if (!title.empty()) title += ", ";
        title += *participant.name;
    }
    return title;
}

}  // namespace

vault::LocalDataVaultAccountPayload vaultAccountPayload(const account::LocalDataVaultSyncPayload& payload) {
    using Payload = vault::LocalDataVaultAccountPayload;
    Payload out;
    out.profile = profileOf(payload.user);
    for (const auto& trait : payload.traits) {
        const std::string description = trait.trait.category ? trait.trait.category->displayName() : std::string();
        out.traits.push_back({trait.id, trait.trait.name, description, trait.value});
    }
    for (const auto& memory : payload.memories) out.memories.push_back({memory.id, memory.value, memory.category, {}});
    for (const auto& connection : payload.connections) {
        if (!connection.data) continue;  // linked, but the server sent nothing to keep
        out.connections.push_back({connection.summary.provider, connection.data->data.toJSON()});
    }
    for (const auto& backup : payload.threadBackups) {
        Payload::Thread thread{backup.thread.id, threadTitle(backup.thread, payload.user.id),
                               serverDate(backup.thread.updatedAt), {}};
        for (const auto& message : backup.messages) {
            thread.messages.push_back(
                {message.senderType == records::MessageSender::user, message.content, serverDate(message.createdAt)});
        }
        // Oldest first, whatever order the page came in; a page with an undated message keeps its order.
        const bool dated = std::all_of(thread.messages.begin(), thread.messages.end(),
                                       [](const auto& message) { return message.createdAt.has_value(); });
        if (dated) {
            std::stable_sort(thread.messages.begin(), thread.messages.end(),
                             [](const auto& a, const auto& b) { return *a.createdAt < *b.createdAt; });
        }
        out.threads.push_back(std::move(thread));
    }
    return out;
}

}  // namespace velmora::app
