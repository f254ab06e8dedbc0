#pragma once
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickItem>
#include <QTimer>
#include <functional>

#include "view_harness.h"

// Pressing the Models page's controls as a user does, and waiting for the controller.
namespace velmora::ui::test::models_page {

inline bool waitFor(const std::function<bool()>& done, int milliseconds = 20'000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The work waited for runs on workers and servers: sleep in the event loop between looks
        // rather than spin a core the sanitizer build needs for them.
        QEventLoop pause;
        QTimer::singleShot(2, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return true;
}


// A control must be on the page and enabled to be pressed.
inline void press(QObject* root, const QString& name) {
    QQuickItem* control = item(root, name);
    ASSERT_NE(control, nullptr) << name.toStdString();
    ASSERT_TRUE(control->isVisible()) << name.toStdString() << " is hidden";
    ASSERT_TRUE(control->isEnabled()) << name.toStdString() << " is disabled";
    QMetaObject::invokeMethod(control, "clicked");
    ViewHarness::shared().settle();
}

inline bool enabled(QObject* root, const QString& name) {
    QQuickItem* control = item(root, name);
    return control && control->isEnabled();
}


}  // namespace velmora::ui::test::models_page
