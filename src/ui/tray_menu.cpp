#include "ui/tray_menu.h"

#include <QIcon>
#include <QMetaProperty>
#include <QPixmap>

#include "ui/symbol_table.h"

namespace velmora::ui {

TrayMenu::TrayMenu(QObject* appModel, QObject* appLock, QObject* parent)
    : QObject(parent), appModel_(appModel), appLock_(appLock), menu_(std::make_unique<QMenu>()) {
    watch(appLock, "isUnlocked");
    watch(appModel, "activeThreadLaneTitle");
    watch(appModel, "activeThreadLaneSubtitle");
    watch(appModel, "selectedConversationSource");
    rebuild();
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        icon_ = std::make_unique<QSystemTrayIcon>();
        icon_->setIcon(QIcon(QPixmap::fromImage(SymbolTable::render("heart.circle.fill", QColor(233, 87, 130), {44, 44}))));
        icon_->setToolTip(QStringLiteral("Tolva Pet"));
        icon_->setContextMenu(menu_.get());
        icon_->show();
    }
}

TrayMenu::~TrayMenu() = default;

bool TrayMenu::isShown() const { return icon_ && icon_->isVisible(); }

void TrayMenu::watch(QObject* object, const char* property) {
    if (!object) return;
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(property);
    if (index < 0) return;
    const QMetaProperty metaProperty = meta->property(index);
    if (!metaProperty.hasNotifySignal()) return;
    const int slot = metaObject()->indexOfSlot("rebuild()");
    QMetaObject::connect(object, metaProperty.notifySignalIndex(), this, slot, Qt::UniqueConnection);
}

void TrayMenu::rebuild() {
    menu_->clear();
    const bool unlocked = !appLock_ || appLock_->property("isUnlocked").toBool();
    if (!unlocked) {
        QAction* locked = menu_->addAction(QStringLiteral("Tolva is locked"));
        locked->setEnabled(false);
        return;
    }
    connect(menu_->addAction(QStringLiteral("Open Tolva Pet")), &QAction::triggered, this,
            [this] { emit openWindowRequested(QStringLiteral("tolvaPet")); });
    connect(menu_->addAction(QStringLiteral("Open Velmora Local")), &QAction::triggered, this,
            [this] { emit openWindowRequested(QStringLiteral("main")); });
    menu_->addSeparator();
    for (const char* property : {"activeThreadLaneTitle", "activeThreadLaneSubtitle"}) {
        QAction* line = menu_->addAction(appModel_ ? appModel_->property(property).toString() : QString());
        line->setEnabled(false);
    }
}

}  // namespace velmora::ui
