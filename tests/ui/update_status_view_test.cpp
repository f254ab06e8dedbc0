// The update card over a real update controller reading manifests from a local HTTPS server.
#include <QElapsedTimer>
#include <condition_variable>
#include <mutex>
#include <gtest/gtest.h>

#include "app/update/mac_app_update_controller.h"
#include "test_support/local_https_server.h"
#include "view_harness.h"

namespace velmora::ui::test {
namespace {

TEST(UpdateStatusView, ShowsEachAvailabilityAndOpensTheDownloadPage) {
    ViewHarness& harness = ViewHarness::shared();
    harness.takeWarnings();
    std::atomic<int> status{200};
    std::string body;
    std::mutex bodyMutex;
    std::condition_variable released;
    bool holding = false;  // answers wait until released, as from a slow host
    velmora::test::LocalHTTPSServer server([&](const velmora::test::RecordedRequest&) {
        std::lock_guard lock(bodyMutex);
        velmora::test::Reply reply(status, body);
        if (!holding) return reply;
        reply.gate = [&](std::size_t) {
            std::unique_lock wait(bodyMutex);
            released.wait(wait, [&] { return !holding; });
            return true;
        };
        return reply;
    });
    account::AccountHTTPSettings https;
    https.certificateAuthorityFile = velmora::test::TestCertificate::shared().certificateFile;
    app::UpdateSettings settings;
    settings.manifestURL = server.baseURL() + "/latest.json";
    settings.downloadPageURL = "https://velmora.app/download";
    settings.installedVersion = "0.1.0";
    settings.installedBuild = "52";
    settings.session = std::make_shared<account::AccountHTTPSession>(https);
    std::vector<std::string> opened;
    app::MacAppUpdateController updater(settings, [&](const std::string& url) { opened.push_back(url); });

    QQuickItem* card = harness.show("Update/UpdateStatusView.qml", {{"appUpdater", QVariant::fromValue<QObject*>(&updater)}},
                                    240, 120);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(isShown(card, "updateChecking"));
    EXPECT_EQ(textOf(card, "updateVersionLabel"), updater.currentVersionLabel());

    struct Case {
        const char* name;
        int status;
        std::string body;
        const char* shown;
    };
    const std::vector<Case> cases{
        {"newer build", 200, R"({"version":"1.5","build":"60","revision":"abc","size_mb":null})", "updateAvailableBanner"},
        {"same build", 200, R"({"version":"0.1.0","build":"52","revision":"abc"})", "updateCurrent"},
        {"not found", 404, "", "updateUnavailable"},
        {"build as a number", 200, R"({"version":"1.5","build":60,"revision":"abc"})", "updateUnavailable"},
    };
    for (const auto& c : cases) {
        status = c.status;
        {
            std::lock_guard lock(bodyMutex);
            body = c.body;
        }
        updater.checkForUpdates();
        QElapsedTimer clock;
        clock.start();
        while (updater.availability().value("state") == "checking" && clock.elapsed() < 20'000) harness.settle(1);
        harness.settle();
        for (const char* row : {"updateChecking", "updateCurrent", "updateAvailableBanner", "updateUnavailable"}) {
            EXPECT_EQ(isShown(card, row), QLatin1String(row) == QLatin1String(c.shown)) << c.name << " " << row;
        }
        if (QLatin1String(c.shown) == QLatin1String("updateAvailableBanner")) {
            EXPECT_EQ(textOf(card, "updateInstallLine"), "Install 1.5 (build 60)");
            click(qobject_cast<QQuickItem*>(findNamed(card, "updateAvailableBanner")));
            EXPECT_EQ(opened, std::vector<std::string>{"https://velmora.app/download"});
            harness.screenshot(card->window(), "update-available");
        }
    }

    // "Try again" says at once that it is checking, and the answer replaces it when it comes.
    ASSERT_TRUE(isShown(card, "updateUnavailable"));
    {
        std::lock_guard lock(bodyMutex);
        holding = true;
        status = 200;
        body = R"({"version":"0.1.0","build":"52","revision":"abc"})";
    }
    click(qobject_cast<QQuickItem*>(findNamed(card, "updateTryAgainButton")));
    harness.settle();
    EXPECT_TRUE(isShown(card, "updateChecking"));
    EXPECT_FALSE(isShown(card, "updateUnavailable"));
    harness.screenshot(card->window(), "update-checking");
    {
        std::lock_guard lock(bodyMutex);
        holding = false;
    }
    released.notify_all();
    QElapsedTimer clock;
    clock.start();
    while (updater.availability().value("state") == "checking" && clock.elapsed() < 20'000) harness.settle(1);
    harness.settle();
    EXPECT_TRUE(isShown(card, "updateCurrent"));
    EXPECT_FALSE(isShown(card, "updateChecking"));
    harness.closeAll();
    EXPECT_EQ(harness.takeWarnings(), QStringList());
}

}  // namespace
}  // namespace velmora::ui::test
