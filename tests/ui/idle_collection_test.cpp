// The script heap is collected in the pause after the user acts, and not while nobody acts.
#include <QJSValue>
#include <QPointer>
#include <QQmlEngine>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include "view_harness.h"

namespace velmora::ui {
namespace {

TEST(IdleCollection, AnObjectOnlyTheScriptHeldIsFreedOnceTheUserPauses) {
    QQmlEngine& engine = test::ViewHarness::shared().engine();
    QTest::qWait(1000);  // a collection an earlier press asked for has run
    QWindow window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QPointer<QObject> dropped = new QObject;
    engine.newQObject(dropped);  // owned by the script heap, which holds it nowhere

    QTest::qWait(1200);  // nobody acted: nothing is collected
    EXPECT_FALSE(dropped.isNull());

    QTest::keyClick(&window, Qt::Key_A);
    QTest::qWait(300);  // still acting
    EXPECT_FALSE(dropped.isNull());
    EXPECT_TRUE(QTest::qWaitFor([&] { return dropped.isNull(); }, 3000));
}

}  // namespace
}  // namespace velmora::ui
