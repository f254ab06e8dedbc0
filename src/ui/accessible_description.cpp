#include "accessible_description.h"

#include <QMetaMethod>

namespace velmora::ui {
namespace {

// The item's `Accessible` attached object, once a view has used it.
QObject* accessibleAttached(QQuickItem* item) {
    for (QObject* child : item->children()) {
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) return child;
    }
    return nullptr;
}

}  // namespace

AccessibleDescription::AccessibleDescription(QObject* parent) : QObject(parent) {
    QAccessible::installActivationObserver(this);
}

AccessibleDescription::~AccessibleDescription() { QAccessible::removeActivationObserver(this); }

void AccessibleDescription::setItem(QQuickItem* item) {
    if (item_ == item) return;
    disconnect(placeholderChanged_);
    item_ = item;
    if (item_) {
        const int signal = item_->metaObject()->indexOfSignal("placeholderTextChanged()");
        if (signal >= 0) {
            placeholderChanged_ = connect(item_, item_->metaObject()->method(signal), this,
                                          metaObject()->method(metaObject()->indexOfSlot("applyLater()")));
        }
    }
    applyLater();
    emit itemChanged();
}

void AccessibleDescription::setText(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    applyLater();
    emit textChanged();
}

void AccessibleDescription::accessibilityActiveChanged(bool active) {
    if (active) applyLater();
}

void AccessibleDescription::applyLater() { QMetaObject::invokeMethod(this, &AccessibleDescription::apply, Qt::QueuedConnection); }

void AccessibleDescription::apply() {
    if (!item_) return;
    if (QObject* attached = accessibleAttached(item_)) attached->setProperty("description", text_);
}

}  // namespace velmora::ui
