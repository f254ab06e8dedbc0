#include "ui/tray_menu.h"

#include <QIcon>
#include <QPixmap>

#include "app/app_model.h"
#include "app/chat/chat_facet.h"
#include "app/lock/app_lock.h"
#include "ui/symbol_table.h"

namespace velmora::ui {
namespace {

QAction* addLine(QMenu& menu, const QString& text = {}) {
    QAction* line = menu.addAction(text);
    line->setEnabled(false);
    return line;
}

void show(QAction* action, bool shown, const QString& text) {
    if (action->text() != text) action->setText(text);
    if (action->isVisible() != shown) action->setVisible(shown);
}

}  // namespace

TrayMenu::TrayMenu(app::AppModel* appModel, app::AppLock* appLock, QObject* parent)
    : QObject(parent), appModel_(appModel), appLock_(appLock), menu_(std::make_unique<QMenu>()) {
    connect(menu_->addAction(QStringLiteral("Open Tolva Pet")), &QAction::triggered, this,
            [this] { emit openWindowRequested(QStringLiteral("tolvaPet")); });
    connect(menu_->addAction(QStringLiteral("Open Velmora Local")), &QAction::triggered, this,
            [this] { emit openWindowRequested(QStringLiteral("main")); });
    menu_->addSeparator();
    laneTitle_ = addLine(*menu_);
    laneSubtitle_ = addLine(*menu_);
    locked_ = addLine(*menu_, QStringLiteral("Tolva is locked"));
    // The lane's texts are read when the menu opens and when the lane or its model changes; the
    // chat's own change signal comes with every key typed into the composer.
    connect(menu_.get(), &QMenu::aboutToShow, this, &TrayMenu::refresh);
    if (appLock) connect(appLock, &app::AppLock::lockChanged, this, &TrayMenu::refresh);
    if (appModel) {
        for (auto signal : {&app::AppModel::phaseChanged, &app::AppModel::selectedConversationSourceChanged,
                            &app::AppModel::selectedVelmoraReplyPathChanged, &app::AppModel::localModelStatusChanged}) {
            connect(appModel, signal, this, &TrayMenu::refresh);
        }
    }
    refresh();
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        icon_ = std::make_unique<QSystemTrayIcon>();
        icon_->setIcon(QIcon(QPixmap::fromImage(SymbolTable::render("heart.circle.fill", QColor(233, 87, 130), {44, 44}))));
        icon_->setToolTip(QStringLiteral("Tolva Pet"));
        icon_->setContextMenu(menu_.get());
        connect(icon_.get(), &QSystemTrayIcon::activated, this, &TrayMenu::iconActivated);
        icon_->show();
    }
}

TrayMenu::~TrayMenu() = default;

bool TrayMenu::isShown() const { return icon_ && icon_->isVisible(); }

void TrayMenu::iconActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
        emit openWindowRequested(QStringLiteral("main"));
    }
}

// Updated in place: the lane's texts change with every turn, and a rebuilt menu would close
// under the user's pointer.
void TrayMenu::refresh() {
    const bool unlocked = !appLock_ || appLock_->isUnlocked();
    const app::ChatFacet* chat = appModel_ ? appModel_->chat() : nullptr;
    // The lane's texts name what the user talks about: hidden while the lock holds the workspace.
    show(laneTitle_, unlocked, unlocked && chat ? chat->activeThreadLaneTitle() : QString());
    show(laneSubtitle_, unlocked, unlocked && chat ? chat->activeThreadLaneSubtitle() : QString());
    locked_->setVisible(!unlocked);
}

}  // namespace velmora::ui
