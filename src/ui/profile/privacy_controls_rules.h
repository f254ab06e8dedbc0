#pragma once
#include <QString>

// Texts of the data tools layer's privacy controls: the app lock card. Texts that would name
// another system's sign-in come out in their Linux wording.
namespace velmora::ui::profile::rules {

QString appLockTitle();
QString appLockDescription();
// The note under the switch: what the lock adds, or why it cannot be switched on.
QString appLockNote(bool canAuthenticate);

}  // namespace velmora::ui::profile::rules
