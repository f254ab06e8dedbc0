#pragma once
// One frame of a window offscreen: how long a change takes to reach the screen.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdio>
#include <functional>
#include <memory>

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

// Creates the view over the controller, places it in the window at this size, shows the window
// and waits for the first frame. Null, with the error printed, when the view does not load.
inline std::unique_ptr<QObject> showView(QQuickWindow& window, QQmlComponent& component, QObject* appModel, QSizeF size) {
    std::unique_ptr<QObject> object(component.createWithInitialProperties({{"appModel", QVariant::fromValue(appModel)}}));
    auto* view = qobject_cast<QQuickItem*>(object.get());
    if (!view) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    view->setParentItem(window.contentItem());
    view->setSize(size);
    bool swapped = false;
    auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    window.show();
    while (!swapped) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
    return object;
}

}  // namespace velmora::bench
