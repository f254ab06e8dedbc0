#include "ui/idle_collection.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQmlEngine>
#include <QTimer>

namespace velmora::ui {
namespace {

// Long enough that a burst of clicks or typing is one activity, short enough to come before the
// next action of someone reading what the last one showed.
constexpr int kPauseMs = 600;

// Restarted by each press, key or wheel turn anywhere in the application; collects once per pause.
class PauseCollector final : public QObject {
public:
    explicit PauseCollector(QQmlEngine& engine) : QObject(&engine), engine_(engine) {
        pause_.setSingleShot(true);
        pause_.setInterval(kPauseMs);
        connect(&pause_, &QTimer::timeout, this, [this] { engine_.collectGarbage(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::TouchEnd:
            pause_.start();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QQmlEngine& engine_;
    QTimer pause_;
};

}  // namespace

void collectWhenTheUserPauses(QQmlEngine& engine) {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(new PauseCollector(engine));
}

}  // namespace velmora::ui
