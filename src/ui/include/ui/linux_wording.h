#pragma once
#include <QString>

namespace velmora::ui {

// The one table of Linux wording (platform/linux_wording.h) as the views' C++ helpers call it:
// a sentence not in the table comes back unchanged.
QString linuxWording(const QString& sentence);

}  // namespace velmora::ui
