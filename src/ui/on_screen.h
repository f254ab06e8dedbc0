#pragma once
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

namespace velmora::ui {

// Whether the user can see an item: it is visible, and its window is shown, not minimised and
// exposed (not covered or on a locked screen, where the platform tells). Decorations that move
// forever run only while `shown` holds, so a window put away costs nothing.
class OnScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    explicit OnScreen(QObject* parent = nullptr);

    QQuickItem* item() const { return item_; }
    void setItem(QQuickItem* item);
    bool shown() const { return shown_; }

    // Whether a window in this state shows its content to the user.
    static bool windowShowsContent(const QWindow* window);

signals:
    void itemChanged();
    void shownChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow(QQuickWindow* window);
    void update();

    QPointer<QQuickItem> item_;
    QPointer<QQuickWindow> window_;
    QList<QMetaObject::Connection> itemConnections_;
    QList<QMetaObject::Connection> windowConnections_;
    bool shown_ = false;
};

}  // namespace velmora::ui
