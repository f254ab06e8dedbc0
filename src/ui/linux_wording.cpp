#include "ui/linux_wording.h"

#include "platform/linux_wording.h"

namespace velmora::ui {

QString linuxWording(const QString& sentence) {
    return QString::fromStdString(platform::linuxWording(sentence.toStdString()));
}

}  // namespace velmora::ui
