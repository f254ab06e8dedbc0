#pragma once
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "vault/local_data_vault.h"
#include "worldmodel/personal_world_model.h"

namespace velmora::app {

// A published value that grows with the user's data (the vault, the world model), shared and
// never changed in place: publishing moves it in without a copy, and a worker that holds it keeps
// reading it while the next one is published. Reads like the optional it stands for; converting
// to that optional copies the value, so it is asked for by name.
template <class T>
class Published {
public:
    Published() = default;
    Published(std::nullopt_t) {}  // NOLINT(google-explicit-constructor): reads like optional
    Published(std::optional<T> value)  // NOLINT(google-explicit-constructor)
        : shared_(value ? std::make_shared<const T>(std::move(*value)) : nullptr) {}
    // A value already shared (a write's result): published without a copy.
    explicit Published(std::shared_ptr<const T> shared) : shared_(std::move(shared)) {}

    explicit operator bool() const { return shared_ != nullptr; }
    bool has_value() const { return shared_ != nullptr; }
    const T& operator*() const { return *shared_; }
    const T* operator->() const { return shared_.get(); }
    const T* get() const { return shared_.get(); }
    const T& value() const {
        if (!shared_) throw std::bad_optional_access();
        return *shared_;
    }
    T value_or(T fallback) const { return shared_ ? *shared_ : fallback; }
    // Explicit: a copy grows with the user's data and must never happen unseen.
    explicit operator std::optional<T>() const { return shared_ ? std::optional<T>(*shared_) : std::nullopt; }
    const std::shared_ptr<const T>& shared() const { return shared_; }
    // Hands over this holder's share, leaving it empty.
    std::shared_ptr<const T> release() { return std::move(shared_); }

private:
    std::shared_ptr<const T> shared_;
};

// A published list that grows with the user's data (the open thread, the saved threads), shared
// and never changed in place: a worker reads the list it was handed while the next is published,
// and handing it over copies nothing.
template <class T>
class PublishedList {
public:
    PublishedList() : shared_(std::make_shared<const std::vector<T>>()) {}
    PublishedList(std::vector<T> items)  // NOLINT(google-explicit-constructor): reads like the vector
        : shared_(std::make_shared<const std::vector<T>>(std::move(items))) {}

    operator const std::vector<T>&() const { return *shared_; }  // NOLINT(google-explicit-constructor)
    const std::vector<T>& operator*() const { return *shared_; }
    const std::vector<T>* operator->() const { return shared_.get(); }
    auto begin() const { return shared_->begin(); }
    auto end() const { return shared_->end(); }
    std::size_t size() const { return shared_->size(); }
    bool empty() const { return shared_->empty(); }
    const T& operator[](std::size_t i) const { return (*shared_)[i]; }
    const T& front() const { return shared_->front(); }
    const T& back() const { return shared_->back(); }
    const std::shared_ptr<const std::vector<T>>& shared() const { return shared_; }

private:
    std::shared_ptr<const std::vector<T>> shared_;
};

using PublishedVault = Published<vault::LocalDataVault>;
using PublishedWorldModel = Published<worldmodel::PersonalWorldModel>;

}  // namespace velmora::app
