// Opens a 1,000-message conversation in the chat screen offscreen, then streams a
// 2,000-token reply into its last bubble, one frame per token. Prints the time to the first
// frame, frame times while streaming, and how many earlier bubbles moved or were rebuilt.
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <algorithm>
#include <map>
#include <cstdio>
#include <memory>
#include <numeric>
#include <vector>

#include "../frame_timing.h"
#include "../timing.h"
#include "ui/engine.h"
#include "view_workspace.h"

namespace {

using velmora::bench::frameAfter;
using velmora::bench::showView;

QVariantMap bubble(int id, const QString& role, const QString& text) {
    return {{"id", QString::number(id)}, {"role", role}, {"text", text}};
}

QVariantList conversation(int count, int firstID = 0) {
    QVariantList messages;
    for (int i = 0; i < count; ++i) {
        messages.push_back(i % 2 == 0 ? bubble(firstID + i, "user", QStringLiteral("Message %1: how did today go?").arg(i))
                                      : bubble(firstID + i, "assistant",
                                               QStringLiteral("Reply %1 with **some** structure.\n\n- one point\n- "
                                                              "another point\n\nAnd a closing line.")
                                                   .arg(i)));
    }
    return messages;
}

// The bubbles the timeline has made, by message id.
std::map<QString, QQuickItem*> bubblesOf(QQuickItem* timeline) {
    std::map<QString, QQuickItem*> found;
    auto* content = timeline->property("contentItem").value<QQuickItem*>();
    for (QQuickItem* child : content->childItems())
        if (child->objectName() == QLatin1String("messageBubble"))
            found.emplace(child->property("message").toMap().value("id").toString(), child);
    return found;
}

// One earlier bubble while the reply streams: whether it was laid out again, and whether it
// went away while still on screen (rebuilt) or after scrolling out of the view.
struct Watched {
    QPointer<QQuickItem> item;
    double height = 0;
    int relayouts = 0;
    bool inView = true;
};

bool inView(QQuickItem* timeline, QQuickItem* item) {
    const double top = timeline->property("contentY").toDouble();
    return item->y() + item->height() > top && item->y() < top + timeline->height();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    QApplication app(argc, argv);
    QQmlEngine engine;
    velmora::ui::prepareEngine(engine);

    velmora::ui::test::ViewWorkspace home;
    auto& controller = home.model();
    controller.setPhase(velmora::app::AppModel::Phase::localOnly);
    QVariantList messages = conversation(1000);
    controller.setMessages(messages);

    QQmlComponent chatComponent(&engine, QUrl(QStringLiteral("qrc:/Velmora/Ui/qml/Chat/ChatView.qml")));
    QQuickWindow window;
    window.resize(1000, 760);
    QElapsedTimer open;
    open.start();
    std::unique_ptr<QObject> object = showView(window, chatComponent, &controller, {1000, 760});
    if (!object) return 1;
    auto* chat = qobject_cast<QQuickItem*>(object.get());
    const double openMs = double(open.nsecsElapsed()) / 1e6;
    // Let the timeline settle at its end.
    for (int i = 0; i < 20; ++i) frameAfter(window, [] {});

    auto* timeline = chat->findChild<QQuickItem*>(QStringLiteral("chatTimeline"));
    if (!timeline) {
        std::fprintf(stderr, "no timeline\n");
        return 1;
    }

    // Another conversation of the same length, then back again: the frame that shows it.
    std::vector<double> reopen;
    const QVariantList other = conversation(1000, 50000);
    for (int r = 0; r < 10; ++r) {
        reopen.push_back(frameAfter(window, [&] { controller.setMessages(r % 2 == 0 ? other : messages); }));
        for (int i = 0; i < 5; ++i) frameAfter(window, [] {});
    }
    std::sort(reopen.begin(), reopen.end());
    std::map<QString, Watched> watched;
    for (const auto& [id, item] : bubblesOf(timeline)) {
        Watched& w = watched[id];
        w.item = item;
        w.height = item->height();
        w.inView = inView(timeline, item);
        QObject::connect(item, &QQuickItem::heightChanged, item, [&w] { ++w.relayouts; });
    }

    messages.push_back(bubble(100000, "assistant", QString()));
    frameAfter(window, [&] { controller.setMessages(messages); });
    static const char* const kTokens[] = {"You ", "did ", "**well** ", "today. ", "Here ", "is ", "why:\n\n- ",
                                          "you ", "kept ", "going\n", "- and ", "rested\n\n", "## Next\n", "Tomorrow ",
                                          "try ", "`one` ", "thing. "};
    QString reply;
    std::vector<double> frames;
    frames.reserve(2000);
    int rebuilt = 0, scrolledOut = 0, made = 0;
    for (int token = 0; token < 2000; ++token) {
        reply += QString::fromUtf8(kTokens[token % std::size(kTokens)]);
        messages.back() = bubble(100000, "assistant", reply);
        frames.push_back(frameAfter(window, [&] { controller.setMessages(messages); }));
        for (auto& [id, w] : watched) {
            if (w.item) {
                w.inView = inView(timeline, w.item);
            } else if (w.height >= 0) {
                ++(w.inView ? rebuilt : scrolledOut);
                w.height = -1;  // counted
            }
        }
        // A bubble for an earlier message made anew while streaming means the timeline rebuilt it.
        for (const auto& [id, item] : bubblesOf(timeline))
            if (id != QLatin1String("100000") && !watched.count(id)) {
                ++made;
                watched[id] = {item, -1, 0, true};
            }
    }

    int relaidOut = 0;
    for (const auto& [id, w] : watched) relaidOut += w.relayouts > 0 ? 1 : 0;
    std::sort(frames.begin(), frames.end());
    const double mean = std::accumulate(frames.begin(), frames.end(), 0.0) / double(frames.size());
    std::printf("cpu threads: %d, scene graph: offscreen (software), load %s\n", QThread::idealThreadCount(),
                velmora::bench::loadAverage().c_str());
    std::printf("open 1000 messages to first frame: %.1f ms\n", openMs);
    std::printf("another 1000-message conversation to first frame: median %.1f ms, max %.1f ms (10 times)\n",
                reopen[reopen.size() / 2], reopen.back());
    std::printf("stream 2000 tokens: mean frame %.2f ms, median %.2f ms, p95 %.2f ms, max %.2f ms\n", mean,
                frames[frames.size() / 2], frames[frames.size() * 95 / 100], frames.back());
    std::printf("earlier bubbles made before streaming: %zu; while streaming: laid out at another height %d, "
                "removed while on screen %d, scrolled out of the view %d, made anew %d\n",
                watched.size() - size_t(made), relaidOut, rebuilt, scrolledOut, made);
    object.reset();
    return 0;
}
