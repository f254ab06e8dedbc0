#pragma once
#include <QCoroTask>
#include <QObject>
#include <QString>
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

public:
    AccountFacet(AppModel& model, AppServices& services, WorkspaceFacet& workspace);

    bool canSendCode() const;
    bool canVerifyCode() const;
    // Null when the profile is fine or not asked for.
    QString signupProfileValidationMessage() const;
    bool policiesAccepted() const { return policiesAccepted_; }
    void setPoliciesAccepted(bool accepted);

    Q_INVOKABLE void sendCode();
    Q_INVOKABLE void verifyCode();
    Q_INVOKABLE void setAuthMode(velmora::app::AppModel::AuthMode mode);
    Q_INVOKABLE void normalizeSignupBirthdayFields();
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void resetAuthFlow();

    // The coroutines behind the actions, for callers that wait for the outcome.
    QCoro::Task<> sendCodeAsync();
    QCoro::Task<> verifyCodeAsync();
    QCoro::Task<> signOutAsync();

    static constexpr const char* kPoliciesNotAcceptedMessage =
        "Accept the privacy policy and the AI data policy to sign in.";

signals:
    void formChanged();

private:
    QString normalizedPhone() const;
    std::optional<records::LocalVelmoraSignupProfile> makeLocalSignupProfile() const;
    void handleVerificationFailure(const std::exception_ptr& failure);
    void abandonInferenceConnection();

    AppModel& model_;
    AppServices& services_;
    WorkspaceFacet& workspace_;
    bool policiesAccepted_ = false;
};

}  // namespace velmora::app
