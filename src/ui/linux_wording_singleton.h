#pragma once
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "ui/linux_wording.h"

namespace velmora::ui {

// The wording table as views call it: LinuxWording.text("Runs on this Mac").
class LinuxWording : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE static QString text(const QString& sentence) { return linuxWording(sentence); }
};

}  // namespace velmora::ui
