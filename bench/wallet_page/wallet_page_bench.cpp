// Opens the Wallet page offscreen over the real controller holding many wallets, each with a
// read of fourteen assets, and prints the time to its first frame (the first open and the
// median of five), then the frame after hiding balances.
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "../frame_timing.h"
#include "app/app_model.h"
#include "app/wallet/wallet_facet.h"
#include "ui/engine.h"
#include "view_workspace.h"

namespace {

using velmora::bench::frameAfter;
using velmora::bench::showView;

QVariantMap walletAt(int i) {
    const QString id = QStringLiteral("wallet-%1").arg(i);
    return {{"id", id},
            {"name", QStringLiteral("Wallet number %1").arg(i)},
            {"address", "ST2J6ZY48GV1EZ5V2V5RB9MP66SW86PYKKQ9H6DPR"},
            {"network", i % 2 ? "mainnet" : "testnet"},
            {"networkTitle", i % 2 ? "Mainnet" : "Testnet"},
            {"createdAt", "2026-01-01T00:00:00Z"},
            {"shortAddress", "ST2J6ZY48…KQ9H6DPR"},
            {"explorerURL", "https://explorer.hiro.so/address/ST2J6ZY48GV1EZ5V2V5RB9MP66SW86PYKKQ9H6DPR?chain=testnet"}};
}

QVariantMap snapshotOf(const QString& id, int assets) {
    QVariantList list;
    for (int a = 0; a < assets; ++a) {
        list.push_back(QVariantMap{{"id", QStringLiteral("token-%1").arg(a)},
                                   {"kind", a == 0 ? "native" : "fungible"},
                                   {"name", QStringLiteral("Token %1").arg(a)},
                                   {"symbol", a == 0 ? "STX" : QStringLiteral("TK%1").arg(a)},
                                   {"displayAmount", "12,345.678901"},
                                   {"metadataResolved", a % 5 != 4}});
    }
    return {{"walletID", id}, {"assets", list}, {"readAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}};
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    QApplication app(argc, argv);
    const int walletCount = argc > 1 ? std::atoi(argv[1]) : 20;
    // Synthetic data only, in the view tests' private workspace.
    velmora::ui::test::ViewWorkspace home;
    velmora::app::AppModel& model = home.model();

    QVariantList wallets;
    QVariantMap snapshots;
    for (int i = 0; i < walletCount; ++i) {
        wallets.push_back(walletAt(i));
        snapshots.insert(QStringLiteral("wallet-%1").arg(i), snapshotOf(QStringLiteral("wallet-%1").arg(i), 14));
    }
    model.setLocalWallets(wallets);
    model.setLocalWalletSnapshots(snapshots);

    QQmlEngine engine;
    velmora::ui::prepareEngine(engine);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Velmora/Ui/qml/Wallet/WalletView.qml")));
    // The first open also loads the controls' types and the fonts; the shell has done that
    // before its Wallet tab is chosen, so the later opens are the page's own cost.
    std::vector<double> opens;
    double hideMs = 0;
    for (int run = 0; run < 5; ++run) {
        QQuickWindow window;
        window.resize(1180, 780);
        QElapsedTimer open;
        open.start();
        std::unique_ptr<QObject> object = showView(window, component, &model, {1180, 780});
        if (!object) return 1;
        opens.push_back(double(open.nsecsElapsed()) / 1e6);
        if (run == 0) {
            for (int i = 0; i < 5; ++i) frameAfter(window, [] {});
            hideMs = frameAfter(window, [&] { model.wallet()->setHidesBalances(true); });
            model.wallet()->setHidesBalances(false);
        }
        object.reset();
    }
    const double first = opens.front();
    std::sort(opens.begin(), opens.end());
    std::printf("wallet page, %d wallets x 14 assets, 1180x780 offscreen (software scene graph)\n", walletCount);
    std::printf("  first frame: first open %.1f ms, median of 5 %.1f ms, best %.1f ms (goal < 100 ms)\n", first,
                opens[opens.size() / 2], opens.front());
    std::printf("  frame after hiding balances: %.1f ms\n", hideMs);
    return 0;
}
