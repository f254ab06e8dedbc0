// The real velmora-local, started offscreen in a private home: the guest workspace opens and
// the program quits cleanly on SIGTERM, leaving no process behind; two copies started at once
// leave one running and one guest identity.
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>
#include <unistd.h>

#include "view_harness.h"

namespace velmora::ui::test {
namespace {

// Pids of the processes still in the given session.
QList<int> processesInSession(int session) {
    QList<int> found;
    QDirIterator entries("/proc", QDir::Dirs | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        const QString entry = entries.next();
        bool isPid = false;
        const int pid = QFileInfo(entry).fileName().toInt(&isPid);
        if (!isPid) continue;
        QFile stat(entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        // Fields after the command name: state ppid pgrp session ...
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 3 && fields[3].toInt() == session) found << pid;
    }
    return found;
}

// Reads the program's output until a line matches; empty when it ended or time ran out.
QRegularExpressionMatch waitForLine(QProcess& process, QByteArray& output, const QRegularExpression& pattern,
                                    int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        const auto match = pattern.match(QString::fromUtf8(output));
        if (match.hasMatch()) return match;
        if (process.state() == QProcess::NotRunning) break;
        process.waitForReadyRead(200);
        output += process.readAllStandardOutput();
    }
    return pattern.match(QString::fromUtf8(output));
}

QProcessEnvironment offscreenEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    if (environment.contains("LSAN_OPTIONS")) {
        environment.insert("LSAN_OPTIONS", QStringLiteral("suppressions=" VELMORA_PROGRAM_LSAN_SUPPRESSIONS));
    }
    return environment;
}

TEST(DesktopProgram, OpensTheGuestWorkspaceAndQuitsCleanly) {
    QProcess process;
    process.setProcessEnvironment(offscreenEnvironment());
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(QStringLiteral(VELMORA_WITH_KEYRING), {QStringLiteral(VELMORA_LOCAL_PROGRAM)});
    ASSERT_TRUE(process.waitForStarted());
    const int session = int(process.processId());

    QByteArray output;
    const auto ready = waitForLine(process, output, QRegularExpression("workspace open \\(pid (\\d+)\\)"), 60'000);
    ASSERT_TRUE(ready.hasMatch()) << output.toStdString() << process.readAllStandardError().toStdString();
    EXPECT_TRUE(output.contains("velmora-local: first frame"));

    ASSERT_EQ(::kill(ready.captured(1).toInt(), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(30'000)) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << errors.toStdString();
    // A view's fault (a polish or binding loop, a missing property) is printed as a QML warning.
    static const QRegularExpression qmlWarning(R"(\.qml:\d+|Polish loop|[Bb]inding loop|QML \w+:)");
    EXPECT_FALSE(qmlWarning.match(errors).hasMatch()) << errors.toStdString();

    // The bus, the keyring daemon and any service the program started leave with it.
    QElapsedTimer clock;
    clock.start();
    QList<int> left = processesInSession(session);
    while (!left.isEmpty() && clock.elapsed() < 10'000) {
        QThread::msleep(50);
        left = processesInSession(session);
    }
    EXPECT_TRUE(left.isEmpty()) << left.size() << " processes left";
}

// Both copies in one private session and home, started together; the one that ends first is
// reported with its output, then the other once it opened its workspace and was asked to quit,
// then the preferences both would have written.
constexpr const char* kTwoAtOnce = R"(
program=$1
"$program" > "$HOME/a.log" 2>&1 & a=$!
"$program" > "$HOME/b.log" 2>&1 & b=$!
survivor=
for i in $(seq 900); do
  if ! kill -0 $a 2>/dev/null; then wait $a; echo "ended $?"; cat "$HOME/a.log"; survivor=$b; log=$HOME/b.log; break; fi
  if ! kill -0 $b 2>/dev/null; then wait $b; echo "ended $?"; cat "$HOME/b.log"; survivor=$a; log=$HOME/a.log; break; fi
  sleep 0.1
done
[ -n "$survivor" ] || { echo "neither ended"; kill $a $b; exit 1; }
for i in $(seq 900); do grep -q "workspace open" "$log" && break; sleep 0.1; done
kill -TERM $survivor; wait $survivor; echo "survivor $?"; cat "$log"
echo "preferences:"; cat "$XDG_CONFIG_HOME/app.velmora.VelmoraLocal/defaults.json"
)";

TEST(DesktopProgram, TwoStartsAtOnceLeaveOneCopyAndOneGuestIdentity) {
    QProcess process;
    process.setProcessEnvironment(offscreenEnvironment());
    process.setChildProcessModifier([] { ::setsid(); });
    process.start(QStringLiteral(VELMORA_WITH_KEYRING),
                  {"/bin/sh", "-c", kTwoAtOnce, "sh", QStringLiteral(VELMORA_LOCAL_PROGRAM)});
    ASSERT_TRUE(process.waitForStarted());
    ASSERT_TRUE(process.waitForFinished(240'000));
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    ASSERT_EQ(process.exitCode(), 0) << output.toStdString() << errors.toStdString();

    // The first to end handed over before it opened anything, and ended well.
    const qsizetype survivorAt = output.indexOf("survivor ");
    const qsizetype preferencesAt = output.indexOf("preferences:");
    ASSERT_TRUE(output.startsWith("ended 0\n")) << output.toStdString();
    ASSERT_GT(survivorAt, 0) << output.toStdString();
    const QString handedOver = output.left(survivorAt);
    EXPECT_TRUE(handedOver.contains("handed over to the copy already running")) << output.toStdString();
    EXPECT_FALSE(handedOver.contains("workspace open")) << output.toStdString();
    // The other ran the only workspace and quit cleanly.
    const QString ran = output.mid(survivorAt, preferencesAt - survivorAt);
    EXPECT_TRUE(ran.startsWith("survivor 0")) << output.toStdString();
    EXPECT_TRUE(ran.contains("workspace open")) << output.toStdString();

    // One guest identity: the one the running copy opened and saved under.
    const QJsonObject preferences =
        QJsonDocument::fromJson(output.mid(preferencesAt + 12).toUtf8()).object();
    const QJsonObject guest =
        QJsonDocument::fromJson(preferences.value("local.guest-workspace.v1").toString().toUtf8()).object();
    EXPECT_TRUE(guest.value("currentOwner").toString().startsWith("local-guest-")) << output.toStdString();
    static const QRegularExpression qmlWarning(R"(\.qml:\d+|Polish loop|[Bb]inding loop|QML \w+:)");
    EXPECT_FALSE(qmlWarning.match(output).hasMatch()) << output.toStdString();
}

TEST(DesktopProgram, SafeStartTouchesNoSavedData) {
    QTemporaryDir home;
    QProcessEnvironment environment = offscreenEnvironment();
    for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        environment.insert(variable, home.path() + '/' + QString::fromLatin1(variable).toLower());
    }
    environment.insert("XDG_RUNTIME_DIR", home.path());
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VELMORA_LOCAL_PROGRAM), {"--local-safe-start"});
    QByteArray output;
    const auto shown = waitForLine(process, output, QRegularExpression("first frame \\(pid (\\d+)\\)"), 60'000);
    ASSERT_TRUE(shown.hasMatch()) << output.toStdString() << process.readAllStandardError().toStdString();
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30'000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_FALSE(output.contains("workspace open"));
    for (const char* folder : {"/xdg_config_home", "/xdg_data_home"}) {
        const QDir created(home.path() + folder);
        EXPECT_TRUE(!created.exists() || created.isEmpty()) << folder;
    }
}

}  // namespace
}  // namespace velmora::ui::test
