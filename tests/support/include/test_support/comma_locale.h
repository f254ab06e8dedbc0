#pragma once
#include <clocale>
#include <string>

namespace velmora::test {

// The C library set to a desktop language that writes decimals with a comma, as Qt sets it from
// the environment when the program starts on a German desktop; the locale before comes back at
// the end of the scope. scripts/setup.sh generates the locale; where it is missing, installed()
// is false and the test skips (SKIP_WITHOUT_COMMA_LOCALE).
class ScopedCommaLocale {
public:
    static constexpr const char* kName = "de_DE.UTF-8";
    ScopedCommaLocale() : before_(std::setlocale(LC_ALL, nullptr)) { installed_ = std::setlocale(LC_ALL, kName) != nullptr; }
    ~ScopedCommaLocale() { std::setlocale(LC_ALL, before_.c_str()); }
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;
    bool installed() const { return installed_; }

private:
    std::string before_;
    bool installed_ = false;
};

}  // namespace velmora::test

#define SKIP_WITHOUT_COMMA_LOCALE(scope)                                                                     \
    if (!(scope).installed())                                                                               \
    GTEST_SKIP() << velmora::test::ScopedCommaLocale::kName                                                 \
                 << " is not installed here, so numbers cannot be checked under a comma-decimal locale; " \
                    "scripts/setup.sh installs the package locales and generates it"
