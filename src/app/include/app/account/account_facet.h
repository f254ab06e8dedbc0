#pragma once
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <exception>
#include <optional>

#include "app/app_model.h"
#include "records/account_payloads.h"

namespace velmora::app {

class AppServices;
class WorkspaceFacet;

// Sign-in by phone code, account creation and sign-out: the logic behind the sign-in form.
// The form binds to AppModel's published fields and reads the derived values here.
class AccountFacet final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canSendCode READ canSendCode NOTIFY formChanged)
    Q_PROPERTY(bool canVerifyCode READ canVerifyCode NOTIFY formChanged)
    Q_PROPERTY(QString signupProfileValidationMessage READ signupProfileValidationMessage NOTIFY formChanged)
    // Set only by the user's own tick in the form; the policies are never accepted for them.
    Q_PROPERTY(bool policiesAccepted READ policiesAccepted WRITE setPoliciesAccepted NOTIFY formChanged)
    // Whole seconds until "Resend code" may ask for another code; 0 when it may.
    Q_PROPERTY(int resendSecondsRemaining READ resendSecondsRemaining NOTIFY resendCountdownChanged)
    Q_PROPERTY(bool canResendCode READ canResendCode NOTIFY resendCountdownChanged)
    // The notice row's tone is a warning (not success, nor none).
    Q_PROPERTY(bool noticeIsWarning READ noticeIsWarning NOTIFY formChanged)
    // What the form's header chip names: the account server's host.
    Q_PROPERTY(QString accountServerLabel READ accountServerLabel CONSTANT)
    // False once a request found no way to the server (no connection, no such host, a refused
    // certificate, a time-out), until the server answers again.
    Q_PROPERTY(bool accountServerReachable READ accountServerReachable NOTIFY accountServerReachableChanged)
    // The form's mode and step as plain truths the views bind to.
    Q_PROPERTY(bool createAccountMode READ createAccountMode NOTIFY formChanged)
    Q_PROPERTY(bool verifyStage READ verifyStage NOTIFY formChanged)

public:
    AccountFacet(AppModel& model, AppServices& services, WorkspaceFacet& workspace);

    bool canSendCode() const;
    bool canVerifyCode() const;
    // Null when the profile is fine or not asked for.
    QString signupProfileValidationMessage() const;
    bool policiesAccepted() const { return policiesAccepted_; }
    void setPoliciesAccepted(bool accepted);
    bool noticeIsWarning() const;
    int resendSecondsRemaining() const;
    bool canResendCode() const;
    QString accountServerLabel() const;
    bool accountServerReachable() const { return serverReachable_; }
    bool createAccountMode() const { return model_.authMode() == AppModel::AuthMode::createAccount; }
    bool verifyStage() const { return model_.authStage() == AppModel::AuthStage::verify; }
    // How long a sent code stands before another may be asked for.
    void setResendInterval(std::chrono::milliseconds interval) { resendInterval_ = interval; }

    Q_INVOKABLE void sendCode();
    // Asks for a fresh code to the same number, once the interval since the last one passed.
    Q_INVOKABLE void resendCode();
    Q_INVOKABLE void verifyCode();
    // The mode picker's press: create an account, or sign in to one.
    Q_INVOKABLE void chooseMode(bool createAccount);
    Q_INVOKABLE void normalizeSignupBirthdayFields();
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void resetAuthFlow();

    // The coroutines behind the actions, for callers that wait for the outcome.
    QCoro::Task<> sendCodeAsync();
    QCoro::Task<> verifyCodeAsync();
    QCoro::Task<> signOutAsync();

    static constexpr const char* kPoliciesNotAcceptedMessage =
        "Accept the privacy policy and the AI data policy to sign in.";

Q_SIGNALS:
    void formChanged();
    void resendCountdownChanged();
    void accountServerReachableChanged();

private:
    // What a request's outcome (its failure, or none) tells of the way to the server.
    void noteServerOutcome(const std::exception_ptr& failure);
    QString normalizedPhone() const;
    std::optional<records::LocalVelmoraSignupProfile> makeLocalSignupProfile() const;
    void handleVerificationFailure(const std::exception_ptr& failure);
    void abandonInferenceConnection();

    AppModel& model_;
    AppServices& services_;
    WorkspaceFacet& workspace_;
    bool policiesAccepted_ = false;
    bool serverReachable_ = true;
    std::chrono::milliseconds resendInterval_ = std::chrono::seconds(30);
    QDeadlineTimer resendAllowedAt_{0};
    QTimer resendTick_;
};

}  // namespace velmora::app
