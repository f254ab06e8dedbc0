// The models page's rules as tables: which sections show, each shelf row's one main button,
// badges and caption, download progress and controls, discovery rows, the image studio, the
// token card's states, the storage figures and buttons, and the runtime texts.
#include <gtest/gtest.h>

#include <QLocale>
#include <QSignalSpy>

#include "ui/linux_wording.h"
#include "models/keyed_rows_model.h"
#include "ui/models/models_page_rules.h"
#include "view_harness.h"

namespace velmora::ui::models::rules {
namespace {

// A desktop in a language that writes decimals with a comma, for the length of a test: the page's
// figures are the program's own and keep the point.
struct CommaLocale {
    QLocale before;
    CommaLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~CommaLocale() { QLocale::setDefault(before); }
};

// A shelf row as the models facet publishes it.
QVariantMap row(bool installed, const QString& access = "publicDirect", const QString& accessState = "notRequired",
                const QString& transfer = "idle", bool active = false) {
    return {{"id", "qwen3-0.6b"},
            {"displayName", "Qwen3 0.6B"},
            {"tagline", "Small, public, and no account needed."},
            {"downloadAccess", access},
            {"supportsDirectDownload", true},
            {"runtimeSupport", "experimentalOnIOS"},
            {"fit", "good"},
            {"installed", installed},
            {"active", active},
            {"access", QVariantMap{{"state", accessState}}},
            {"transfer", QVariantMap{{"state", transfer}, {"progress", 0.5}}}};
}

TEST(ModelsPageRules, SectionsFollowThePhaseTheReadyModelAndTheOpenedGroups) {
    struct Case {
        bool signedIn, ready, moreModels, downloads;
        QStringList sections;
    };
    const std::vector<Case> cases{
        {false, false, false, false, {"header", "guestModelSetup", "moreModels", "setupDetails"}},
        {false, false, true, false,
         {"header", "guestModelSetup", "moreModels", "setupDetails", "modelDiscoveryCard", "modelTools"}},
        {false, true, false, true, {"header", "installedModelSetup", "downloadControlsCard", "moreModels", "setupDetails"}},
        {true, false, false, false,
         {"header", "quickStartCard", "localChatModelsCard", "setupDetails", "localImageStudioCard",
          "modelDiscoveryCard", "modelTools"}},
        {true, true, true, true,
         {"header", "installedModelSetup", "downloadControlsCard", "localChatModelsCard", "setupDetails",
          "localImageStudioCard", "modelDiscoveryCard", "modelTools"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.signedIn << c.ready << c.moreModels << c.downloads);
        EXPECT_EQ(pageSections(c.signedIn, c.ready, c.moreModels, c.downloads), c.sections);
    }
    // The quick start shows once: at the top until a model is ready, then among the details.
    EXPECT_EQ(setupDetailsSections(true, false), (QStringList{"activeModelCard", "automaticWorkCard", "optionalAppsCard"}));
    EXPECT_EQ(setupDetailsSections(true, true),
              (QStringList{"quickStartCard", "activeModelCard", "automaticWorkCard", "optionalAppsCard"}));
    EXPECT_EQ(setupDetailsSections(false, false), (QStringList{"activeModelCard", "workspaceLockControl"}));
    EXPECT_EQ(modelToolsSections(false, false),
              (QStringList{"localStorageCard", "downloadAccessCard", "benchmarkCard", "runtimeControlsCard"}));
    EXPECT_EQ(modelToolsSections(true, true), (QStringList{"labOnlyModelsCard", "localStorageCard", "storageRecoveryCard",
                                                           "downloadAccessCard", "benchmarkCard", "runtimeControlsCard"}));
    EXPECT_FALSE(accessCardExpanded(false, false, false));
    EXPECT_TRUE(accessCardExpanded(true, false, false));
    EXPECT_TRUE(accessCardExpanded(false, true, false));
    EXPECT_TRUE(accessCardExpanded(false, false, true));
    EXPECT_EQ(modelToolsSubtitle(false), "For setup, benchmarks, and custom performance");
    EXPECT_EQ(modelToolsSubtitle(true), "Hide advanced model tools");
}

TEST(ModelsPageRules, WebAppsAreThreeBarePagesAndTheSheetNamesTheirHost) {
    const auto apps = webApps();
    ASSERT_EQ(apps.size(), 3);
    QStringList ids;
    for (const auto& app : apps) {
        const auto map = app.toMap();
        ids << map.value("id").toString();
        const QUrl url(map.value("url").toString());
        EXPECT_EQ(url.scheme(), "https");
        EXPECT_EQ(url.path(), "/") << "no path, query or anything about the user";
        EXPECT_FALSE(url.hasQuery());
    }
    EXPECT_EQ(ids, (QStringList{"calendar", "meets", "music"}));
    EXPECT_EQ(webAppSheetBody("https://music.velmora.app/"),
              "This opens music.velmora.app in your browser. The website may need its own sign-in and has its own data "
              "handling.");
    EXPECT_TRUE(webAppSheetBody("not a url").startsWith("This opens Velmora in your browser."));
}

TEST(ModelsPageRules, TheShelfOffersOneMainButtonByInstallAccessAndTransfer) {
    struct Case {
        QVariantMap row;
        QString title;
        bool disabled;
        QString action;
    };
    const QString gated = "gatedHuggingFace";
    const std::vector<Case> cases{
        {row(true, "publicDirect", "notRequired", "idle", true), "Using", true, "activate"},
        {row(true), "Use", false, "activate"},
        // Installed comes first: access and transfer do not matter then.
        {row(true, gated, "gated", "downloading"), "Use", false, "activate"},
        {row(false), "Download", false, "download"},
        {row(false, "publicDirect", "notRequired", "downloading"), "Download", true, "download"},
        {row(false, "publicDirect", "notRequired", "cancelling"), "Download", true, "download"},
        {row(false, "publicDirect", "notRequired", "cancelled"), "Download", false, "download"},
        {row(false, "publicDirect", "notRequired", "failed"), "Download", false, "download"},
        {row(false, gated, "approved"), "Download", false, "download"},
        {row(false, gated, "notRequired", "downloading"), "Download", true, "download"},
        {row(false, gated, "needsToken"), "Set up then download", false, "setUp"},
        {row(false, gated, "checking"), "Checking access", true, "none"},
        {row(false, gated, "gated"), "Approve access", false, "approve"},
        {row(false, gated, "unknown"), "Check access", false, "checkAccess"},
        {row(false, gated, "unavailable"), "Check access", false, "checkAccess"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString() + " " + c.row.value("access").toMap().value("state").toString().toStdString());
        const auto action = shelfAction(c.row);
        EXPECT_EQ(action.title, c.title);
        EXPECT_EQ(action.disabled, c.disabled);
        EXPECT_EQ(action.action, c.action);
    }
    EXPECT_EQ(actionAccessibleName(row(true)), "Use Qwen3 0.6B");
    EXPECT_EQ(actionAccessibleName(row(true, "publicDirect", "notRequired", "idle", true)), "Using Qwen3 0.6B");
    EXPECT_EQ(actionAccessibleName(row(false)), "Download or set up Qwen3 0.6B");
}

TEST(ModelsPageRules, BadgesAndCaptionsTellTheRowsState) {
    EXPECT_EQ(shelfBadges(row(true, "publicDirect", "notRequired", "idle", true)),
              (QStringList{"Active", "No account", "Experimental", "Good fit"}));
    auto noURL = row(false);
    noURL["supportsDirectDownload"] = false;
    EXPECT_EQ(shelfBadges(noURL), (QStringList{"Experimental", "Good fit"})) << "no address, no 'No account'";
    auto gated = row(false, "gatedHuggingFace", "approved");
    gated["runtimeSupport"] = "supportedOnIOS";
    gated["fit"] = "caution";
    EXPECT_EQ(shelfBadges(gated), (QStringList{"Approved", "Official", "Pushing it"}));
    gated["access"] = QVariantMap{{"state", "gated"}};
    gated["fit"] = "poor";
    EXPECT_EQ(shelfBadges(gated), (QStringList{"Token", "Official", "Likely rough"}));

    EXPECT_EQ(runtimeBadge("externalWebRuntime"), "WebGPU test");
    EXPECT_EQ(runtimeBadge("externalDesktopRuntime"), "PC candidate");
    EXPECT_EQ(runtimeBadge("experimentalOnMac"), linuxWording("Mac test"));
    // Another device's limit keeps its words.
    EXPECT_EQ(runtimeBadge("unavailableOnIOS"), "Not on this computer");

    EXPECT_EQ(statusCaption(row(true, "publicDirect", "notRequired", "idle", true)), "Ready for chat now.");
    EXPECT_EQ(statusCaption(row(true, "gatedHuggingFace", "gated")), "Downloaded. Click Use to switch chat to this model.");
    EXPECT_EQ(statusCaption(row(false, "gatedHuggingFace", "checking")), "Checking Gemma access.");
    EXPECT_EQ(statusCaption(row(false, "gatedHuggingFace", "approved")), "Access approved. Download it here.");
    EXPECT_EQ(statusCaption(row(false, "gatedHuggingFace", "needsToken")), "Needs Hugging Face approval and one read token.");
    EXPECT_EQ(statusCaption(row(false)), "Small, public, and no account needed.");

    EXPECT_EQ(compactSpecLine(8, 2.6, true, false), "8 GB RAM \u2022 2.6 GB \u2022 Text + images");
    EXPECT_EQ(compactSpecLine(4, 0.55, true, true), "4 GB RAM \u2022 0.6 GB \u2022 Text + media");
    EXPECT_EQ(compactSpecLine(4, 1.0, false, true), "4 GB RAM \u2022 1.0 GB \u2022 Text");
}

TEST(ModelsPageRules, ProgressShowsRoundedPercentBytesSpeedAndTimeLeft) {
    for (const auto& [fraction, shown] : std::vector<std::pair<double, int>>{{0.375, 38}, {0, 0}, {1, 100}, {0.005, 1}}) {
        EXPECT_EQ(percent(fraction), shown) << fraction;
    }
    EXPECT_EQ(downloadingText(0.375), "Downloading 38%");

    const CommaLocale germanDesktop;
    EXPECT_EQ(progressDetail({{"state", "downloading"}, {"progress", 0.01}}), "") << "nothing known yet";
    EXPECT_EQ(progressDetail({{"state", "downloading"},
                              {"receivedBytes", 1'200'000'000},
                              {"totalBytes", qlonglong(2'600'000'000)},
                              {"bytesPerSecond", 12'500'000.0},
                              {"secondsRemaining", 112}}),
              "1.2 GB of 2.6 GB \u2022 12.5 MB/s \u2022 about 2 min left");
    EXPECT_EQ(durationText(0), "about 1 s left");
    EXPECT_EQ(durationText(45), "about 45 s left");
    EXPECT_EQ(durationText(3600), "about 1 h left");
    EXPECT_EQ(durationText(3 * 3600 + 61), "about 3 h 2 min left");

    struct Case {
        QVariantMap transfer;
        QString text, button;
        bool bar;
    };
    const std::vector<Case> cases{
        {{{"state", "failed"}, {"message", "The model download failed with HTTP 404."}},
         "The model download failed with HTTP 404.", "retry", false},
        {{{"state", "cancelling"}}, "Stopping download and clearing its temporary file\u2026", "", false},
        {{{"state", "cancelled"}}, "Cancelled. You can retry from the beginning.", "retry", false},
        {{{"state", "idle"}}, "", "", false},
        {{{"state", "downloading"}, {"receivedBytes", 1000}, {"totalBytes", 2000}}, "1.0 kB of 2.0 kB", "cancel", true},
    };
    for (const auto& c : cases) {
        const auto control = downloadControl(c.transfer);
        EXPECT_EQ(control.value("text").toString(), c.text);
        EXPECT_EQ(control.value("button").toString(), c.button);
        EXPECT_EQ(control.value("showsBar").toBool(), c.bar);
    }
}

TEST(ModelsPageRules, TheIconStyleTakesTheFirstMatchCaseSensitively) {
    const std::vector<std::pair<QString, QString>> cases{
        {"gemma-obliterated", "O"}, {"gemma4-e2b", "G"}, {"Gemma-x", "P"},
        {"qwen3-0.6b", "Q"},        {"deepseek-r1", "D"}, {"phi-4-mini", "P"},
    };
    for (const auto& [id, symbol] : cases) EXPECT_EQ(visualStyle(id).value("symbol").toString(), symbol) << id.toStdString();
    EXPECT_EQ(visualStyle("gemma").value("foreground").toString(), "accent");
}

TEST(ModelsPageRules, DiscoveryRowsFollowTheirModel) {
    struct Case {
        QVariantMap model;
        QString title, symbol, action;
        bool disabled;
    };
    const std::vector<Case> cases{
        {row(true, "publicDirect", "notRequired", "idle", true), "Using in chat", "checkmark.circle.fill", "activate", true},
        {row(true), "Use this model", "checkmark.circle", "activate", false},
        {row(false, "publicDirect", "notRequired", "failed"), "Retry download", "arrow.clockwise.circle.fill", "download",
         false},
        {row(false, "publicDirect", "notRequired", "downloading"), "Downloading...", "arrow.down.circle.fill", "download",
         true},
        {row(false, "publicDirect", "notRequired", "cancelling"), "Download", "arrow.down.circle.fill", "download", true},
        {row(false, "publicDirect", "notRequired", "cancelled"), "Download", "arrow.down.circle.fill", "download", false},
    };
    for (const auto& c : cases) {
        const auto action = discoveryAction(c.model);
        EXPECT_EQ(action.value("title").toString(), c.title);
        EXPECT_EQ(action.value("symbol").toString(), c.symbol);
        EXPECT_EQ(action.value("action").toString(), c.action);
        EXPECT_EQ(action.value("disabled").toBool(), c.disabled) << c.title.toStdString();
    }
    QVariantMap recommendation{{"fit", "caution"}, {"minimumMemoryGB", 6}, {"model", row(true)},
                               {"modifiedLabel", "2026-11-02"}};
    EXPECT_EQ(discoveryBadges(recommendation),
              (QStringList{"No account", "Pushing it", "Size unknown", "6 GB RAM", "Downloaded", "Updated 2026-11-02"}));
    recommendation["estimatedStorageGB"] = 1.24;
    recommendation["model"] = row(false);
    recommendation["modifiedLabel"] = "";
    EXPECT_EQ(discoveryBadges(recommendation), (QStringList{"No account", "Pushing it", "1.2 GB", "6 GB RAM"}));
    EXPECT_EQ(discoveryStateBadges("16 GB RAM", false, false), QStringList{"16 GB RAM"});
    EXPECT_EQ(discoveryStateBadges("16 GB RAM", true, true), (QStringList{"16 GB RAM", "Checking"}));
    EXPECT_EQ(discoveryStateBadges("16 GB RAM", false, true), (QStringList{"16 GB RAM", "Checked"}));
    EXPECT_EQ(discoveryCheckTitle(true), "Checking...");
    EXPECT_EQ(discoveryCheckTitle(false), "Check for new downloads");
}

TEST(ModelsPageRules, TheImageStudioGeneratesOnlyWithAReadyModelAndAPrompt) {
    QVariantMap image{{"estimatedStorageGB", 2.58}, {"estimatedDownloadGB", 1.94}, {"installed", false}, {"active", false},
                      {"transfer", QVariantMap{{"state", "idle"}}}};
    EXPECT_EQ(imageModelBadges(image), (QStringList{"~2.6 GB", "~1.9 GB download", "No account"}));
    image["installed"] = true;
    EXPECT_EQ(imageModelBadges(image).last(), "Installed");
    image["active"] = true;
    EXPECT_EQ(imageModelBadges(image).last(), "Active");
    EXPECT_FALSE(imageRowDisabled(image, false));
    EXPECT_TRUE(imageRowDisabled(image, true)) << "every row waits while a picture is made";
    image["transfer"] = QVariantMap{{"state", "downloading"}};
    EXPECT_TRUE(imageRowDisabled(image, false));
    EXPECT_EQ(imageRowHint(true), "Click to use this image model.");
    EXPECT_EQ(imageRowHint(false), "Click to download and install inside Velmora Local.");

    EXPECT_TRUE(canGenerateImage(false, true, "  a fox "));
    EXPECT_FALSE(canGenerateImage(false, true, " \n\t "));
    EXPECT_FALSE(canGenerateImage(false, false, "a fox"));
    EXPECT_FALSE(canGenerateImage(true, true, "a fox"));
    EXPECT_EQ(generateButtonTitle(true), "Generating...");
    EXPECT_EQ(generatedImageTitle("tolva-1.png"), "tolva-1.png");
    EXPECT_EQ(generatedImageTitle("tolva-1"), "tolva-1.png");
    EXPECT_EQ(imageStatusBadge(false), "Download one model");
    EXPECT_FALSE(defaultImagePrompt().contains("macOS"));
}

TEST(ModelsPageRules, TheTokenCardHasFourStates) {
    struct Case {
        bool token, editing, setup;
        QString state, save, dismiss;
    };
    const std::vector<Case> cases{
        {false, false, false, "collapsed", "Save token", ""},
        {false, true, true, "setup", "Save token", "Hide setup"},
        {false, true, false, "setup", "Save token", ""},
        {true, false, false, "saved", "Update token", "Cancel"},
        {true, true, false, "replacing", "Update token", "Cancel"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(accessCardState(c.token, c.editing, c.setup), c.state);
        EXPECT_EQ(saveTokenTitle(c.token), c.save);
        EXPECT_EQ(dismissTokenTitle(c.token, c.setup), c.dismiss);
    }
    EXPECT_EQ(accessHeadline(true), "Token saved for Gemma 3/3n. Public models still download without it.");
    EXPECT_TRUE(accessFootnote(true).contains("system keyring"));
    EXPECT_EQ(tokenStepDetail("hf_"), "Create a Read token, paste the hf_ value here, then download Gemma in-app.");

    QVariantMap lab{{"runtimeSupport", "externalWebRuntime"},
                    {"runtimeSupportReason", "Runs in the browser."},
                    {"runtimeSupportNextStep", "Open the demo."},
                    {"recommendation", "Use it."}};
    EXPECT_EQ(labOnlyBadges(lab), (QStringList{"WebGPU test", "Not chat-ready"}));
    EXPECT_EQ(labOnlyDetail(lab), "Runs in the browser. Open the demo.");
    EXPECT_EQ(labOnlyButtonTitle("externalWebRuntime"), "Open demo");
    EXPECT_EQ(labOnlyButtonTitle("unavailableOnIOS"), "Open source");
    lab["runtimeSupport"] = "supportedOnIOS";
    EXPECT_EQ(labOnlyBadges(lab), QStringList{"Not chat-ready"});
    EXPECT_EQ(labOnlyDetail(lab), "Use it.");
}

TEST(ModelsPageRules, StorageFiguresAndCleanUpsFollowTheReport) {
    const CommaLocale germanDesktop;
    const QVariantMap empty{{"modelItems", QVariantList{}},
                            {"localDataBytes", 0},
                            {"localSessionsBytes", 0},
                            {"temporaryDownloadsBytes", 0}};
    EXPECT_EQ(storageStatusLine(false, empty), byteText(0) + " on this device");
    EXPECT_EQ(storageStatusLine(true, empty), "Scanning local storage\u2026");
    EXPECT_TRUE(cleanupButtons(empty).isEmpty());
    EXPECT_EQ(recoveryButtons(empty).size(), 2) << "Open Settings and Refresh only";

    const QVariantMap report{{"modelItems", QVariantList{QVariantMap{{"bytes", 2'000'000'000}}, QVariantMap{{"bytes", 500'000'000}}}},
                             {"localDataBytes", 1},
                             {"localSessionsBytes", -4},
                             {"temporaryDownloadsBytes", 300'000'000}};
    EXPECT_EQ(modelsBytes(report), 2'500'000'000);
    EXPECT_EQ(grandTotalBytes(report), 2'800'000'001 - 4);
    const auto figures = storageFigures(report);
    ASSERT_EQ(figures.size(), 4);
    EXPECT_EQ(figures[0].toMap().value("label").toString(), "Models");
    EXPECT_EQ(figures[0].toMap().value("value").toString(), "2.5 GB");
    QStringList titles;
    for (const auto& b : cleanupButtons(report)) titles << b.toMap().value("title").toString();
    EXPECT_EQ(titles, (QStringList{"Clear temp downloads", "Clear Velmora vault"})) << "a negative count hides";
    titles.clear();
    QStringList symbols;
    for (const auto& b : recoveryButtons(report)) {
        titles << b.toMap().value("title").toString();
        symbols << b.toMap().value("symbol").toString();
    }
    EXPECT_EQ(titles, (QStringList{"Open Settings", "Refresh", "Clear temp", "Clear vault"}));
    EXPECT_EQ(symbols.last(), "lock.open.fill");
    const QVariantMap oneByte{{"localSessionsBytes", 1}};
    EXPECT_EQ(cleanupButtons(oneByte).size(), 1) << "one byte shows its button";
    EXPECT_EQ(recoveryTitle("Gemma 4 E2B"), "Make room for Gemma 4 E2B");
}

TEST(ModelsPageRules, RuntimeTextsFollowTheSettingsInForce) {
    EXPECT_EQ(contextHelperText(2303, 4096), "Lighter memory use. Better for quick tests, but it forgets earlier chat sooner.");
    EXPECT_EQ(contextHelperText(2304, 4096),
              "Good everyday range for keeping enough conversation around without pushing memory too hard.");
    EXPECT_EQ(contextHelperText(4096, 4096), "This is the local ceiling for this computer and model.");
    EXPECT_EQ(contextHelperText(2048, 2048), "Lighter memory use. Better for quick tests, but it forgets earlier chat sooner.");
    EXPECT_EQ(replyCapHelperText(448, 1024), "Shorter, faster answers.");
    EXPECT_EQ(replyCapHelperText(512, 1024), "Balanced answer length for most chats.");
    EXPECT_EQ(replyCapHelperText(1024, 1024), "This is the local reply ceiling for this computer and model.");

    for (const auto& [temperature, value, label] : std::vector<std::tuple<double, double, QString>>{
             {0.45, 0, "Focused"}, {0.55, 0, "Focused"}, {0.775, 0.5, "Balanced"}, {1.0, 1, "Creative"}, {1.2, 1, "Creative"}}) {
        EXPECT_NEAR(creativity(temperature), value, 1e-12) << temperature;
        EXPECT_EQ(creativityLabel(creativity(temperature)), label) << temperature;
    }
    EXPECT_EQ(creativityLabel(0.3), "Balanced");
    EXPECT_EQ(creativityLabel(0.7), "Creative");
    EXPECT_EQ(decimalText(0.7), "0.70");
    EXPECT_EQ(decimalText(0.95), "0.95");
    EXPECT_EQ(tokensText(4096), "4096 tokens");

    QStringList titles;
    for (const auto& chip : presetChips()) titles << chip.toMap().value("title").toString();
    EXPECT_EQ(titles, (QStringList{"Safe", "Balanced", "Fast", "Depth"}));
    const auto modes = backendModes({"automatic", "cpuOnly"});
    ASSERT_EQ(modes.size(), 2);
    EXPECT_EQ(modes[0].toMap().value("label").toString(), "Balanced");
    EXPECT_EQ(modes[1].toMap().value("label").toString(), "Stable");
    EXPECT_FALSE(backendHelp("automatic").contains("LiteRT"));
}

TEST(KeyedRows, ProgressChangesOnlyItsOwnRow) {
    KeyedRowsModel rows;
    const auto make = [](const char* id, double progress) { return QVariantMap{{"id", id}, {"progress", progress}}; };
    rows.setRows({make("a", 0), make("b", 0), make("c", 0)});
    ASSERT_EQ(rows.count(), 3);
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    rows.setRows({make("a", 0), make("b", 0.5), make("c", 0)});
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(reset.size(), 0);
    EXPECT_EQ(rows.data(rows.index(1), KeyedRowsModel::RowRole).toMap().value("progress").toDouble(), 0.5);
}

// A new list is reached by removing, moving, inserting and changing single rows, so the
// delegates of rows that stay are kept; lists without distinct ids are replaced whole.
TEST(KeyedRows, NewKeysRemoveMoveAndInsertOnlyTheRowsThatDiffer) {
    const auto list = [](const QString& ids) {
        QVariantList out;
        for (const auto& part : ids.split(' ', Qt::SkipEmptyParts)) {
            const auto id = part.chopped(part.endsWith('*') ? 1 : 0);
            out.append(QVariantMap{{"id", id}, {"changed", part.endsWith('*')}});
        }
        return out;
    };
    struct Case {
        const char* next;
        int removed, inserted, moved, changed;
        bool reset;
    };
    const Case cases[] = {
        {"a c", 2, 0, 0, 0, false},
        {"a x b c d", 0, 1, 0, 0, false},
        {"d a b c", 0, 0, 1, 0, false},
        {"c x a*", 2, 1, 1, 1, false},
        {"b* a c d", 0, 0, 1, 1, false},
        {"", 4, 0, 0, 0, false},
        {"a a", 0, 0, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        KeyedRowsModel rows;
        rows.setRows(list("a b c d"));
        QSignalSpy removed(&rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy moved(&rows, &QAbstractItemModel::rowsMoved);
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
        rows.setRows(list(c.next));
        EXPECT_EQ(rows.rows(), list(c.next));
        for (int i = 0; i < rows.count(); ++i) {
            EXPECT_EQ(rows.data(rows.index(i), KeyedRowsModel::RowRole), list(c.next)[i]);
        }
        EXPECT_EQ(reset.size(), c.reset ? 1 : 0);
        if (c.reset) continue;
        EXPECT_EQ(removed.size(), c.removed);
        EXPECT_EQ(inserted.size(), c.inserted);
        EXPECT_EQ(moved.size(), c.moved);
        EXPECT_EQ(changed.size(), c.changed);
    }
}

}  // namespace
}  // namespace velmora::ui::models::rules
