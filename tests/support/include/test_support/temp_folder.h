#pragma once
#include <filesystem>
#include <string>

namespace velmora::test {

// A fresh 0700 folder under $VELMORA_TEST_TMP (or the build's temp folder), removed on
// destruction. Tests never put data in the shared /tmp.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& child) const { return path_ / child; }

private:
    std::filesystem::path path_;
};

// A fresh 0700 folder in shared memory when that is another file system than `here`, as a
// download in a cache on another disk is; path() is empty when the machine has none.
class ForeignFolder {
public:
    explicit ForeignFolder(const std::filesystem::path& here);
    ~ForeignFolder();
    ForeignFolder(const ForeignFolder&) = delete;
    ForeignFolder& operator=(const ForeignFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& child) const { return path_ / child; }

private:
    std::filesystem::path path_;
};

// Sets an environment variable for the lifetime of the object, then restores it.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

// While it lives, this thread reads files as an ordinary user would even when the tests run as
// root: the capabilities that override file permissions leave its effective set (they stay
// permitted and come back on destruction). A file chmod-ed to 0 then refuses to open.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride();
    ~WithoutPermissionOverride();
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

private:
    unsigned effective_[2] = {0, 0};
    bool changed_ = false;
};

}  // namespace velmora::test
