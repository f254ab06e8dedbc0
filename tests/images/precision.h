#pragma once
// The float path's precision for one test, restored afterwards.
#include "images/nn.h"

namespace velmora::images::testing {

class ScopedPrecision final {
public:
    explicit ScopedPrecision(nn::Precision precision) : before_(nn::precision()) { nn::setPrecision(precision); }
    ~ScopedPrecision() { nn::setPrecision(before_); }
    ScopedPrecision(const ScopedPrecision&) = delete;
    ScopedPrecision& operator=(const ScopedPrecision&) = delete;

private:
    nn::Precision before_;
};

}  // namespace velmora::images::testing
