#pragma once
// A signed-in user's saved people, wallets and threads, the same on every run, as the stores
// hold them.
#include <chrono>
#include <string>
#include <vector>

#include "relationships/relationship_person.h"
#include "sample_words.h"
#include "storage/local_conversation_store.h"
#include "wallet/local_wallet_store.h"

namespace velmora::bench {

inline records::Date minutesAgo(int minutes) {
    return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()) -
           std::chrono::minutes(minutes);
}

// People of every role in turn, the newest first.
inline std::vector<relationships::RelationshipPerson> samplePeople(int count) {
    using Role = relationships::RelationshipRole;
    const Role roles[] = {Role::friend_, Role::family, Role::coworker, Role::currentRomantic, Role::unconfirmed};
    std::vector<relationships::RelationshipPerson> people;
    for (int i = 0; i < count; ++i) {
        people.push_back(relationships::RelationshipPerson::make(
            "person-" + std::to_string(i), "Person " + std::to_string(i) + " " + sentence(unsigned(i), 1), {}, 1000 + i,
            {}, std::nullopt, false, {}, roles[i % 5], std::nullopt, minutesAgo(i), minutesAgo(i)));
    }
    return people;
}

// Watch-only wallets on the test and main networks in turn.
inline std::vector<wallet::LocalWalletProfile> sampleWallets(int count) {
    std::vector<wallet::LocalWalletProfile> wallets;
    for (int i = 0; i < count; ++i) {
        wallets.push_back({"wallet-" + std::to_string(i), "Wallet " + std::to_string(i),
                           "ST2J6ZY48GV1EZ5V2V5RB9MP66SW86PYKKQ9H6DPR",
                           i % 2 ? wallet::LocalWalletNetwork::mainnet : wallet::LocalWalletNetwork::testnet,
                           minutesAgo(i)});
    }
    return wallets;
}

// A saved thread of questions and answers (with a short list in each answer).
inline storage::LocalConversationSession sampleThread(int index, int messages) {
    storage::LocalConversationSession session;
    session.id = "thread-" + std::to_string(index);
    session.title = "Thread " + std::to_string(index) + ": " + sentence(unsigned(index), 3);
    session.modelID = "gemma-3-270m";
    session.modelDisplayName = "Gemma 3 270M";
    session.createdAt = minutesAgo(10'000 + index);
    session.updatedAt = minutesAgo(index);
    for (int m = 0; m < messages; ++m) {
        records::ChatBubble bubble;
        bubble.id = session.id + "-m" + std::to_string(m);
        bubble.role = m % 2 ? records::BubbleRole::assistant : records::BubbleRole::user;
        bubble.text = m % 2 ? sentence(unsigned(m), 60) + "\n\n- " + sentence(unsigned(m + 1), 8) + "\n- " +
                                  sentence(unsigned(m + 2), 8)
                            : sentence(unsigned(m), 18) + "?";
        session.messages.push_back(std::move(bubble));
    }
    return session;
}

}  // namespace velmora::bench
