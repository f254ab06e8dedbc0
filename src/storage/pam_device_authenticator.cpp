#include "storage/pam_device_authenticator.h"

#include <pwd.h>
#include <security/pam_appl.h>
#include <string.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace velmora::storage {

namespace {

std::optional<std::string> currentUserName() {
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
    return std::string(found->pw_name);
}

struct Conversation {
    const std::string* user;
    const std::string* password;
};

// Answers PAM's prompts: the password for hidden input, the user name for visible input.
int converse(int count, const pam_message** messages, pam_response** responses, void* data) {
    if (count <= 0 || count > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
    const auto* conversation = static_cast<const Conversation*>(data);
    auto* replies = static_cast<pam_response*>(std::calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
    if (!replies) return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        const char* answer = nullptr;
        switch (messages[i]->msg_style) {
            case PAM_PROMPT_ECHO_OFF: answer = conversation->password->c_str(); break;
            case PAM_PROMPT_ECHO_ON: answer = conversation->user->c_str(); break;
            default: break;
        }
        if (answer && !(replies[i].resp = ::strdup(answer))) {
            for (int j = 0; j < i; ++j) {
                if (replies[j].resp) {
                    ::explicit_bzero(replies[j].resp, std::strlen(replies[j].resp));
                    std::free(replies[j].resp);
                }
            }
            std::free(replies);
            return PAM_BUF_ERR;
        }
    }
    *responses = replies;
    return PAM_SUCCESS;
}

}  // namespace

PamDeviceAuthenticator::PamDeviceAuthenticator(PasswordPrompt passwordPrompt, std::string pamService)
    : passwordPrompt_(std::move(passwordPrompt)), pamService_(std::move(pamService)) {}

bool PamDeviceAuthenticator::canAuthenticate() {
    if (!passwordPrompt_ || !currentUserName()) return false;
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path("/etc/pam.d") / pamService_, error) ||
           std::filesystem::exists(std::filesystem::path("/usr/lib/pam.d") / pamService_, error);
}

bool PamDeviceAuthenticator::authenticate(std::string_view reason) {
    const auto user = currentUserName();
    if (!user || !passwordPrompt_) {
        throw LocalDeviceAuthenticationError("Device-owner authentication is not available on this computer.");
    }
    std::optional<std::string> password = passwordPrompt_(reason);
    if (!password) throw LocalDeviceAuthenticationCancelled();

    Conversation conversation{&*user, &*password};
    const pam_conv conv{converse, &conversation};
    pam_handle_t* handle = nullptr;
    int status = ::pam_start(pamService_.c_str(), user->c_str(), &conv, &handle);
    if (status == PAM_SUCCESS) status = ::pam_authenticate(handle, PAM_DISALLOW_NULL_AUTHTOK);
    std::string message = handle ? ::pam_strerror(handle, status) : "Authentication could not start.";
    if (handle) ::pam_end(handle, status);
    ::explicit_bzero(password->data(), password->size());

    if (status == PAM_SUCCESS) return true;
    // A wrong password is the owner's answer "no", not a failure of the authenticator.
    if (status == PAM_AUTH_ERR || status == PAM_USER_UNKNOWN) return false;
    throw LocalDeviceAuthenticationError(message);
}

}  // namespace velmora::storage
