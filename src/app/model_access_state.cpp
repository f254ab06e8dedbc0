#include "app/model_access_state.h"

#include <array>

namespace velmora::app {

namespace {
constexpr std::array<const char*, 7> kNames{"unavailable", "notRequired", "needsToken", "unknown",
                                            "checking",    "approved",    "gated"};
}  // namespace

QVariantMap modelAccessStateValue(ModelAccessState state, const QString& reason) {
    QVariantMap value{{QStringLiteral("state"), QString::fromLatin1(kNames[static_cast<std::size_t>(state)])}};
    if (state == ModelAccessState::unavailable && !reason.isNull()) value.insert(QStringLiteral("reason"), reason);
    return value;
}

QString modelAccessDetail(const QVariantMap& value) {
    const QString state = value.value(QStringLiteral("state")).toString();
    if (state == QLatin1String("unavailable")) {
        if (value.contains(QStringLiteral("reason"))) return value.value(QStringLiteral("reason")).toString();
        return QStringLiteral("The app could not verify access right now.");
    }
    if (state == QLatin1String("needsToken")) {
        return QStringLiteral(
            "Account path only. Use Qwen3, Qwen2.5, or Gemma 4 E2B if you want a no-login download.");
    }
    if (state == QLatin1String("unknown")) {
        return QStringLiteral("Token saved. Check this model once to confirm the token is approved for its repo.");
    }
    if (state == QLatin1String("checking")) {
        return QString::fromUtf8("Checking this model repo against the saved token…");
    }
    if (state == QLatin1String("approved")) return QStringLiteral("This repo is approved for the saved Hugging Face token.");
    if (state == QLatin1String("gated")) {
        return QStringLiteral("Token saved, but this repo still needs browser approval on Hugging Face.");
    }
    return {};
}

}  // namespace velmora::app
