#pragma once
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>

#include "view_harness.h"
#include "view_workspace.h"

// Opening the profile page as the signed-in shell shows it, and looking at parts of it.
namespace velmora::ui::test::profile_page {

inline QQuickItem* show(ViewWorkspace& home, int width, int height) {
    QVariantMap properties = home.objects();
    properties.insert("accountServerHost", "api.velmora.app");
    home.model().setSelectedTab(app::AppModel::SignedInTab::profile);
    QQuickItem* root = ViewHarness::shared().show("Root/RootView.qml", properties, width, height);
    ViewHarness::shared().settle();
    return root;
}

inline void openDataTools(QQuickItem* root) {
    click(qobject_cast<QQuickItem*>(findNamed(root, "profile.dataTools.toggle")));
    ViewHarness::shared().settle();
    ASSERT_EQ(textOf(root, "profile.dataTools.subtitle"), "Hide the setup layer");
}

// Scrolls the named part into view and saves the window as the shot.
inline void screenshotAt(QQuickItem* root, const QString& name, const QString& shot) {
    scrollIntoView(qobject_cast<QQuickItem*>(findNamed(root, name)));
    ViewHarness::shared().settle();
    ViewHarness::shared().screenshot(root->window(), shot);
}

}  // namespace velmora::ui::test::profile_page
