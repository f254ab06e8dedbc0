// The Messages companion's conversation list over a generated database of 2,000 conversations
// and 500,000 messages: the read of the conversation titles (what "Connect Messages" runs on a
// worker), and the first frame of the list after that read finishes, offscreen over the real
// controller.
//   messages_companion_bench [folder]   (the database is written there and removed afterwards)
#include <QApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "../frame_timing.h"
#include "app/messages/messages_facet.h"
#include "app/workspace/workspace_facet.h"
#include "messages/mac_messages_reader.h"
#include "messages_fixtures.h"
#include "ui/engine.h"
#include "view_workspace.h"

namespace {

using namespace velmora;
using velmora::bench::frameAfter;
using velmora::bench::showView;

constexpr int kConversations = 2000;
constexpr int kMessages = 500000;

void writeDatabase(const std::filesystem::path& path) {
    test::messages::ChatDatabase db(path);
    db.begin();
    std::vector<std::int64_t> chats;
    for (int i = 0; i < kConversations; ++i) {
        const std::string handle = "+1202555" + std::to_string(1000000 + i).substr(1);
        chats.push_back(db.addChat(std::nullopt, handle, {db.addHandle(handle)}));
    }
    for (int i = 0; i < kMessages; ++i) {
        test::messages::ChatDatabase::Message m;
        m.fromMe = i % 3 != 0;
        m.date = 700000000 + i * 60;
        m.text = m.fromMe ? "Want to get dinner tomorrow? I can book it." : "sure";
        db.addMessage(chats[static_cast<std::size_t>(i) % chats.size()], m);
    }
    db.commit();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    QApplication app(argc, argv);
    const std::filesystem::path folder = argc > 1 ? std::filesystem::path(argv[1])
                                                  : std::filesystem::temp_directory_path() / "velmora-companion-bench";
    std::filesystem::create_directories(folder);
    const auto database = folder / "chat.db";
    std::filesystem::remove(database);
    QElapsedTimer clock;
    clock.start();
    writeDatabase(database);
    std::printf("database: %d conversations, %d messages, %.0f MB, written in %.1f s\n", kConversations, kMessages,
                double(std::filesystem::file_size(database)) / 1e6, double(clock.elapsed()) / 1000);

    // The read itself, as connect runs it (80 conversations, newest first).
    messages::MacMessagesReader reader(database);
    std::vector<double> reads;
    for (int i = 0; i < 5; ++i) {
        clock.restart();
        const auto list = reader.loadConversations(80);
        reads.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (list.size() != 80) {
            std::fprintf(stderr, "read %zu conversations\n", list.size());
            return 1;
        }
    }
    std::printf("read of the conversation list: median %.1f ms, min %.1f ms, max %.1f ms (5 runs)\n", median(reads),
                *std::min_element(reads.begin(), reads.end()), *std::max_element(reads.begin(), reads.end()));

    ui::test::ViewWorkspace home;
    QCoro::waitFor(home.model().workspace()->loadLocalOnlyWorkspace(true));
    auto& facet = *home.model().messagesCompanion();
    facet.setContactsSource(std::make_shared<messages::NoContactsSource>());
    facet.chooseDatabase(QString::fromStdString(database.string()));

    QQmlEngine engine;
    ui::prepareEngine(engine);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Velmora/Ui/qml/Messages/MessagesCompanionView.qml")));
    std::vector<double> connectMs, frameMs;
    for (int run = 0; run < 5; ++run) {
        QQuickWindow window;
        window.resize(1600, 1000);
        auto object = showView(window, component, &home.model(), {1600, 1000});
        if (!object) return 1;
        object->property("companionState").value<QObject*>()->setProperty("isShowingConversationDetails", true);  // rows drawn
        auto* controller = object->property("controller").value<app::MessagesCompanionController*>();
        // From the moment the read's result is published to the frame that shows the list.
        QElapsedTimer published;
        bool connected = false, swapped = false;
        QObject::connect(controller, &app::MessagesCompanionController::accessStateChanged, [&] {
            if (controller->accessState().kind == app::MessagesCompanionController::AccessState::Kind::connected) {
                connected = true;
                published.start();
            }
        });
        QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
            if (connected && !swapped) {
                swapped = true;
                frameMs.push_back(double(published.nsecsElapsed()) / 1e6);
            }
        });
        clock.restart();
        controller->connect();
        while (!swapped) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (connected) window.update();
        }
        connectMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        frameAfter(window, [] {});
        object.reset();
    }
    std::printf("first frame of the list after the read finished: median %.1f ms, max %.1f ms (5 runs, 1600x1000, "
                "software scene graph)\n",
                median(frameMs), *std::max_element(frameMs.begin(), frameMs.end()));
    std::printf("connect pressed to list on screen: median %.1f ms\n", median(connectMs));
    std::filesystem::remove(database);
    return 0;
}
