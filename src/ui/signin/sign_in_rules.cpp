#include "ui/signin/sign_in_rules.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringList>
#include <exception>

#include "app/account/account_form.h"
#include "platform/atomic_file.h"

namespace velmora::ui::signin::rules {

namespace form = app::account_form;

QString headerTitle(bool verifyStage, bool createAccount) {
    if (verifyStage) return QStringLiteral("Check your texts.");
    return createAccount ? QStringLiteral("Make it more personal.") : QStringLiteral("Bring your story along.");
}

QString headerSubtitle(bool verifyStage, bool createAccount) {
    if (verifyStage) return QStringLiteral("Enter the newest six-digit code. If it expired, resend it without restarting.");
    return createAccount ? QStringLiteral("An optional Velmora account for your profile and memories. Matchmaking starts "
                                          "off. Your private chats stay on this device.")
                         : QStringLiteral("Connect your profile and memories with a phone code. Your private chats "
                                          "stay here, and you can keep chatting without connecting.");
}

QString cardTitle(bool verifyStage, bool createAccount) {
    if (verifyStage) return QStringLiteral("Enter the code");
    return createAccount ? QStringLiteral("Create account") : QStringLiteral("Sign in");
}

QString cardSubtitle(bool verifyStage, bool createAccount, const QString& lastSentPhoneNumber,
                     const QString& typedPhoneNumber) {
    if (!verifyStage) {
        return createAccount ? QStringLiteral("New account, matchmaking off") : QStringLiteral("Existing Velmora account");
    }
    const QString number =
        !lastSentPhoneNumber.isEmpty() ? lastSentPhoneNumber : form::normalizedPhoneNumber(typedPhoneNumber);
    return number.isEmpty() ? QStringLiteral("Enter a 10 digit US phone number") : form::formatPhoneNumber(number);
}

QString stageSymbol(bool verifyStage) {
    return verifyStage ? QStringLiteral("message.badge.filled.fill") : QStringLiteral("person.crop.circle.badge.checkmark");
}

QString primaryButtonTitle(bool verifyStage, bool createAccount) {
    if (verifyStage) return createAccount ? QStringLiteral("Verify and create") : QStringLiteral("Verify and enter");
    return createAccount ? QStringLiteral("Send signup code") : QStringLiteral("Send code");
}

QString primaryButtonSymbol(bool verifyStage) {
    return verifyStage ? QStringLiteral("arrow.right.circle.fill") : QStringLiteral("paperplane.fill");
}

QString resendLabel(bool sendingCode, int secondsRemaining) {
    if (sendingCode) return QStringLiteral("Sending...");
    if (secondsRemaining <= 0) return QStringLiteral("Resend code");
    return QStringLiteral("Resend code in %1:%2")
        .arg(secondsRemaining / 60)
        .arg(secondsRemaining % 60, 2, 10, QLatin1Char('0'));
}

QString phoneHint(const QString& typedPhoneNumber) {
    const QString number = form::normalizedPhoneNumber(typedPhoneNumber);
    return number.isNull() ? QStringLiteral("Enter a 10 digit US phone number") : form::formatPhoneNumber(number);
}

QVariantList trustRows(bool createAccount) {
    const auto row = [](const char* symbol, const char* title, const char* detail) {
        return QVariantMap{{"symbol", QString::fromUtf8(symbol)},
                           {"title", QString::fromUtf8(title)},
                           {"detail", QString::fromUtf8(detail)}};
    };
    QVariantList rows{row("lock.shield.fill", "Phone-code auth", "Same Velmora account path"),
                      row("lock.shield.fill", "On-device AI", "Private Tolva chats stay on this device")};
    rows << (createAccount ? row("heart.slash.fill", "Matchmaking off", "No Discover preferences are saved here")
                           : row("checkmark.shield.fill", "Policy consent",
                                 "Privacy and AI data consent are sent on verify"));
    return rows;
}

QString noticeSymbol(bool warning) {
    return warning ? QStringLiteral("exclamationmark.circle.fill") : QStringLiteral("checkmark.circle.fill");
}

QString focusField(bool verifyStage, bool createAccount) {
    if (verifyStage) return QStringLiteral("code");
    return createAccount ? QStringLiteral("name") : QStringLiteral("phone");
}

QString survivalCardPlacement(bool verifyStage, bool hasOpenWorkspace) {
    if (hasOpenWorkspace) return QStringLiteral("none");
    return verifyStage ? QStringLiteral("below") : QStringLiteral("above");
}

const app::chat::LocalSurvivalPack& signedOutSurvivalPack() {
    static const app::chat::LocalSurvivalPack pack{
        "Emergency basics",
        "Phone-ready checklist for power, service, weather, injury, or evacuation stress.",
        "Survival mode: use the emergency basics pack and give me a calm checklist for the situation I describe. "
        "Prioritize immediate safety, emergency services when available, shelter, water, temperature, power, "
        "communication, and the next check-in. Format it so I can send the answer to family without extra context.",
        {"Get away from immediate danger first.",
         "Call or text emergency services when service is available.",
         "Check breathing, heavy bleeding, trapped people, medication needs, and pets.",
         "Save battery: Low Power Mode, dim screen, text instead of calling.",
         "Send one status line: safe or not, location, injuries, what is needed.",
         "Pick a meet point, backup meet point, and next check-in time."},
        {{"danger", "1. Get out of active danger",
          "Move away from fire, floodwater, unstable buildings, violence, downed wires, smoke, or gas smell. Call the "
          "local emergency number when service is available."},
         {"people", "2. Check people first",
          "Look for breathing trouble, heavy bleeding, trapped people, panic, medication needs, and pets. Do not move "
          "someone with a possible neck or spine injury unless danger is immediate."},
         {"comms", "3. Save battery and send status",
          "Turn on Low Power Mode, dim the screen, text instead of calling, send location if possible, and share one "
          "line: who is safe, where you are, what you need."},
         {"shelter", "4. Shelter and temperature",
          "Stay dry, shade or warm up, close off unsafe rooms, and avoid carbon monoxide. Never run generators, "
          "grills, camp stoves, or cars in enclosed spaces."},
         {"water", "5. Water before comfort",
          "Use sealed water first. Avoid floodwater. If officials say water is unsafe, boil it when possible or use "
          "approved purification supplies."},
         {"next", "6. Pick the next check-in",
          "Choose a meet point, a backup meet point, and a check-in time. Write it down so low battery, stress, or no "
          "service does not erase the plan."}},
        "Not a replacement for emergency services, medical care, official evacuation orders, or local disaster "
        "guidance.",
    };
    return pack;
}

QVariantMap survivalPackMap(const app::chat::LocalSurvivalPack& pack) {
    QStringList steps;
    for (const auto& step : pack.handoffSteps) steps << QString::fromStdString(step);
    QVariantList checklist;
    for (const auto& item : pack.checklist) {
        checklist << QVariantMap{{"id", QString::fromStdString(item.id)},
                                 {"title", QString::fromStdString(item.title)},
                                 {"detail", QString::fromStdString(item.detail)}};
    }
    return {{"title", QString::fromStdString(pack.title)},
            {"subtitle", QString::fromStdString(pack.subtitle)},
            {"handoffSteps", steps},
            {"checklist", checklist},
            {"footer", QString::fromStdString(pack.footer)},
            {"shareText", QString::fromStdString(pack.shareText())}};
}

QVariantList survivalActions(bool hasAskAction) {
    const auto action = [](const char* id, const char* title, const char* symbol, bool primary) {
        return QVariantMap{{"id", QString::fromUtf8(id)},
                           {"title", QString::fromUtf8(title)},
                           {"symbol", QString::fromUtf8(symbol)},
                           {"primary", primary}};
    };
    QVariantList actions;
    if (hasAskAction) actions << action("ask", "Ask Tolva", "arrow.up.message.fill", true);
    // The desktop has no share sheet: the card is handed on as a text file the user places.
    actions << action("save", "Save", "square.and.arrow.down", !hasAskAction)
            << action("copy", "Copy", "doc.on.doc.fill", false);
    return actions;
}

QUrl survivalPackSuggestedFile() {
    // A home without a Documents folder would make the first save fail.
    QDir folder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (!folder.exists()) {
        folder = QDir::home();
    }
    return QUrl::fromLocalFile(folder.filePath(QStringLiteral("Emergency basics.txt")));
}

QString saveTextFile(const QUrl& file, const QString& text) {
    if (!file.isLocalFile() || file.toLocalFile().isEmpty()) {
        return QStringLiteral("Choose a file on this computer to save the checklist.");
    }
    try {
        platform::writeFileAtomically(file.toLocalFile().toStdString(), text.toStdString());
    } catch (const std::exception&) {
        return QStringLiteral("The checklist could not be saved there. Choose another folder.");
    }
    return {};
}

}  // namespace velmora::ui::signin::rules
