#include "platform/in_memory_keychain.h"

namespace velmora::platform {

void InMemoryKeychain::throwIfFailing() const {
    if (failure_) throw KeychainError(*failure_, "injected failure");
}

std::optional<std::string> InMemoryKeychain::find(std::string_view service, std::string_view account) {
    std::lock_guard lock(mutex_);
    ++findCalls_;
    throwIfFailing();
    auto it = items_.find(Key(service, account));
    if (it == items_.end()) return std::nullopt;
    return it->second;
}

void InMemoryKeychain::add(std::string_view service, std::string_view account, std::string_view value) {
    std::function<void(InMemoryKeychain&)> hook;
    {
        std::lock_guard lock(mutex_);
        ++addCalls_;
        throwIfFailing();
        hook = std::exchange(beforeAdd_, nullptr);
    }
    if (hook) hook(*this);
    std::lock_guard lock(mutex_);
    auto [it, inserted] = items_.try_emplace(Key(service, account), value);
    if (!inserted) throw KeychainError(keychain_status::kDuplicateItem);
}

void InMemoryKeychain::update(std::string_view service, std::string_view account, std::string_view value) {
    std::lock_guard lock(mutex_);
    throwIfFailing();
    auto it = items_.find(Key(service, account));
    if (it == items_.end()) throw KeychainError(keychain_status::kItemNotFound);
    it->second = value;
}

bool InMemoryKeychain::remove(std::string_view service, std::string_view account) {
    std::lock_guard lock(mutex_);
    throwIfFailing();
    return items_.erase(Key(service, account)) > 0;
}

void InMemoryKeychain::setFailure(std::optional<std::int32_t> status) {
    std::lock_guard lock(mutex_);
    failure_ = status;
}

void InMemoryKeychain::beforeNextAdd(std::function<void(InMemoryKeychain&)> hook) {
    std::lock_guard lock(mutex_);
    beforeAdd_ = std::move(hook);
}

std::size_t InMemoryKeychain::itemCount() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

std::size_t InMemoryKeychain::findCalls() const {
    std::lock_guard lock(mutex_);
    return findCalls_;
}

std::size_t InMemoryKeychain::addCalls() const {
    std::lock_guard lock(mutex_);
    return addCalls_;
}

}  // namespace velmora::platform
