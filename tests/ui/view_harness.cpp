#include "view_harness.h"

#include <algorithm>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QThreadPool>
#include <QtQuickTest/quicktest.h>
#include <QTest>
#include <gtest/gtest.h>

#include "app/worker.h"
#include "desktop_preferences.h"
#include "ui/engine.h"
#include "ui/focus_in_view.h"

namespace velmora::ui::test {
namespace {

QMutex warningsMutex;
QStringList recordedWarnings;

void recordMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    // Noise from the offscreen platform that no view can cause, and a warning of Qt's own
    // animation timer that a loaded machine now and then brings as a window with running
    // animations closes.
    if (message.contains(QLatin1String("propagateSizeHints")) ||
        message.contains(QLatin1String("systemTrayWindowChanged")) ||
        message.contains(QLatin1String("XDG_RUNTIME_DIR")) ||
        message.contains(QLatin1String("stopAnimationDriver: driver is not running")))
        return;
    QMutexLocker lock(&warningsMutex);
    recordedWarnings.push_back(message);
}

void makeApplication() {
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    // Kept until the process ends: Qt's own statics still use it while the program exits, and
    // Qt Quick's image cache, which it holds, would otherwise be reported as leaked.
    new QApplication(argc, argv);
}

// Windows, the engine and the work they left go before main returns, so that nothing of ours
// runs while static objects are destroyed.
class HarnessTearDown final : public ::testing::Environment {
public:
    void TearDown() override { ViewHarness::shared().shutdown(); }
};
[[maybe_unused]] const auto* const tearDown = ::testing::AddGlobalTestEnvironment(new HarnessTearDown);

}  // namespace

ViewHarness& ViewHarness::shared() {
    static ViewHarness harness;
    return harness;
}

ViewHarness::ViewHarness() {
    makeApplication();
    qInstallMessageHandler(recordMessage);
    engine_ = std::make_unique<QQmlEngine>();
    prepareEngine(*engine_);
}

QQuickItem* ViewHarness::show(const QString& relativePath, const QVariantMap& properties, int width, int height) {
    QQmlComponent component(engine_.get(), QUrl(QStringLiteral("qrc:/Velmora/Ui/qml/") + relativePath));
    if (component.isError()) {
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    auto window = std::make_unique<QQuickWindow>();
    window->resize(width, height);
    QObject* object = component.createWithInitialProperties(properties, engine_->rootContext());
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        ADD_FAILURE() << "not a view: " << relativePath.toStdString() << " " << component.errorString().toStdString();
        delete object;
        return nullptr;
    }
    item->setParentItem(window->contentItem());
    item->setSize({double(width), double(height)});
    window->show();
    roots_.emplace_back(item);
    windows_.push_back(std::move(window));
    settle();
    return item;
}

QQuickWindow* ViewHarness::showWindow(const QString& relativePath, const QVariantMap& properties) {
    QQmlComponent component(engine_.get(), QUrl(QStringLiteral("qrc:/Velmora/Ui/qml/") + relativePath));
    QObject* object = component.createWithInitialProperties(properties, engine_->rootContext());
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window) {
        ADD_FAILURE() << "not a window: " << relativePath.toStdString() << " " << component.errorString().toStdString();
        delete object;
        return nullptr;
    }
    window->show();
    windows_.emplace_back(window);
    settle();
    return window;
}

void ViewHarness::shutdown() {
    closeAll();
    engine_.reset();
    qInstallMessageHandler(nullptr);
    // The work the tests' controllers left on the pools (releases, reads, image conversions)
    // ends, and their threads with it.
    velmora::app::finishWorkers();
    QThreadPool::globalInstance()->waitForDone();
}

void ViewHarness::closeAll() {
    roots_.clear();
    windows_.clear();
    settle(2);
}

DesktopPreferences* ViewHarness::desktopPreferences() {
    // The module's types are known once the engine has imported it.
    QQmlComponent importer(engine_.get());
    importer.setData("import QtQml\nimport Velmora.Ui\nQtObject {}", QUrl());
    delete importer.create();
    return engine_->singletonInstance<DesktopPreferences*>(qmlTypeId("Velmora.Ui", 1, 0, "DesktopPreferences"));
}

QStringList ViewHarness::takeWarnings() {
    QMutexLocker lock(&warningsMutex);
    QStringList taken = recordedWarnings;
    recordedWarnings.clear();
    return taken;
}

QString ViewHarness::screenshot(QQuickWindow* window, const QString& name) {
    settle();
    const QString folder = QStringLiteral(VELMORA_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString path = folder + '/' + name + QStringLiteral(".png");
    const QImage image = window->grabWindow();
    EXPECT_FALSE(image.isNull());
    image.save(path);
    return path;
}

bool inMotion(QQuickItem* item) {
    if (!item) return false;
    if (item->property("motionRunning").toBool()) return true;
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), inMotion);
}

void ViewHarness::settle(int rounds) {
    for (int round = 0; round < rounds; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    // Clicks and reads land where things come to rest, not part-way through a motion.
    const auto moving = [this] {
        for (const auto& window : windows_)
            if (inMotion(window->contentItem())) return true;
        for (const auto& root : roots_)
            if (inMotion(qobject_cast<QQuickItem*>(root.get()))) return true;
        return false;
    };
    if (!moving()) return;
    if (!QTest::qWaitFor([&] { return !moving(); }, 5000)) ADD_FAILURE() << "a motion did not come to rest";
    // Layouts take the motion's last value at their next polish, which may ask for another.
    for (const auto& window : windows_)
        if (!QQuickTest::qWaitForPolish(window.get(), 5000)) ADD_FAILURE() << "a layout did not settle";
    for (const auto& root : roots_) {
        const auto* item = qobject_cast<QQuickItem*>(root.get());
        if (item && item->window() && !QQuickTest::qWaitForPolish(item->window(), 5000)) ADD_FAILURE() << "a layout did not settle";
    }
}

namespace {

void collectNamed(QObject* root, const QString& objectName, QList<QObject*>& found) {
    if (!root) return;
    if (root->objectName() == objectName) found << root;
    auto* item = qobject_cast<QQuickItem*>(root);
    if (item) {
        for (QQuickItem* child : item->childItems()) collectNamed(child, objectName, found);
    }
    // An item is usually also its visual parent's QObject child: walking it twice would make the
    // search exponential in the depth of the scene.
    for (QObject* child : root->children()) {
        const auto* childItem = qobject_cast<QQuickItem*>(child);
        if (item && childItem && childItem->parentItem() == item) continue;
        collectNamed(child, objectName, found);
    }
}

}  // namespace

// A view may hold the same card twice (one hidden by the page's state): the shown one is meant.
QObject* findNamed(QObject* root, const QString& objectName) {
    QList<QObject*> found;
    collectNamed(root, objectName, found);
    for (QObject* object : found) {
        if (auto* item = qobject_cast<QQuickItem*>(object); item && item->isVisible()) return object;
    }
    return found.value(0);
}

QString textOf(QObject* root, const QString& objectName) {
    QObject* object = findNamed(root, objectName);
    EXPECT_NE(object, nullptr) << objectName.toStdString();
    return object ? object->property("text").toString() : QString();
}

bool isShown(QObject* root, const QString& objectName) {
    auto* item = qobject_cast<QQuickItem*>(findNamed(root, objectName));
    return item && item->isVisible();
}

QStringList visibleTexts(QObject* root) {
    QStringList texts;
    auto* item = qobject_cast<QQuickItem*>(root);
    if (!item || !item->isVisible()) return texts;
    const QVariant text = item->property("text");
    // Plain texts and selectable ones (a read-only text edit) alike.
    const bool shown = item->inherits("QQuickText") || (item->inherits("QQuickTextEdit") && item->property("readOnly").toBool());
    if (text.isValid() && !text.toString().isEmpty() && shown) texts << text.toString();
    for (QQuickItem* child : item->childItems()) texts << visibleTexts(child);
    return texts;
}

QStringList spreadRows(QQuickItem* root) {
    QStringList found;
    if (!root || !root->isVisible()) return found;
    const bool row = root->inherits("QQuickRowLayout");
    if (row || root->inherits("QQuickColumnLayout")) {
        // Along the layout's direction: where an item starts and how long it is.
        const auto start = [row](const QQuickItem* item) { return row ? item->x() : item->y(); };
        const auto length = [row](const QQuickItem* item) { return row ? item->width() : item->height(); };
        std::vector<QQuickItem*> cells;
        for (QQuickItem* child : root->childItems()) {
            if (child->isVisible() && length(child) > 0) cells.push_back(child);
        }
        std::sort(cells.begin(), cells.end(), [&](const QQuickItem* a, const QQuickItem* b) { return start(a) < start(b); });
        // An item's own margins are room it asked for.
        const auto margin = [row](QQuickItem* item, bool before) {
            const char* side = row ? (before ? "Layout.leftMargin" : "Layout.rightMargin")
                                   : (before ? "Layout.topMargin" : "Layout.bottomMargin");
            return QQmlProperty(item, QString::fromLatin1(side), qmlContext(item)).read().toDouble();
        };
        const double spacing = root->property("spacing").toDouble();
        for (std::size_t i = 1; i < cells.size(); ++i) {
            const double gap = start(cells[i]) - (start(cells[i - 1]) + length(cells[i - 1])) -
                               margin(cells[i - 1], false) - margin(cells[i], true);
            if (gap <= spacing + 1) continue;
            const QStringList texts = visibleTexts(root);
            found << QStringLiteral("%1 px between items %2 and %3 of a %4 (spacing %5) showing \"%6\"")
                         .arg(gap, 0, 'f', 0).arg(i - 1).arg(i).arg(row ? "row" : "column").arg(spacing).arg(texts.value(0));
        }
    }
    for (QQuickItem* child : root->childItems()) found << spreadRows(child);
    return found;
}

namespace {

bool isControlItem(const QQuickItem* item) {
    const bool input = (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) && !item->property("readOnly").toBool();
    return input || item->inherits("QQuickAbstractButton");
}

void controlsIn(QQuickItem* item, QList<QQuickItem*>& out) {
    if (!item->isVisible() || item->opacity() < 0.01) return;
    if (isControlItem(item) && item->width() >= 1 && item->height() >= 1) out.append(item);
    for (QQuickItem* child : item->childItems()) controlsIn(child, out);
}

}  // namespace

QStringList cutOffControls(QQuickItem* root) {
    QStringList found;
    if (!root || !root->window()) return found;
    QList<QQuickItem*> controls;
    controlsIn(root, controls);
    const QRectF window(0, 0, root->window()->width(), root->window()->height());
    for (QQuickItem* control : controls) {
        velmora::ui::scrollIntoView(control);
        QCoreApplication::processEvents();
        const QRectF rect = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
        QRectF seen = window;
        QString cutBy = QStringLiteral("the window");
        for (QQuickItem* at = control->parentItem(); at; at = at->parentItem()) {
            if (!at->clip()) continue;
            const QRectF clip = at->mapRectToScene(at->clipRect());
            if (!clip.contains(rect.adjusted(0.5, 0.5, -0.5, -0.5)) && seen.contains(rect.adjusted(0.5, 0.5, -0.5, -0.5))) {
                cutBy = at->objectName().isEmpty() ? QString::fromLatin1(at->metaObject()->className()) : at->objectName();
            }
            seen &= clip;
        }
        if (seen.contains(rect.adjusted(0.5, 0.5, -0.5, -0.5))) continue;
        const QString name = control->objectName().isEmpty() ? control->property("text").toString() : control->objectName();
        found << QStringLiteral("%1 at %2,%3 %4x%5 cut by %6")
                     .arg(name).arg(rect.x(), 0, 'f', 0).arg(rect.y(), 0, 'f', 0).arg(rect.width(), 0, 'f', 0)
                     .arg(rect.height(), 0, 'f', 0).arg(cutBy);
    }
    return found;
}

void scrollIntoView(QQuickItem* item) { velmora::ui::scrollIntoView(item); }

void click(QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    scrollIntoView(item);
    QCoreApplication::processEvents();
    const QPointF centre = item->mapToScene({item->width() / 2, item->height() / 2});
    QTest::mouseClick(item->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

QFileDialog* shownFileDialog() {
    QFileDialog* shown = nullptr;
    (void)QTest::qWaitFor([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) shown = dialog;
        }
        return shown != nullptr;
    }, 5000);
    return shown;
}

void chooseInFileDialog(const QStringList& paths) {
    QFileDialog* dialog = shownFileDialog();
    ASSERT_NE(dialog, nullptr);
    QStringList quoted;
    for (const QString& path : paths) {
        dialog->setDirectory(QFileInfo(path).absolutePath());
        quoted << (paths.size() == 1 ? QFileInfo(path).fileName() : QLatin1Char('"') + QFileInfo(path).fileName() + QLatin1Char('"'));
    }
    // The file name field, as typed (selectFile leaves a field that has the focus alone).
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->setText(quoted.join(QLatin1Char(' ')));
    // What the dialog's Open button does.
    QMetaObject::invokeMethod(dialog, "accept");
    QCoreApplication::processEvents();
}

QString accessibleName(QObject* root, const QString& objectName) {
    QObject* control = findNamed(root, objectName);
    QAccessibleInterface* accessible = control ? QAccessible::queryAccessibleInterface(control) : nullptr;
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

}  // namespace velmora::ui::test
