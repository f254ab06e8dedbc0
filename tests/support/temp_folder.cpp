#include "test_support/temp_folder.h"

#include <linux/capability.h>
#include <sys/syscall.h>

#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::test {
namespace fs = std::filesystem;

TempFolder::TempFolder() {
    const char* base = std::getenv("VELMORA_TEST_TMP");
    fs::path root = base && *base ? fs::path(base) : fs::current_path() / "test-tmp";
    fs::create_directories(root);
    ::chmod(root.c_str(), 0700);
    std::string pattern = (root / "t-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // Restore write bits a test may have removed, so cleanup can proceed.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_directory(ec)) ::chmod(it->path().c_str(), 0700);
    }
    ::chmod(path_.c_str(), 0700);
    fs::remove_all(path_, ec);
}

ForeignFolder::ForeignFolder(const fs::path& here) {
    std::string pattern = "/dev/shm/velmora-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return;
    struct stat ours {}, theirs {};
    if (::stat(here.c_str(), &ours) == 0 && ::stat(pattern.c_str(), &theirs) == 0 && ours.st_dev != theirs.st_dev) {
        path_ = pattern;
        return;
    }
    ::rmdir(pattern.c_str());
}

ForeignFolder::~ForeignFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        had_ = true;
        old_ = old;
    }
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (had_) ::setenv(name_.c_str(), old_.c_str(), 1);
    else ::unsetenv(name_.c_str());
}

WithoutPermissionOverride::WithoutPermissionOverride() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return;
    effective_[0] = data[0].effective;
    effective_[1] = data[1].effective;
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    changed_ = ::syscall(SYS_capset, &header, data) == 0;
}

WithoutPermissionOverride::~WithoutPermissionOverride() {
    if (!changed_) return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return;
    data[0].effective = effective_[0];
    data[1].effective = effective_[1];
    ::syscall(SYS_capset, &header, data);
}

}  // namespace velmora::test
