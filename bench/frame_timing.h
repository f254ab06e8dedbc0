#pragma once
// One frame of a window offscreen: how long a change takes to reach the screen.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <functional>

namespace velmora::bench {

// Renders one frame and returns how long the update took, from the change to the swap.
inline double frameAfter(QQuickWindow& window, const std::function<void()>& change) {
    bool swapped = false;
    auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    QElapsedTimer timer;
    timer.start();
    change();
    window.update();
    while (!swapped) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace velmora::bench
