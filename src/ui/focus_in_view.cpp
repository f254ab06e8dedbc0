#include "ui/focus_in_view.h"

#include <algorithm>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QQmlEngine>
#include <QQuickItem>

namespace velmora::ui {
namespace {

// Room left between the focused control and the flickable's edge, so its focus ring shows.
constexpr double kMargin = 8;

// Scrolls one flickable on one axis so [start, start + length) of its content is in view; an
// item longer than the view shows its start.
void scrollAxis(QQuickItem* flickable, const char* position, const char* origin, const char* extent,
                double viewport, double start, double length) {
    const double current = flickable->property(position).toDouble();
    double wanted = current;
    if (start < current || length > viewport) wanted = start;
    else if (start + length > current + viewport) wanted = start + length - viewport;
    const double first = flickable->property(origin).toDouble();
    const double last = std::max(first, first + flickable->property(extent).toDouble() - viewport);
    wanted = std::clamp(wanted, first, last);
    if (wanted != current) flickable->setProperty(position, wanted);
}

void scrollIntoView(QQuickItem* item, double margin) {
    for (QQuickItem* flickable = item->parentItem(); flickable; flickable = flickable->parentItem()) {
        if (!flickable->inherits("QQuickFlickable")) continue;
        auto* content = flickable->property("contentItem").value<QQuickItem*>();
        if (!content) continue;
        QRectF area = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        area.adjust(-margin, -margin, margin, margin);
        scrollAxis(flickable, "contentY", "originY", "contentHeight", flickable->height(), area.top(), area.height());
        scrollAxis(flickable, "contentX", "originX", "contentWidth", flickable->width(), area.left(), area.width());
    }
}

// Watches every item of every window take the focus; it goes with the engine it serves.
class FocusFollower final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn) return false;
        auto* item = qobject_cast<QQuickItem*>(watched);
        // Only controls the keyboard reaches, not the scopes around them. A click already lands on
        // what the user sees; moving the page under the pointer would not help.
        if (item && item->isVisible() && item->activeFocusOnTab() && static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
            scrollIntoView(item, kMargin);
        }
        return false;
    }
};

}  // namespace

void scrollIntoView(QQuickItem* item) {
    if (item) scrollIntoView(item, 0);
}

void keepFocusInView(QQmlEngine& engine) {
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(new FocusFollower(&engine));
}

}  // namespace velmora::ui
