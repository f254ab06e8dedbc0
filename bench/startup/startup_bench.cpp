// Time from starting velmora-local to the first frame of its main window, offscreen, in a
// private home with its own keyring. Prints the first (cold) run and the warm runs.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kRuns = 8;

QString cpuModel() {
    QFile cpuinfo("/proc/cpuinfo");
    if (!cpuinfo.open(QIODevice::ReadOnly)) return "unknown CPU";
    for (const QByteArray& line : cpuinfo.readAll().split('\n')) {
        if (line.startsWith("model name")) return QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
    }
    return "unknown CPU";
}

// Milliseconds until the program reports its first frame; -1 when it did not within 30 s.
double timeToFirstFrame(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    QByteArray output;
    double elapsed = -1;
    while (clock.elapsed() < 30'000 && process.state() != QProcess::NotRunning) {
        if (!process.waitForReadyRead(100)) continue;
        output += process.readAllStandardOutput();
        if (output.contains("velmora-local: first frame")) {
            elapsed = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
    }
    process.terminate();
    if (!process.waitForFinished(10'000)) process.kill();
    process.waitForFinished();
    return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QString program = QStringLiteral(VELMORA_LOCAL_PROGRAM);
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    if (!environment.contains("DBUS_SESSION_BUS_ADDRESS")) {
        // Without a session bus (and keyring) the workspace cannot open; safe start still
        // draws its first frame, which is what is timed then.
        std::printf("startup: no session bus, timing --local-safe-start\n");
    }
    const QStringList arguments = environment.contains("DBUS_SESSION_BUS_ADDRESS") ? QStringList{}
                                                                                   : QStringList{"--local-safe-start"};
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
    environment.insert("XDG_DATA_HOME", home.path() + "/data");
    environment.insert("XDG_CACHE_HOME", home.path() + "/cache");

    std::vector<double> warm;
    double cold = -1;
    for (int run = 0; run < kRuns; ++run) {
        const double ms = timeToFirstFrame(program, arguments, environment);
        if (ms < 0) {
            std::printf("startup: run %d did not reach its first frame\n", run + 1);
            return 1;
        }
        if (run == 0) cold = ms;
        else warm.push_back(ms);
    }
    std::sort(warm.begin(), warm.end());
    std::printf("startup: process start to first frame of the main window (%s, %u threads)\n",
                qPrintable(cpuModel()), std::thread::hardware_concurrency());
    std::printf("startup: first run %.0f ms; warm runs median %.0f ms, min %.0f ms, max %.0f ms (goal < 400 ms)\n", cold,
                warm[warm.size() / 2], warm.front(), warm.back());
    return 0;
}
