#include "on_screen.h"

#include <QEvent>

namespace velmora::ui {

OnScreen::OnScreen(QObject* parent) : QObject(parent) {}

void OnScreen::setItem(QQuickItem* item) {
    if (item_ == item) return;
    for (const auto& connection : itemConnections_) disconnect(connection);
    itemConnections_.clear();
    item_ = item;
    if (item_) {
        itemConnections_ << connect(item_, &QQuickItem::visibleChanged, this, &OnScreen::update)
                         << connect(item_, &QQuickItem::windowChanged, this, &OnScreen::watchWindow)
                         << connect(item_, &QObject::destroyed, this, [this] { watchWindow(nullptr); });
    }
    watchWindow(item_ ? item_->window() : nullptr);
    emit itemChanged();
}

bool OnScreen::windowShowsContent(const QWindow* window) {
    // A window's visibility says Minimized from its state; a hidden one is not visible.
    return window && window->isVisible() && window->isExposed() && window->visibility() != QWindow::Minimized;
}

void OnScreen::watchWindow(QQuickWindow* window) {
    if (window_ != window) {
        for (const auto& connection : windowConnections_) disconnect(connection);
        windowConnections_.clear();
        if (window_) window_->removeEventFilter(this);
        window_ = window;
        if (window_) {
            windowConnections_ << connect(window_, &QWindow::visibilityChanged, this, &OnScreen::update)
                               << connect(window_, &QWindow::windowStateChanged, this, &OnScreen::update);
            // Exposure has no signal of its own: its event tells.
            window_->installEventFilter(this);
        }
    }
    update();
}

bool OnScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Expose:
        case QEvent::Show:
        case QEvent::Hide:
            // The window's own state follows once the event is handled.
            QMetaObject::invokeMethod(this, &OnScreen::update, Qt::QueuedConnection);
            break;
        default:
            break;
        }
    }
    return false;
}

void OnScreen::update() {
    const bool shown = item_ && item_->isVisible() && windowShowsContent(window_);
    if (shown == shown_) return;
    shown_ = shown;
    emit shownChanged();
}

}  // namespace velmora::ui
