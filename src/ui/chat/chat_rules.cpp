#include "ui/chat/chat_rules.h"

#include "ui/linux_wording.h"

#include "inference/local_runtime_settings.h"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <QRegularExpression>
#include <limits>
#include <memory>

#include "ui/chat/unicode_text.h"

namespace velmora::ui::chat::rules {
namespace {

icu::UnicodeString toIcu(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}
QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The locale's pattern for a skeleton, formatted in the zone and upper-cased by the locale.
QString formatSkeleton(const QDateTime& date, const char* skeleton, const icu::Locale& locale,
                       const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    format.setTimeZone(zone);
    icu::UnicodeString out;
    format.format(static_cast<UDate>(date.toMSecsSinceEpoch()), out);
    out.toUpper(locale);
    return fromIcu(out);
}

bool isBlankVariant(const QVariant& value) { return !value.isValid() || unicode::isBlank(value.toString()); }

bool roleIs(const QVariantMap& message, const char* role) {
    return message.value("role").toString().compare(QLatin1String(role), Qt::CaseInsensitive) == 0;
}

bool isAssistant(const QVariantMap& message) { return roleIs(message, "assistant") || roleIs(message, "bot"); }

QString kindOf(const QVariant& value) {
    // Stored enumerations come either as their name or as {"kind": name}.
    if (value.typeId() == QMetaType::QVariantMap) return value.toMap().value("kind").toString();
    return value.toString();
}

qint64 countOf(const QVariantMap& map, const char* key) {
    bool ok = false;
    const qint64 n = map.value(key).toLongLong(&ok);
    return ok ? n : 0;
}

}  // namespace

// --- Timeline ---------------------------------------------------------------------------

std::optional<QDateTime> parseInternetDate(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(?:([Zz])|([+-])(\d{2}):(\d{2}))$)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).toInt(), minute = m.captured(5).toInt(), second = m.captured(6).toInt();
    int ms = 0;
    if (m.hasCaptured(7)) ms = (m.captured(7) + "00").left(3).toInt();
    const QTime time(hour, minute, second, ms);
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    int offset = 0;
    if (m.hasCaptured(9)) {
        const int hours = m.captured(10).toInt(), minutes = m.captured(11).toInt();
        if (hours > 23 || minutes > 59) return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (m.captured(9) == "-" ? -1 : 1);
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, offset).toUTC();
}

QDateTime timelineDate(const QVariantList& messages, const QDateTime& now) {
    for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
        const QString stamp = it->toMap().value("timestamp").toString();
        if (stamp.isEmpty()) continue;
        if (auto date = parseInternetDate(stamp)) return *date;
    }
    return now;
}

QString timelineStamp(const QDateTime& date, const QDateTime& now, const QString& localeName,
                      const QTimeZone& zone) {
    const icu::Locale locale(localeName.toUtf8().constData());
    std::unique_ptr<icu::TimeZone> icuZone(icu::TimeZone::createTimeZone(toIcu(QString::fromUtf8(zone.id()))));
    const QDateTime localDate = date.toTimeZone(zone), localNow = now.toTimeZone(zone);
    const QString day = localDate.date() == localNow.date() ? QStringLiteral("TODAY")
                                                            : formatSkeleton(date, "MMMd", locale, *icuZone);
    return day + QStringLiteral(" \u2022 ") + formatSkeleton(date, "jmm", locale, *icuZone);
}

double maxBubbleWidth(double timelineWidth) { return std::min(std::max(timelineWidth * 0.8, 480.0), 760.0); }
double maxUserBubbleWidth(double maxWidth) { return std::min(maxWidth * 0.82, 560.0); }

bool showsPeopleIntro(const QString& peopleConversationName, bool privateLane, const QVariantList& messages) {
    if (peopleConversationName.isNull() || !privateLane) return false;
    for (const QVariant& m : messages)
        if (roleIs(m.toMap(), "user")) return false;
    return true;
}

// --- Header ------------------------------------------------------------------------------

QString modelSwitcherTitle(bool serverReplyPath) {
    return serverReplyPath ? QStringLiteral("Remote Tolva") : QStringLiteral("Private Tolva");
}

QString modelSwitcherSubtitle(bool serverReplyPath, const QString& statusKind, bool isInstalled,
                              bool hasVerifiedLocalReply, bool hasInstalledSelectableModels) {
    if (serverReplyPath) return QStringLiteral("Your Velmora conversation");
    if (statusKind == "installedButRuntimeUnavailable") return linuxWording(QStringLiteral("Mac runtime needed"));
    if (statusKind == "unsupported") return QStringLiteral("Not supported here");
    if (isInstalled && hasVerifiedLocalReply) return QStringLiteral("Basic check passed \u00B7 on this device");
    if (isInstalled) return QStringLiteral("Installed \u00B7 check a first reply");
    if (hasInstalledSelectableModels) return QStringLiteral("Switch local model");
    return QStringLiteral("Open Models");
}

QString visibleAssistantWarning(const QString& warning, bool hasRecoveryState) {
    if (warning.isEmpty()) return {};
    if (hasRecoveryState) {
        const QString lower = warning.toLower();
        if (lower.contains("local generation failed") || lower.contains("local generation stopped")) return {};
    }
    return warning;
}

bool hasAssistantReplyDetails(const QVariantList& messages) {
    for (const QVariant& m : messages)
        if (hasAssistantDetails(m.toMap())) return true;
    return false;
}

QString laneSwitchTitle(bool signedIn, bool privateLane) {
    if (!signedIn) return QStringLiteral("Connect Velmora");
    return privateLane ? QStringLiteral("Use Tolva") : QStringLiteral("Go fully private");
}

QString laneSwitchSymbol(bool privateLane) {
    return privateLane ? QStringLiteral("heart.text.square") : QStringLiteral("lock");
}

QString chatExportTitle(bool hasUpload) {
    return hasUpload ? QStringLiteral("Update ChatGPT") : QStringLiteral("Find ChatGPT");
}

QString presetTitle(const QString& preset) {
    if (const auto p = inference::presetFromRawValue(preset.toStdString()))
        return QString::fromUtf8(inference::title(*p).data(), qsizetype(inference::title(*p).size()));
    return {};
}

QStringList presetChipOrder() { return {"deeperReplies", "balanced", "fast", "safe16e"}; }

QString saferPreset(double memoryGB, const QString& recommendedPreset) {
    return memoryGB <= 8.5 ? QStringLiteral("safe16e") : recommendedPreset;
}

QString modelMenuCaption(bool isActive, const QString& matching, bool ready, const QString& runtimeSupport) {
    if (isActive) {
        if (!matching.isEmpty()) return presetTitle(matching) + QStringLiteral(" active");
        return ready ? QStringLiteral("Active now") : QStringLiteral("Installed");
    }
    if (runtimeSupport == "experimentalOnIOS") return QStringLiteral("Experimental option");
    if (runtimeSupport == "experimentalOnMac") return linuxWording(QStringLiteral("Mac test option"));
    if (runtimeSupport == "supportedOnIOS") return linuxWording(QStringLiteral("Official iPhone model"));
    return QStringLiteral("Stored locally");
}

// --- Composer ----------------------------------------------------------------------------

bool sendsFromKeyboard(bool canSendMessages, bool isSendingMessage, const QString& draft) {
    return canSendMessages && !isSendingMessage && !unicode::isBlank(draft);
}

QString statusSlot(bool localReplyPath, bool replyStarted, bool modelReady, bool hasVerifiedLocalReply,
                   bool hasRecoveryState) {
    if (!localReplyPath) return {};
    if (replyStarted) return QStringLiteral("writing");
    if (modelReady && !hasVerifiedLocalReply && !hasRecoveryState) return QStringLiteral("check");
    return {};
}

qint64 elapsedSeconds(const QDateTime& startedAt, const QDateTime& tick) {
    if (!startedAt.isValid() || !tick.isValid()) return 0;
    return std::max<qint64>(0, startedAt.msecsTo(tick) / 1000);
}

QString writingTitle(bool hasOutput) {
    return hasOutput ? QStringLiteral("Tolva is writing\u2026") : QStringLiteral("Starting your on-device model\u2026");
}

QString writingDetail(qint64 elapsed) {
    return elapsed >= 20 ? QStringLiteral("Taking longer than usual. You can stop safely; your message stays here.")
                         : QStringLiteral("The first reply can take a little longer. Nothing is being sent to the cloud.");
}

QString elapsedLabel(qint64 elapsed) { return QString::number(elapsed) + u's'; }

bool inputEnabled(bool isSendingMessage, bool canSendMessages, bool hasPeopleDraft, bool privateLane) {
    if (isSendingMessage) return false;
    return canSendMessages || (hasPeopleDraft && privateLane);
}

bool showsStopButton(bool isSendingMessage, bool modelReady, bool localReplyPath) {
    // A server reply cannot be stopped from here, so the button would do nothing there.
    return isSendingMessage && modelReady && localReplyPath;
}

QVariantMap activeToolLabel(const QVariant& lens, const QVariant& starter) {
    for (const QVariant& v : {lens, starter}) {
        const QVariantMap map = v.toMap();
        if (!map.isEmpty()) return {{"title", map.value("title")}, {"systemImageName", map.value("systemImageName")}};
    }
    return {};
}

bool showsStarterStrip(bool hasStarters, const QString& draft) { return hasStarters && unicode::isBlank(draft); }

bool isArmedLens(const QVariantMap& lens, const QVariant& armed) {
    const QVariantMap a = armed.toMap();
    if (a.isEmpty()) return false;
    for (const char* key : {"id", "title", "instruction", "systemImageName", "suppressesLocalThreadContext"})
        if (lens.value(key) != a.value(key)) return false;
    return true;
}

QStringList recoveryOptions(bool canRetryWithVelmora, bool offersSaferPreset, bool hasFallbackModel,
                            bool canResend) {
    QStringList out{"fresh"};
    if (canRetryWithVelmora) out << "velmora";
    if (offersSaferPreset) out << "safer";
    if (hasFallbackModel) out << "fallback";
    if (canResend) out << "resend";
    out << "models";
    return out;
}

// --- Message bubble ----------------------------------------------------------------------

QString presentation(const QVariantMap& message) {
    if (isAssistant(message)) {
        const bool noImages = message.value("localImages").toList().isEmpty();
        return unicode::isBlank(message.value("text").toString()) && noImages ? QStringLiteral("thinking")
                                                                              : QStringLiteral("assistant");
    }
    return roleIs(message, "user") ? QStringLiteral("user") : QStringLiteral("system");
}

QString trimmedOptional(const QVariant& text) { return text.isValid() ? unicode::trimmed(text.toString()) : QString(); }

QString residentTitle(const QVariantMap&) {
    // The one resident there is.
    return QStringLiteral("Tolva");
}

QString thinkingHeader(const QString& resident, bool hasThinking) {
    return hasThinking ? QStringLiteral("THINKING STREAM") : resident.toUpper() + QStringLiteral(" IS THINKING...");
}

QString systemCaption(const QString& resident) { return resident.toUpper() + QStringLiteral(" CONTEXT"); }

QString generatedImageCaption(const QVariantMap& image) {
    QStringList parts;
    const QString model = image.value("modelDisplayName").toString();
    parts << (model.isEmpty() ? QStringLiteral("local image model") : model);
    const QVariant seed = image.value("seed");
    if (seed.isValid() && !seed.isNull()) parts << QStringLiteral("seed ") + QString::number(seed.toULongLong());
    const QString id = image.value("id").toString();
    parts << (id.endsWith(QLatin1String(".png")) ? id : id + QStringLiteral(".png"));
    return parts.join(QStringLiteral(" \u2022 "));
}

bool hasAssistantDetails(const QVariantMap& message) {
    if (!isAssistant(message)) return false;
    const QVariant pack = message.value("contextPack");
    if (pack.isValid() && !pack.isNull() && !pack.toMap().isEmpty()) return true;
    if (!isBlankVariant(message.value("modelThinking")) || !isBlankVariant(message.value("reasoningSummary")))
        return true;
    return !message.value("linkedSources").toList().isEmpty();
}

QString detailsLabel(const QVariant& contextPack) {
    const QVariantMap pack = contextPack.toMap();
    if (!contextPack.isValid() || pack.isEmpty()) return QStringLiteral("Details");
    // Stored counts may be anything; the sum must not overflow.
    const qint64 a = countOf(pack, "signalCount"), b = countOf(pack, "vaultDocumentCount");
    qint64 n = 0;
    if (__builtin_add_overflow(a, b, &n)) n = a > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return n < 1 ? QStringLiteral("Used context") : QStringLiteral("Used context ") + QString::number(n);
}

QString contextKindBadge(const QString& kind) {
    static const QVariantMap badges{{"privacy", "Privacy"},     {"localModel", "Model"},
                                    {"stance", "Stance"},       {"memoryPolicy", "Memory"},
                                    {"personalSignal", "Signal"}, {"vaultDocument", "Vault"}};
    return badges.value(kindOf(kind)).toString().toUpper();
}

QString openButtonTitle(const QString& destination) {
    if (destination == "profile") return QStringLiteral("Open Data");
    if (destination == "models") return QStringLiteral("Open Models");
    return {};
}

QStringList contextChips(const QVariantMap& pack) {
    QStringList chips{pack.value("intentTitle").toString(), pack.value("depthTitle").toString()};
    if (const qint64 n = countOf(pack, "signalCount"); n > 0) chips << QString::number(n) + QStringLiteral(" signals");
    if (const qint64 n = countOf(pack, "vaultDocumentCount"); n > 0) chips << QString::number(n) + QStringLiteral(" vault");
    return chips;
}

QVariantList firstContextItems(const QVariantMap& pack) { return pack.value("items").toList().mid(0, 8); }

QVariantMap linkFromItem(const QVariantMap& item) {
    return {{"id", item.value("id")},
            {"title", item.value("title")},
            {"preview", item.value("preview")},
            {"destination", item.value("destination")}};
}

QString tabForLink(const QVariantMap& link) {
    const QString destination = link.value("destination").toString();
    return destination == "profile" || destination == "models" ? destination : QString();
}

}  // namespace velmora::ui::chat::rules
