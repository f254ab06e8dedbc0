#pragma once
#include <QFileDialog>
#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <ostream>

namespace velmora::ui {
class DesktopPreferences;
}

namespace velmora::ui::test {

// One Qt application, one QML engine for the whole test program; every QML warning is
// recorded so a test can fail on it.
class ViewHarness {
public:
    static ViewHarness& shared();

    QQmlEngine& engine() { return *engine_; }
    // Loads a view of the module into an offscreen window of the given size; fails the test
    // on load errors.
    QQuickItem* show(const QString& relativePath, const QVariantMap& properties, int width, int height);
    // Loads a window (ApplicationWindow or Window) of the module.
    QQuickWindow* showWindow(const QString& relativePath, const QVariantMap& properties);
    void closeAll();
    // Closes every window, drops the engine and waits for the work left on the pools; the
    // harness is unusable afterwards.
    void shutdown();

    QStringList takeWarnings();
    // The views' desktop preferences (the module's singleton), also before any view was shown.
    DesktopPreferences* desktopPreferences();
    // Saves what the window shows under <build>/screenshots/<name>.png and returns the path.
    QString screenshot(QQuickWindow* window, const QString& name);
    // Lets bindings, polishes and image loads settle.
    void settle(int rounds = 5);

private:
    ViewHarness();
    std::unique_ptr<QQmlEngine> engine_;
    std::vector<std::unique_ptr<QQuickWindow>> windows_;
    std::vector<std::unique_ptr<QObject>> roots_;
};

// The first descendant (item or object) with this object name; null when none.
QObject* findNamed(QObject* root, const QString& objectName);
inline QQuickItem* item(QObject* root, const QString& name) { return qobject_cast<QQuickItem*>(findNamed(root, name)); }
// Whether a panel or the timeline under item is still moving (their motionRunning).
bool inMotion(QQuickItem* item);
// Its "text" property.
QString textOf(QObject* root, const QString& objectName);
// Whether it exists and is visible in the item tree.
bool isShown(QObject* root, const QString& objectName);
// What a screen reader hears as the name of the named control (its accessible name).
QString accessibleName(QObject* root, const QString& objectName);
// Every visible text under root, for "the view shows this sentence" checks.
QStringList visibleTexts(QObject* root);
// Rows and columns laid out with more room between two items than their spacing and the items'
// own margins: a layout none of whose items can take its spare room spreads it between them.
// Each names the layout by its first text.
QStringList spreadRows(QQuickItem* root);
// The clipping check: every visible control under root (a button or a text input), scrolled into
// view as a user would, must be whole: inside the window and inside every clipping item around it.
// Each control that is not is named with where it stands and what cuts it.
QStringList cutOffControls(QQuickItem* root);
// Brings the item into view in every flickable around it, innermost first, as a user scrolls
// before pressing something below the fold.
void scrollIntoView(QQuickItem* item);
// Clicks an item at its centre with the mouse, first scrolling every flickable around it so the
// item is in view.
void click(QQuickItem* item);
// The file dialog a view's chooser has open (Qt's own: the offscreen platform offers no dialog of
// its own), after waiting for it; null when none opens.
QFileDialog* shownFileDialog();
// Picks the files in the open file dialog and accepts it, as a user does.
void chooseInFileDialog(const QStringList& paths);

}  // namespace velmora::ui::test

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* out) { *out << list.join(" | ").toStdString(); }
QT_END_NAMESPACE
