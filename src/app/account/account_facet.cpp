#include "app/account/account_facet.h"

#include <QDate>
#include <QThreadPool>

#include "account/api_client_error.h"
#include "app/account/account_form.h"
#include "app/app_services.h"
#include "app/text_helpers.h"
#include "app/worker.h"
#include "app/workspace/workspace_facet.h"
#include "platform/linux_wording.h"

namespace velmora::app {

namespace {

QString messageOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromStdString(error.what());
    } catch (...) {
        return {};
    }
}

}  // namespace

AccountFacet::AccountFacet(AppModel& model, AppServices& services, WorkspaceFacet& workspace)
    : QObject(&model), model_(model), services_(services), workspace_(workspace) {
    for (auto signal : {&AppModel::phoneNumberChanged, &AppModel::verificationCodeChanged,
                        &AppModel::lastSentPhoneNumberChanged, &AppModel::authModeChanged,
                        &AppModel::signupDisplayNameChanged, &AppModel::signupBirthdayMonthChanged,
                        &AppModel::signupBirthdayDayChanged, &AppModel::signupBirthdayYearChanged,
                        &AppModel::isSendingCodeChanged, &AppModel::isVerifyingCodeChanged,
                        &AppModel::authStageChanged, &AppModel::authNoticeToneChanged}) {
        connect(&model_, signal, this, &AccountFacet::formChanged);
    }
    connect(this, &AccountFacet::formChanged, this, &AccountFacet::resendCountdownChanged);
    // Ticks only while a countdown runs, so the label counts down once a second.
    resendTick_.setInterval(std::chrono::seconds(1));
    connect(&resendTick_, &QTimer::timeout, this, [this] {
        if (resendSecondsRemaining() == 0) resendTick_.stop();
        Q_EMIT resendCountdownChanged();
    });
}

void AccountFacet::noteServerOutcome(const std::exception_ptr& failure) {
    bool reachable = true;
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const account::AccountTransportError& error) {
        // A cancelled request says nothing about the server.
        if (error.kind() == account::AccountTransportError::Kind::cancelled) return;
        reachable = false;
    } catch (...) {
    }
    if (reachable == serverReachable_) return;
    serverReachable_ = reachable;
    Q_EMIT accountServerReachableChanged();
}

bool AccountFacet::noticeIsWarning() const {
    const QVariant tone = model_.authNoticeTone();
    return tone.isValid() && tone.value<AppModel::AuthNoticeTone>() == AppModel::AuthNoticeTone::warning;
}

int AccountFacet::resendSecondsRemaining() const {
    const qint64 left = resendAllowedAt_.remainingTime();
    return left <= 0 ? 0 : static_cast<int>((left + 999) / 1000);
}

bool AccountFacet::canResendCode() const {
    return model_.authStage() == AppModel::AuthStage::verify && canSendCode() && resendSecondsRemaining() == 0;
}

QString AccountFacet::accountServerLabel() const {
    return account_form::accountServerLabel(QString::fromStdString(services_.apiClient->baseURL()));
}

void AccountFacet::resendCode() {
    if (!canResendCode()) return;
    sendCodeAsync();
}

QString AccountFacet::normalizedPhone() const { return account_form::normalizedPhoneNumber(model_.phoneNumber()); }

QString AccountFacet::signupProfileValidationMessage() const {
    return account_form::signupProfileValidationMessage(
        model_.authMode() == AppModel::AuthMode::createAccount, model_.signupDisplayName(),
        model_.signupBirthdayMonth(), model_.signupBirthdayDay(), model_.signupBirthdayYear(), QDate::currentDate());
}

bool AccountFacet::canSendCode() const {
    return !normalizedPhone().isNull() && signupProfileValidationMessage().isNull() && !model_.isSendingCode() &&
           !model_.isVerifyingCode();
}

bool AccountFacet::canVerifyCode() const {
    const bool hasPhone = !model_.lastSentPhoneNumber().isNull() || !normalizedPhone().isNull();
    return hasPhone && account_form::normalizedVerificationCode(model_.verificationCode()).size() == 6 &&
           policiesAccepted_ && !model_.isSendingCode() && !model_.isVerifyingCode();
}

void AccountFacet::setPoliciesAccepted(bool accepted) {
    if (policiesAccepted_ == accepted) return;
    policiesAccepted_ = accepted;
    Q_EMIT formChanged();
}

void AccountFacet::sendCode() { sendCodeAsync(); }
void AccountFacet::verifyCode() { verifyCodeAsync(); }
void AccountFacet::signOut() { signOutAsync(); }

void AccountFacet::chooseMode(bool createAccount) {
    const auto mode = createAccount ? AppModel::AuthMode::createAccount : AppModel::AuthMode::signIn;
    if (mode == model_.authMode()) return;
    model_.setAuthMode(mode);
    resetAuthFlow();
}

void AccountFacet::resetAuthFlow() {
    model_.setAuthStage(AppModel::AuthStage::phone);
    model_.setVerificationCode(QString(""));
    model_.setAuthStatusMessage(QString());
    model_.setAuthNoticeTone({});
    model_.setLastSentPhoneNumber(QString());
    model_.setErrorMessage(QString());
}

void AccountFacet::normalizeSignupBirthdayFields() {
    model_.setSignupBirthdayMonth(account_form::decimalDigits(model_.signupBirthdayMonth()).left(2));
    model_.setSignupBirthdayDay(account_form::decimalDigits(model_.signupBirthdayDay()).left(2));
    model_.setSignupBirthdayYear(account_form::decimalDigits(model_.signupBirthdayYear()).left(4));
}

std::optional<records::LocalVelmoraSignupProfile> AccountFacet::makeLocalSignupProfile() const {
    const QString name = trimmedNonEmpty(model_.signupDisplayName());
    const auto birthday = account_form::signupBirthday(model_.signupBirthdayMonth(), model_.signupBirthdayDay(),
                                                       model_.signupBirthdayYear());
    if (name.isNull() || !birthday) return std::nullopt;
    records::LocalVelmoraSignupProfile profile;
    profile.name = name.toStdString();
    profile.birthday = account_form::signupBirthdayISOString(*birthday).toStdString();
    const QString occupation = trimmedNonEmpty(model_.signupOccupation());
    if (!occupation.isNull()) profile.occupation = occupation.toStdString();
    return profile;
}

QCoro::Task<> AccountFacet::sendCodeAsync() {
    const QString phone = normalizedPhone();
    if (phone.isNull()) {
        model_.setErrorMessage(QString::fromUtf8(account_form::kInvalidPhoneMessage));
        co_return;
    }
    const QString problem = signupProfileValidationMessage();
    if (!problem.isNull()) {
        model_.setErrorMessage(problem);
        co_return;
    }
    model_.setIsSendingCode(true);
    std::exception_ptr failure;
    try {
        auto client = services_.apiClient;
        auto work = runOnWorker([client, number = phone.toStdString()] { client->sendPhoneCode(number); });
        co_await work;
    } catch (...) {
        failure = std::current_exception();
    }
    noteServerOutcome(failure);
    if (failure) {
        model_.setAuthStatusMessage(QString());
        model_.setAuthNoticeTone({});
        model_.setErrorMessage(messageOf(failure));
        model_.setIsSendingCode(false);
        co_return;
    }
    resendAllowedAt_ = QDeadlineTimer(resendInterval_);
    if (resendSecondsRemaining() > 0) resendTick_.start();
    model_.setLastSentPhoneNumber(phone);
    model_.setVerificationCode(QString(""));
    model_.setAuthStage(AppModel::AuthStage::verify);
    model_.setAuthStatusMessage(QStringLiteral("Code sent to ") + account_form::formatPhoneNumber(phone) +
                                QLatin1Char('.'));
    model_.setAuthNoticeTone(QVariant::fromValue(AppModel::AuthNoticeTone::success));
    model_.setErrorMessage(QString());
    model_.setIsSendingCode(false);
}

void AccountFacet::handleVerificationFailure(const std::exception_ptr& failure) {
    const QString message = messageOf(failure);
    bool unreadable = false;
    try {
        std::rethrow_exception(failure);
    } catch (const account::APIClientError& error) {
        unreadable = error.kind() == account::APIClientError::Kind::responseDecodingFailed;
    } catch (...) {
    }
    if (unreadable || account_form::isRecoverableVerificationCodeFailure(message)) {
        model_.setVerificationCode(QString(""));
        model_.setAuthStage(AppModel::AuthStage::verify);
        model_.setAuthStatusMessage(QString::fromStdString(platform::linuxWording(
            unreadable ? account_form::kUnreadableSignInMessage : account_form::kExpiredCodeMessage)));
        model_.setAuthNoticeTone(QVariant::fromValue(AppModel::AuthNoticeTone::warning));
        model_.setErrorMessage(QString());
        return;
    }
    model_.setErrorMessage(message);
}

void AccountFacet::abandonInferenceConnection() {
    auto transport = services_.localGemmaService->runtimeDriver();
    workerPool()->start([transport] { transport->abandonConnection(); });
}

QCoro::Task<> AccountFacet::verifyCodeAsync() {
    QString phone = model_.lastSentPhoneNumber();
    if (phone.isNull()) phone = normalizedPhone();
    if (phone.isNull()) {
        model_.setErrorMessage(QString::fromUtf8(account_form::kNoCodeSentMessage));
        model_.setAuthStage(AppModel::AuthStage::phone);
        co_return;
    }
    const QString code = account_form::normalizedVerificationCode(model_.verificationCode());
    if (code.size() < 6) {
        model_.setErrorMessage(QString::fromUtf8(account_form::kShortCodeMessage));
        co_return;
    }
    // The verify request declares both policies accepted, so it waits for the user's own tick.
    if (!policiesAccepted_) {
        model_.setErrorMessage(QString::fromUtf8(kPoliciesNotAcceptedMessage));
        co_return;
    }
    model_.setIsVerifyingCode(true);
    auto client = services_.apiClient;
    std::optional<records::VelmoraUser> user;
    std::exception_ptr failure;
    try {
        auto work = runOnWorker(
            [client, p = phone.toStdString(), c = code.toStdString()] { return client->verifyPhoneCode(p, c); });
        user = co_await work;
    } catch (...) {
        failure = std::current_exception();
    }
    noteServerOutcome(failure);
    if (failure) {
        handleVerificationFailure(failure);
        model_.setIsVerifyingCode(false);
        co_return;
    }

    if (model_.phase() == AppModel::Phase::localOnly && workspace_.guestWorkspaceOwnerKey) {
        try {
            services_.guestWorkspaceStore->claim(*workspace_.guestWorkspaceOwnerKey, user->id);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // The guest's data must not be left behind a session that cannot see it.
            auto tokens = services_.tokenStore;
            try {
                auto work = runOnWorker([client, tokens] {
                    try {
                        client->signOut();
                    } catch (const std::exception&) {
                    }
                    tokens->clearTokens();
                });
                co_await work;
            } catch (const std::exception&) {
            }
            handleVerificationFailure(failure);
            model_.setIsVerifyingCode(false);
            co_return;
        }
    }
    model_.setPhase(AppModel::Phase::signedIn);

    QString profileWarning;
    if (model_.authMode() == AppModel::AuthMode::createAccount) {
        if (const auto profile = makeLocalSignupProfile()) {
            try {
                auto work = runOnWorker([client, p = *profile] { client->updateProfile(p); });
                co_await work;
            } catch (const std::exception& error) {
                profileWarning = QString::fromUtf8(account_form::kProfileNotSavedWarning) + error.what();
            }
        }
    }
    QString loadWarning;
    try {
        co_await workspace_.loadSignedInState(*user);
    } catch (const std::exception& error) {
        loadWarning = QString::fromUtf8(account_form::kContextNotSyncedWarning) + error.what();
    }
    if (!loadWarning.isNull()) co_await workspace_.loadSignedInFallbackState(*user);

    model_.setPhase(AppModel::Phase::signedIn);
    workspace_.guestWorkspaceOwnerKey.reset();
    if (workspace_.hooks().persistActiveLocalSessionSelection) workspace_.hooks().persistActiveLocalSessionSelection();
    abandonInferenceConnection();
    model_.setShowsVelmoraConnection(false);
    model_.setAuthStatusMessage(QString());
    model_.setAuthNoticeTone({});
    model_.setErrorMessage(QString());
    const auto& hooks = workspace_.hooks();
    const QString readiness =
        hooks.assistantWarnings ? hooks.assistantWarnings(workspace_.soloThreadId.has_value()) : QString();
    model_.setAssistantWarning(mergeWarnings(mergeWarnings(profileWarning, loadWarning), readiness));
    model_.setIsVerifyingCode(false);
}

QCoro::Task<> AccountFacet::signOutAsync() {
    const auto& m = model_;
    if (m.isSendingMessage() || m.isBenchmarkingLocalModel() || m.isGeneratingLocalImage() ||
        m.isSyncingLocalDataVault() || m.isImportingLocalChatGPTData() || m.isImportingLocalDiscordData() ||
        m.isImportingLocalPhotos()) {
        model_.setErrorMessage(QString::fromUtf8(account_form::kBusySignOutMessage));
        co_return;
    }
    auto& hooks = workspace_.hooks();
    if (hooks.saveActiveLocalSessionIfNeeded) hooks.saveActiveLocalSessionIfNeeded();
    model_.setIsConsolidatingPersonalWorldModel(false);
    Q_EMIT workspace_.signingOut();
    abandonInferenceConnection();
    auto client = services_.apiClient;
    auto tokens = services_.tokenStore;
    // The server's sign-out goes first, while the tokens are still stored.
    auto work = runOnWorker([client, tokens] {
        try {
            client->signOut();
        } catch (const std::exception&) {
        }
        try {
            tokens->clearTokens();
        } catch (const std::exception&) {
        }
    });
    co_await work;
    workspace_.clearSignedInState();
    resetAuthFlow();
    co_await workspace_.loadLocalOnlyWorkspace(workspace_.privateWorkspaceLoadAllowed());
}

}  // namespace velmora::app
