#pragma once
#include "relationships/relationship_text.h"

#include <QVariant>
#include <optional>
#include <string>

// Declares the getter, the setter and the member of one published value of a Messages
// controller. Every assignment notifies, equal or not, so views see each step in order.
#define VELMORA_MESSAGES_STATE(Type, name, setter) \
public:                                            \
    const Type& name() const { return name##_; }   \
    void setter(const Type& value) {               \
        name##_ = value;                           \
        Q_EMIT name##Changed();                      \
    }                                              \
                                                   \
private:                                           \
    Type name##_{};

namespace velmora::app::messages {

// Fixture switches: the value lower-cased (not trimmed) is "1", "true", "yes" or "on".
bool isTruthy(const char* value);

// A date as the UTC QDateTime the views read; absent as an invalid QVariant.
QVariant dateVariant(const std::optional<relationships::Date>& date);

}  // namespace velmora::app::messages
