#pragma once
#include <QAccessible>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora::ui {

// Holds an item's accessible description. Qt Quick Controls' text fields and areas write their
// placeholder there whenever accessibility comes on (a screen reader connecting after the window
// opened) and whenever the placeholder changes, over what a view bound; this writes the text
// back after them.
class AccessibleDescription : public QObject, public QAccessible::ActivationObserver {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    explicit AccessibleDescription(QObject* parent = nullptr);
    ~AccessibleDescription() override;

    QQuickItem* item() const { return item_; }
    void setItem(QQuickItem* item);
    QString text() const { return text_; }
    void setText(const QString& text);

    void accessibilityActiveChanged(bool active) override;

signals:
    void itemChanged();
    void textChanged();

private Q_SLOTS:
    // After the writes of the current event: the control's own come within it.
    void applyLater();

private:
    void apply();

    QPointer<QQuickItem> item_;
    QString text_;
    QMetaObject::Connection placeholderChanged_;
};

}  // namespace velmora::ui
