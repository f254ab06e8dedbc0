#pragma once
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/keychain.h"

namespace velmora::platform {

// Keychain held in memory, for tests: it can be primed with items and made to fail.
class InMemoryKeychain final : public GenericPasswordKeychain {
public:
    std::optional<std::string> find(std::string_view service, std::string_view account) override;
    void add(std::string_view service, std::string_view account, std::string_view value) override;
    void update(std::string_view service, std::string_view account, std::string_view value) override;
    bool remove(std::string_view service, std::string_view account) override;

    // Every later call fails with this status until cleared with nullopt.
    void setFailure(std::optional<std::int32_t> status);
    // Runs once, inside the next add() before it looks for an existing item: lets a test
    // play another writer that creates the same item in between.
    void beforeNextAdd(std::function<void(InMemoryKeychain&)> hook);

    std::size_t itemCount() const;
    std::size_t findCalls() const;
    std::size_t addCalls() const;

private:
    using Key = std::pair<std::string, std::string>;
    void throwIfFailing() const;

    mutable std::mutex mutex_;
    std::map<Key, std::string> items_;
    std::optional<std::int32_t> failure_;
    std::function<void(InMemoryKeychain&)> beforeAdd_;
    std::size_t findCalls_ = 0;
    std::size_t addCalls_ = 0;
};

}  // namespace velmora::platform
