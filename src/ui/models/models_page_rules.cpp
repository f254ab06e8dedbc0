#include "ui/models/models_page_rules.h"

#include <QLocale>
#include <QUrl>
#include <cmath>

#include "ui/linux_wording.h"

namespace velmora::ui::models::rules {
namespace {

const QString kBullet = QStringLiteral(" \u2022 ");

QString oneDecimal(double value) { return QString::asprintf("%.1f", value); }

QVariantMap mapOf(const QVariantMap& row, const char* key) { return row.value(key).toMap(); }
QString accessName(const QVariantMap& row) { return mapOf(row, "access").value("state").toString(); }
bool isGated(const QVariantMap& row) {
    return row.value("downloadAccess").toString() == QLatin1String("gatedHuggingFace");
}

}  // namespace

// Page frame.

QStringList pageSections(bool signedIn, bool ready, bool showsOtherGuestModels, bool hasDownloads) {
    QStringList sections{"header"};
    sections << (ready ? "installedModelSetup" : signedIn ? "quickStartCard" : "guestModelSetup");
    if (hasDownloads) sections << "downloadControlsCard";
    sections << (signedIn ? "localChatModelsCard" : "moreModels");
    sections << "setupDetails";
    if (signedIn) sections << "localImageStudioCard";
    if (signedIn || showsOtherGuestModels)
        sections << "modelDiscoveryCard"
                 << "modelTools";
    return sections;
}

QStringList setupDetailsSections(bool signedIn, bool ready) {
    QStringList sections;
    if (ready) sections << "quickStartCard";
    sections << "activeModelCard";
    if (signedIn)
        sections << "automaticWorkCard"
                 << "optionalAppsCard";
    else
        sections << "workspaceLockControl";
    return sections;
}

QStringList modelToolsSections(bool hasUnavailableModels, bool hasStorageBlock) {
    QStringList sections;
    if (hasUnavailableModels) sections << "labOnlyModelsCard";
    sections << "localStorageCard";
    if (hasStorageBlock) sections << "storageRecoveryCard";
    sections << "downloadAccessCard"
             << "benchmarkCard"
             << "runtimeControlsCard";
    return sections;
}

bool accessCardExpanded(bool hasToken, bool isEditingToken, bool showsGatedSetup) {
    return hasToken || isEditingToken || showsGatedSetup;
}

QString modelToolsSubtitle(bool expanded) {
    return expanded ? QStringLiteral("Hide advanced model tools")
                    : QStringLiteral("For setup, benchmarks, and custom performance");
}

QVariantList webApps() {
    const auto app = [](const char* id, const char* title, const char* symbol, const char* url) {
        return QVariantMap{{"id", id}, {"title", title}, {"symbol", symbol}, {"url", url}};
    };
    return {app("calendar", "Calendar", "calendar", "https://calendar.velmora.app/"),
            app("meets", "Meets", "video", "https://meets.velmora.app/"),
            app("music", "Music", "music.note", "https://music.velmora.app/")};
}

QString webAppSheetBody(const QString& url) {
    QString host = QUrl(url).host();
    if (host.isEmpty()) host = QStringLiteral("Velmora");
    return QStringLiteral("This opens ") + host +
           QStringLiteral(" in your browser. The website may need its own sign-in and has its own data handling.");
}

// Setup, quick start and the reply check.

QString quickStartTitle(bool verified) {
    return verified ? QStringLiteral("Your first reply check passed") : QStringLiteral("Start with one reply");
}

QString deviceStepDetail(const QString& deviceCapabilityLabel) {
    return deviceCapabilityLabel +
           QStringLiteral(
               ". A model uses memory while it runs, as well as storage for the download. Other open apps can "
               "make it slower.");
}

QString modelStepDetail(const QString& displayName, double estimatedStorageGB, const QString& installedName) {
    // With a model in place the starting option's download size is no longer the news.
    if (!installedName.isEmpty()) {
        return installedName + QStringLiteral(
                                   " is installed and in use. Check each model's memory, free-space and support "
                                   "labels before choosing another Download. No model is downloaded automatically.");
    }
    return QStringLiteral("The starting option is ") + displayName + QStringLiteral(", about ") +
           oneDecimal(estimatedStorageGB) +
           QStringLiteral(
               " GB to download. Check each model's memory, free-space and support labels before choosing "
               "Download. No model is downloaded automatically.");
}

QString checkButtonTitle(bool verified) {
    return verified ? QStringLiteral("Check again") : QStringLiteral("Check first reply");
}

QString installedSetupCaption(bool verified) {
    return verified ? QStringLiteral("First reply checked on this device")
                    : QStringLiteral("Downloaded. Ready for a first reply check.");
}

QString benchmarkStatus(const QVariant& benchmark) {
    const auto map = benchmark.toMap();
    return map.isEmpty() ? QStringLiteral("No local benchmark yet") : map.value("statusLabel").toString();
}

QString benchmarkSummary(const QVariant& benchmark) {
    const auto map = benchmark.toMap();
    return map.isEmpty()
               ? QStringLiteral(
                     "Run a short local check or keep chatting to build a device-specific read for this model.")
               : map.value("performanceSummary").toString();
}

QString benchmarkButtonTitle(bool running) {
    return running ? QStringLiteral("Running\u2026") : QStringLiteral("Run local check");
}

// Chat model shelf.

bool isBusy(const QVariantMap& transfer) {
    const QString state = transfer.value("state").toString();
    return state == QLatin1String("downloading") || state == QLatin1String("cancelling");
}

ShelfAction shelfAction(const QVariantMap& row) {
    if (row.value("installed").toBool()) {
        const bool active = row.value("active").toBool();
        return {active ? "Using" : "Use", active, "activate"};
    }
    const bool busy = isBusy(mapOf(row, "transfer"));
    if (!isGated(row)) return {"Download", busy, "download"};
    const QString access = accessName(row);
    if (access == QLatin1String("notRequired") || access == QLatin1String("approved"))
        return {"Download", busy, "download"};
    if (access == QLatin1String("needsToken")) return {"Set up then download", false, "setUp"};
    if (access == QLatin1String("checking")) return {"Checking access", true, "none"};
    if (access == QLatin1String("gated")) return {"Approve access", false, "approve"};
    return {"Check access", false, "checkAccess"};  // unknown, unavailable
}

QVariantMap shelfActionMap(const QVariantMap& row) {
    const auto a = shelfAction(row);
    return {{"title", a.title}, {"disabled", a.disabled}, {"action", a.action}};
}

QString actionAccessibleName(const QVariantMap& row) {
    const QString verb = !row.value("installed").toBool() ? QStringLiteral("Download or set up")
                         : row.value("active").toBool()   ? QStringLiteral("Using")
                                                          : QStringLiteral("Use");
    return verb + ' ' + row.value("displayName").toString();
}

QString runtimeBadge(const QString& runtimeSupport) {
    static const QVariantMap badges{{"supportedOnIOS", "Official"},
                                    {"experimentalOnIOS", "Experimental"},
                                    {"experimentalOnMac", "Mac test"},
                                    {"externalWebRuntime", "WebGPU test"},
                                    {"externalDesktopRuntime", "PC candidate"},
                                    {"unavailableOnIOS", "Not on iPhone"}};
    return linuxWording(badges.value(runtimeSupport).toString());
}

QString fitBadge(const QString& fit) {
    if (fit == QLatin1String("good")) return QStringLiteral("Good fit");
    if (fit == QLatin1String("caution")) return QStringLiteral("Pushing it");
    return QStringLiteral("Likely rough");
}

QStringList shelfBadges(const QVariantMap& row) {
    QStringList badges;
    if (row.value("active").toBool()) badges << "Active";
    if (row.value("supportsDirectDownload").toBool() && !isGated(row)) badges << "No account";
    if (isGated(row)) badges << (accessName(row) == QLatin1String("approved") ? "Approved" : "Token");
    badges << runtimeBadge(row.value("runtimeSupport").toString());
    badges << fitBadge(row.value("fit").toString());
    return badges;
}

QString statusCaption(const QVariantMap& row) {
    if (row.value("installed").toBool()) {
        return row.value("active").toBool() ? QStringLiteral("Ready for chat now.")
                                            : linuxWording(QStringLiteral("Downloaded. Tap Use to switch chat to this model."));
    }
    if (isGated(row)) {
        const QString access = accessName(row);
        if (access == QLatin1String("checking")) return QStringLiteral("Checking Gemma access.");
        if (access == QLatin1String("approved")) return QStringLiteral("Access approved. Download it here.");
        return QStringLiteral("Needs Hugging Face approval and one read token.");
    }
    return row.value("tagline").toString();
}

QString compactSpecLine(qint64 minimumMemoryGB, double estimatedStorageGB, bool supportsImage, bool supportsAudio) {
    const QString modality = supportsImage && supportsAudio ? QStringLiteral("Text + media")
                             : supportsImage                ? QStringLiteral("Text + images")
                                                            : QStringLiteral("Text");
    return QString::number(minimumMemoryGB) + QStringLiteral(" GB RAM") + kBullet + oneDecimal(estimatedStorageGB) +
           QStringLiteral(" GB") + kBullet + modality;
}

int percent(double fraction) { return static_cast<int>(std::round(fraction * 100)); }

QString downloadingText(double fraction) {
    return QStringLiteral("Downloading ") + QString::number(percent(fraction)) + QStringLiteral("%");
}

QString byteText(qint64 bytes) {
    // Decimal units, as file managers count them; written with a point whatever the desktop's
    // language, as every other figure of the page.
    return QLocale::c().formattedDataSize(std::max<qint64>(bytes, 0), 1, QLocale::DataSizeSIFormat);
}

QString durationText(qint64 seconds) {
    if (seconds < 60) return QStringLiteral("about %1 s left").arg(std::max<qint64>(seconds, 1));
    const qint64 minutes = (seconds + 59) / 60;
    if (minutes < 60) return QStringLiteral("about %1 min left").arg(minutes);
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    return rest == 0 ? QStringLiteral("about %1 h left").arg(hours)
                     : QStringLiteral("about %1 h %2 min left").arg(hours).arg(rest);
}

QString progressDetail(const QVariantMap& transfer) {
    QStringList parts;
    if (transfer.contains("totalBytes")) {
        parts << byteText(transfer.value("receivedBytes").toLongLong()) + QStringLiteral(" of ") +
                     byteText(transfer.value("totalBytes").toLongLong());
    }
    if (transfer.contains("bytesPerSecond")) {
        parts << byteText(static_cast<qint64>(transfer.value("bytesPerSecond").toDouble())) + QStringLiteral("/s");
    }
    if (transfer.contains("secondsRemaining")) parts << durationText(transfer.value("secondsRemaining").toLongLong());
    return parts.join(kBullet);
}

QVariantMap visualStyle(const QString& id) {
    const auto style = [](const char* symbol, const char* foreground, const char* background) {
        return QVariantMap{{"symbol", symbol}, {"foreground", foreground}, {"background", background}};
    };
    // Colours are the sRGB triples of the design, written as hexadecimal.
    if (id.contains(QLatin1String("obliterated"))) return style("O", "#8c2929", "#f7e6e6");
    if (id.contains(QLatin1String("gemma"))) return style("G", "accent", "accentSoft");
    if (id.contains(QLatin1String("qwen"))) return style("Q", "#296ee8", "#deebff");
    if (id.contains(QLatin1String("deepseek"))) return style("D", "#1a8278", "#dbf5f0");
    return style("P", "#70529e", "#ede6fa");
}

QVariantMap downloadControl(const QVariantMap& transfer) {
    const QString state = transfer.value("state").toString();
    const auto control = [](QString text, const char* button, bool bar) {
        return QVariantMap{{"text", text}, {"button", button}, {"showsBar", bar}};
    };
    if (state == QLatin1String("downloading")) return control(progressDetail(transfer), "cancel", true);
    if (state == QLatin1String("failed")) return control(transfer.value("message").toString(), "retry", false);
    if (state == QLatin1String("cancelling")) {
        return control(QStringLiteral("Stopping download and clearing its temporary file\u2026"), "", false);
    }
    if (state == QLatin1String("cancelled")) {
        return control(QStringLiteral("Cancelled. You can retry from the beginning."), "retry", false);
    }
    return control(QString(), "", false);
}

// Discovery.

QVariantMap discoveryAction(const QVariantMap& modelRow) {
    const bool installed = modelRow.value("installed").toBool();
    const bool active = modelRow.value("active").toBool();
    const auto transfer = mapOf(modelRow, "transfer");
    const QString state = transfer.value("state").toString();
    const auto action = [&](const char* symbol, const char* title) {
        return QVariantMap{{"symbol", symbol},
                           {"title", title},
                           {"disabled", active || isBusy(transfer)},
                           {"action", installed ? "activate" : "download"}};
    };
    if (active) return action("checkmark.circle.fill", "Using in chat");
    if (installed) return action("checkmark.circle", "Use this model");
    if (state == QLatin1String("failed")) return action("arrow.clockwise.circle.fill", "Retry download");
    if (state == QLatin1String("downloading")) return action("arrow.down.circle.fill", "Downloading...");
    return action("arrow.down.circle.fill", "Download");
}

QStringList discoveryBadges(const QVariantMap& recommendation) {
    QStringList badges{"No account", fitBadge(recommendation.value("fit").toString())};
    badges << (recommendation.contains("estimatedStorageGB")
                   ? oneDecimal(recommendation.value("estimatedStorageGB").toDouble()) + QStringLiteral(" GB")
                   : QStringLiteral("Size unknown"));
    badges << QString::number(recommendation.value("minimumMemoryGB").toLongLong()) + QStringLiteral(" GB RAM");
    const auto model = mapOf(recommendation, "model");
    if (model.value("installed").toBool()) badges << (model.value("active").toBool() ? "Active" : "Downloaded");
    const QString modified = recommendation.value("modifiedLabel").toString();
    if (!modified.isEmpty()) badges << QStringLiteral("Updated ") + modified;
    return badges;
}

QStringList discoveryStateBadges(const QString& deviceCapabilityLabel, bool checking, bool checked) {
    QStringList badges{deviceCapabilityLabel};
    if (checking)
        badges << "Checking";
    else if (checked)
        badges << "Checked";
    return badges;
}

QString discoveryCheckTitle(bool checking) {
    return checking ? QStringLiteral("Checking...") : QStringLiteral("Check for new downloads");
}

// Image studio.

QString defaultImagePrompt() {
    return linuxWording(
        QStringLiteral("A warm little Tolva desktop companion in soft morning light, translucent app widget "
                       "feel, polished macOS product render"));
}

QString defaultNegativePrompt() { return QStringLiteral("blurry, distorted, watermark, text, low quality"); }

QString imageStatusBadge(bool ready) {
    return ready ? QStringLiteral("Image model ready") : QStringLiteral("Download one model");
}

QStringList imageModelBadges(const QVariantMap& row) {
    return {
        QStringLiteral("~") + oneDecimal(row.value("estimatedStorageGB").toDouble()) + QStringLiteral(" GB"),
        QStringLiteral("~") + oneDecimal(row.value("estimatedDownloadGB").toDouble()) + QStringLiteral(" GB download"),
        row.value("active").toBool()      ? QStringLiteral("Active")
        : row.value("installed").toBool() ? QStringLiteral("Installed")
                                          : QStringLiteral("No account")};
}

QString imageRowHint(bool installed) {
    return linuxWording(installed ? QStringLiteral("Tap to use this image model.")
                                  : QStringLiteral("Tap to download and install inside Velmora Local."));
}

bool imageRowDisabled(const QVariantMap& row, bool generating) { return generating || isBusy(mapOf(row, "transfer")); }

bool canGenerateImage(bool generating, bool ready, const QString& prompt) {
    return !generating && ready && !prompt.trimmed().isEmpty();
}

QString generateButtonTitle(bool generating) {
    return generating ? QStringLiteral("Generating...") : QStringLiteral("Generate test image");
}

QString generatedImageTitle(const QString& id) { return id.endsWith(QLatin1String(".png")) ? id : id + ".png"; }

// Download access card and the lab-only models.

QString accessCardState(bool hasToken, bool isEditingToken, bool showsGatedSetup) {
    if (hasToken) return isEditingToken ? QStringLiteral("replacing") : QStringLiteral("saved");
    return isEditingToken || showsGatedSetup ? QStringLiteral("setup") : QStringLiteral("collapsed");
}

QString accessHeadline(bool hasToken) {
    return hasToken ? QStringLiteral("Token saved for Gemma 3/3n. Public models still download without it.")
                    : QStringLiteral("Ignore this unless you specifically want official Gemma 3/3n.");
}

QString accessFootnote(bool hasToken) {
    return hasToken
               ? linuxWording(QStringLiteral("Your token is stored in Keychain on this device and only used for gated "
                                             "model downloads. Keep the app open during downloads."))
               : QStringLiteral(
                     "Official Gemma 3/3n is the only account path. The recommended downloads above do "
                     "not need it. Keep the app open during downloads.");
}

QString tokenStepDetail(const QString& tokenPrefix) {
    return QStringLiteral("Create a Read token, paste the ") + tokenPrefix +
           QStringLiteral(" value here, then download Gemma in-app.");
}

QString saveTokenTitle(bool hasToken) {
    return hasToken ? QStringLiteral("Update token") : QStringLiteral("Save token");
}

QString dismissTokenTitle(bool hasToken, bool showsGatedSetup) {
    if (hasToken) return QStringLiteral("Cancel");
    return showsGatedSetup ? QStringLiteral("Hide setup") : QString();
}

QStringList labOnlyBadges(const QVariantMap& row) {
    QStringList badges;
    const QString kind = row.value("runtimeSupport").toString();
    if (kind != QLatin1String("supportedOnIOS")) badges << runtimeBadge(kind);
    badges << "Not chat-ready";
    return badges;
}

QString labOnlyDetail(const QVariantMap& row) {
    if (row.value("runtimeSupport").toString() == QLatin1String("supportedOnIOS")) {
        return row.value("recommendation").toString();
    }
    return row.value("runtimeSupportReason").toString() + ' ' + row.value("runtimeSupportNextStep").toString();
}

QString labOnlyButtonTitle(const QString& runtimeSupport) {
    return runtimeSupport == QLatin1String("externalWebRuntime") ? QStringLiteral("Open demo")
                                                                 : QStringLiteral("Open source");
}

// Storage cards.

qint64 modelsBytes(const QVariantMap& report) {
    qint64 total = 0;
    for (const auto& item : report.value("modelItems").toList()) total += item.toMap().value("bytes").toLongLong();
    return total;
}

qint64 grandTotalBytes(const QVariantMap& report) {
    return modelsBytes(report) + report.value("localDataBytes").toLongLong() +
           report.value("localSessionsBytes").toLongLong() + report.value("temporaryDownloadsBytes").toLongLong();
}

QString storageStatusLine(bool refreshing, const QVariantMap& report) {
    return refreshing ? QStringLiteral("Scanning local storage\u2026")
                      : byteText(grandTotalBytes(report)) + QStringLiteral(" on this device");
}

QVariantList storageFigures(const QVariantMap& report) {
    const auto tile = [](const char* label, qint64 bytes) {
        return QVariantMap{{"label", label}, {"value", byteText(bytes)}};
    };
    return {tile("Models", modelsBytes(report)), tile("Data vault", report.value("localDataBytes").toLongLong()),
            tile("Chats", report.value("localSessionsBytes").toLongLong()),
            tile("Temp", report.value("temporaryDownloadsBytes").toLongLong())};
}

QVariantList cleanupButtons(const QVariantMap& report) {
    QVariantList buttons;
    const auto add = [&](const char* key, const char* title, const char* action) {
        if (report.value(key).toLongLong() > 0) buttons << QVariantMap{{"title", title}, {"action", action}};
    };
    add("temporaryDownloadsBytes", "Clear temp downloads", "clearTemp");
    add("localSessionsBytes", "Clear chats", "clearChats");
    add("localDataBytes", "Clear Velmora vault", "clearVault");
    return buttons;
}

QVariantList recoveryButtons(const QVariantMap& report) {
    const auto button = [](const char* title, const char* symbol, const char* action, bool primary) {
        return QVariantMap{{"title", title}, {"symbol", symbol}, {"action", action}, {"primary", primary}};
    };
    QVariantList buttons{button("Open Settings", "gearshape.fill", "openSettings", true),
                         button("Refresh", "arrow.clockwise", "refresh", false)};
    if (report.value("temporaryDownloadsBytes").toLongLong() > 0)
        buttons << button("Clear temp", "trash.fill", "clearTemp", false);
    if (report.value("localSessionsBytes").toLongLong() > 0) {
        buttons << button("Clear chats", "bubble.left.and.bubble.right.fill", "clearChats", false);
    }
    if (report.value("localDataBytes").toLongLong() > 0) buttons << button("Clear vault", "lock.open.fill", "clearVault", false);
    return buttons;
}

QString recoveryTitle(const QString& compactDisplayName) {
    return QStringLiteral("Make room for ") + compactDisplayName;
}

// Runtime controls.

QVariantList presetChips() {
    const auto chip = [](const char* id, const char* title, const char* description) {
        return QVariantMap{{"id", id}, {"title", title}, {"description", description}};
    };
    return {chip("safe16e", "Safe", "Lowest-risk local settings for a cold start or a model that just failed."),
            chip("balanced", "Balanced",
                 "Best default for everyday local chat without leaning too hard toward speed or long outputs."),
            chip("fast", "Fast", "Shorter, snappier replies with lower memory pressure."),
            chip("deeperReplies", "Depth", "More context and fuller replies when the device and model can handle it.")};
}

QString presetTitle(const QString& preset) {
    for (const auto& chip : presetChips()) {
        if (chip.toMap().value("id").toString() == preset) return chip.toMap().value("title").toString();
    }
    return {};
}

QString backendLabel(const QString& preference) {
    if (preference == QLatin1String("gpuOnly")) return QStringLiteral("Speed");
    if (preference == QLatin1String("cpuOnly")) return QStringLiteral("Stable");
    return QStringLiteral("Balanced");
}

QString backendHelp(const QString& preference) {
    if (preference == QLatin1String("gpuOnly")) {
        return QStringLiteral(
            "Push for the fastest path. Use this when the model already starts cleanly and you want "
            "quicker replies.");
    }
    if (preference == QLatin1String("cpuOnly")) {
        return linuxWording(
            QStringLiteral("Use the safer CPU path from the start. Slower, but often the easiest way to "
                           "get a model running on a tighter phone."));
    }
    return linuxWording(
        QStringLiteral("Best first choice. Try the faster path first, then fall back if LiteRT-LM needs it."));
}

QVariantList backendModes(const QStringList& allowed) {
    QVariantList modes;
    for (const auto& id : allowed)
        modes << QVariantMap{{"id", id}, {"label", backendLabel(id)}, {"help", backendHelp(id)}};
    return modes;
}

QString contextHelperText(qint64 tokens, qint64 upperBound) {
    if (tokens < 2304)
        return QStringLiteral("Lighter memory use. Better for quick tests, but it forgets earlier chat sooner.");
    if (tokens < upperBound) {
        return QStringLiteral(
            "Good everyday range for keeping enough conversation around without pushing memory too hard.");
    }
    return linuxWording(QStringLiteral("This is the local ceiling for this Mac and model."));
}

QString replyCapHelperText(qint64 tokens, qint64 upperBound) {
    if (tokens < 512) return QStringLiteral("Shorter, faster answers.");
    if (tokens < upperBound) return QStringLiteral("Balanced answer length for most chats.");
    return linuxWording(QStringLiteral("This is the local reply ceiling for this Mac and model."));
}

double creativity(double temperature) {
    if (!(temperature > 0.55)) return 0;
    return (std::min(temperature, 1.0) - 0.55) / 0.45;
}

QString creativityLabel(double c) {
    if (c < 0.3) return QStringLiteral("Focused");
    if (c < 0.7) return QStringLiteral("Balanced");
    return QStringLiteral("Creative");
}

QString tokensText(qint64 tokens) { return QString::number(tokens) + QStringLiteral(" tokens"); }

QString decimalText(double value) { return QString::asprintf("%.2f", value); }

}  // namespace velmora::ui::models::rules
