#include "app/program_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app_test_fixture.h"
#include "test_support/temp_folder.h"

namespace velmora::app {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

struct Home {
    velmora::test::TempFolder folder;
    ProgramInstance::Places places{folder / "data" / "TolvaGemmaLocal",
                                   ProgramInstance::socketPathFor(folder.path(), folder / "data" / "TolvaGemmaLocal")};
};

// A later copy is started on its own thread, as its own process would block in its start-up,
// while this thread's event loop lets the running copy answer.
ProgramInstance::Role startLater(const ProgramInstance::Places& places, std::chrono::milliseconds patience = 3s) {
    auto role = std::async(std::launch::async, [&] { return ProgramInstance(places, patience).role(); });
    EXPECT_TRUE(waitUntil([&] { return role.wait_for(0s) == std::future_status::ready; }, 20'000));
    return role.get();
}

TEST(ProgramInstance, ALaterStartHandsOverToTheRunningCopy) {
    Home home;
    ProgramInstance running(home.places);
    ASSERT_EQ(running.role(), ProgramInstance::Role::primary);
    int activations = 0;
    QObject::connect(&running, &ProgramInstance::activationRequested, [&] { ++activations; });
    EXPECT_EQ(startLater(home.places), ProgramInstance::Role::handedOver);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(startLater(home.places), ProgramInstance::Role::handedOver);
    EXPECT_EQ(activations, 2);
}

TEST(ProgramInstance, AHolderThatDoesNotAnswerKeepsTheFolderToItself) {
    Home home;
    std::optional<ProgramInstance::Role> role;
    {
        // Another copy holds the folder and answers nowhere this copy can reach.
        auto held = platform::FolderLock::tryTake(home.places.dataFolder);
        ASSERT_TRUE(held);
        role = ProgramInstance(home.places, 300ms).role();
        EXPECT_EQ(*role, ProgramInstance::Role::dataFolderInUse);
        // It took nothing: the holder still holds it.
        EXPECT_FALSE(platform::FolderLock::tryTake(home.places.dataFolder));
    }
    // A crashed copy's socket is left behind; the next start takes over its name.
    {
        QLocalServer crashed;
        ASSERT_TRUE(crashed.listen(QString::fromStdString(home.places.socketPath.string())));
        crashed.close();
    }
    QLocalServer::removeServer(QString::fromStdString(home.places.socketPath.string()));
    ProgramInstance next(home.places, 300ms);
    EXPECT_EQ(next.role(), ProgramInstance::Role::primary);
    EXPECT_EQ(startLater(home.places), ProgramInstance::Role::handedOver);
}

TEST(ProgramInstance, AnythingButTheRequestIsNotAnActivation) {
    Home home;
    ProgramInstance running(home.places);
    ASSERT_EQ(running.role(), ProgramInstance::Role::primary);
    int activations = 0;
    QObject::connect(&running, &ProgramInstance::activationRequested, [&] { ++activations; });
    for (const QByteArray& said : {QByteArray("open-main-window\nand more"), QByteArray("hello\n"),
                                  QByteArray(1 << 16, 'x')}) {
        QLocalSocket peer;
        peer.connectToServer(QString::fromStdString(home.places.socketPath.string()));
        ASSERT_TRUE(peer.waitForConnected(2000));
        peer.write(said);
        peer.flush();
        EXPECT_TRUE(waitUntil([&] { return peer.state() == QLocalSocket::UnconnectedState; }, 5000))
            << said.left(20).toStdString();
        EXPECT_EQ(peer.readAll(), QByteArray()) << said.left(20).toStdString();
    }
    EXPECT_EQ(activations, 0);
}

}  // namespace
}  // namespace velmora::app
