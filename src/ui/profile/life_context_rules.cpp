#include "profile/life_context_rules.h"

#include "ui/linux_wording.h"

namespace velmora::ui::profile::rules {
namespace {

struct SourceTexts {
    const char* id;
    const char* symbol;
    const char* title;
    const char* description;  // when no vault source is stored
    const char* deniedStatus;
    const char* deniedHint;  // none for calendar, reminders and activity
    const char* chosenFiles = nullptr;  // the file dialog's filter where the user may choose files
};

const SourceTexts kSources[] = {
    {"calendar", "calendar", "Calendar rhythm",
     "Event titles and times\u2014never attendees, notes, locations, or meeting links.", "Blocked in Settings", nullptr,
     "Calendar files (*.ics *.ICS)"},
    {"reminders", "checklist", "Plans & reminders",
     "Reminder titles, lists, due/completion timing, and status\u2014never notes, URLs, priorities, or locations.",
     "Blocked in Settings", nullptr, "Calendar files (*.ics *.ICS)"},
    {"contacts", "person.2.fill", "People",
     "Names, nicknames, organizations, relationship labels, and birthday month/day only.", "Permission needs repair",
     "macOS lists an app here only after its native Contacts prompt. If Velmora Local is missing, reset only its stale "
     "Contacts decision, reopen the app, then choose Connect.",
     "Contact cards (*.vcf *.VCF *.vcard)"},
    {"photos", "photo.stack.fill", "Photo rhythm",
     "Month-level rhythm and broad media flags only. Your library is never modified; no image pixels, faces, "
     "locations, albums, filenames, or cloud links are retained.",
     "Permission needs repair",
     "If Velmora Local is missing from Photos settings, reset only its stale Photos decision, reopen the app, then "
     "choose Connect."},
    {"mail", "envelope.fill", "Correspondence",
     "Names and interaction counts from Apple Mail\u2014never addresses, subjects, bodies, attachments, or message "
     "IDs.",
     "Permission needs repair",
     "Allow Velmora Local to automate Mail in Privacy & Security. Tolva reads correspondence metadata "
     "only\u2014never message content."},
    {"browserHistory", "globe", "Web rhythm",
     "Domains, visit counts, and recent rhythm\u2014never full URLs, page titles, searches, or private-window "
     "activity.",
     "Permission needs repair",
     "Open Full Disk Access. If Velmora Local is missing, choose + and select the installed app from Applications. "
     "Tolva retains domain-level rhythm only."},
    {"activity", "chart.bar.xaxis", "Activity rhythm",
     "App-name duration totals\u2014never URLs, window titles, keystrokes, or screenshots.", "Blocked in Settings",
     nullptr},
};

QString worded(const char* text) { return text ? linuxWording(QString::fromUtf8(text)) : QString(); }

}  // namespace

QVariantList lifeContextRows(const QVariantMap& accessStates, const QVariantMap& vaultSummaries,
                             const QString& activeOperation) {
    QVariantList rows;
    const bool anyRunning = !activeOperation.isEmpty();
    for (const auto& source : kSources) {
        const QString id = QString::fromLatin1(source.id);
        const QVariantMap state = accessStates.value(id).toMap();
        QString kind = state.value(QStringLiteral("kind")).toString();
        if (kind != QLatin1String("connected") && kind != QLatin1String("denied") && kind != QLatin1String("unavailable"))
            kind = QStringLiteral("notConnected");
        const bool connected = kind == QLatin1String("connected");
        const bool denied = kind == QLatin1String("denied");
        const bool unavailable = kind == QLatin1String("unavailable");
        const bool busy = activeOperation == id;
        const bool hasStoredSource = vaultSummaries.contains(id);

        QString statusLabel = QStringLiteral("Not connected");
        if (connected) statusLabel = QStringLiteral("Local only");
        if (denied) statusLabel = worded(source.deniedStatus);
        if (unavailable) statusLabel = QStringLiteral("Unavailable");

        QVariantMap row;
        row.insert(QStringLiteral("id"), id);
        row.insert(QStringLiteral("symbol"), QString::fromLatin1(source.symbol));
        row.insert(QStringLiteral("title"), QString::fromUtf8(source.title));
        row.insert(QStringLiteral("kind"), kind);
        row.insert(QStringLiteral("connected"), connected);
        row.insert(QStringLiteral("statusLabel"), statusLabel);
        row.insert(QStringLiteral("description"), hasStoredSource ? vaultSummaries.value(id).toString()
                                                                  : worded(source.description));
        row.insert(QStringLiteral("reason"),
                   unavailable ? linuxWording(state.value(QStringLiteral("reason")).toString()) : QString());
        row.insert(QStringLiteral("hint"), denied ? worded(source.deniedHint) : QString());
        // A source read from files whose usual store is missing offers the file dialog instead.
        const QString fileFilter = unavailable ? QString::fromLatin1(source.chosenFiles ? source.chosenFiles : "") : QString();
        const bool chooses = !fileFilter.isEmpty();
        row.insert(QStringLiteral("mainLabel"), connected ? QStringLiteral("Refresh")
                                                : denied  ? QStringLiteral("Settings")
                                                : chooses ? (fileFilter.contains(QLatin1String("*.ics")) ? QStringLiteral("Choose .ics file\u2026")
                                                                                                          : QStringLiteral("Choose .vcf file\u2026"))
                                                          : QStringLiteral("Connect"));
        row.insert(QStringLiteral("mainSymbol"), connected ? QStringLiteral("arrow.clockwise")
                                                 : denied  ? QStringLiteral("gearshape.fill")
                                                 : chooses ? QStringLiteral("folder")
                                                           : QStringLiteral("plus"));
        row.insert(QStringLiteral("mainAction"), connected ? QStringLiteral("refresh")
                                                 : denied  ? QStringLiteral("settings")
                                                 : chooses ? QStringLiteral("choose")
                                                           : QStringLiteral("connect"));
        row.insert(QStringLiteral("fileFilter"), fileFilter);
        row.insert(QStringLiteral("mainEnabled"), !busy && !anyRunning && (!unavailable || chooses));
        row.insert(QStringLiteral("busy"), busy);
        row.insert(QStringLiteral("showsDisconnect"), connected || hasStoredSource);
        row.insert(QStringLiteral("disconnectEnabled"), !busy);
        rows.append(row);
    }
    return rows;
}

QString lifeContextIntro() {
    return QStringLiteral("Let Tolva learn the shape of your days one doorway at a time. Every source is separately "
                          "connected, locally summarized, and removable.");
}

QString lifeContextBadge() { return linuxWording(QStringLiteral("Only on this Mac")); }

QString lifeContextPermissionsNote() {
    return linuxWording(QStringLiteral(
        "Messages and Web Rhythm use Full Disk Access, but connect separately. Calendar, Reminders, Contacts, Photos, "
        "and Mail each use their own macOS permission. Activity Rhythm never reads your screen or keyboard."));
}

QStringList lifeContextChips() {
    return {QStringLiteral("No raw upload"), QStringLiteral("Remote replies excluded"),
            QStringLiteral("Disconnect & forget anytime")};
}

}  // namespace velmora::ui::profile::rules
