// Stands in for PAM when the program-level tests start the real program (through LD_PRELOAD): the
// computer's login password is the one FAKE_PAM_PASSWORD holds, asked for through the program's
// own PAM conversation as the login service would.
#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>

struct pam_handle {
    pam_conv conversation;
};

extern "C" {

int pam_start(const char*, const char*, const pam_conv* conversation, pam_handle_t** handle) {
    *handle = static_cast<pam_handle_t*>(std::calloc(1, sizeof(pam_handle)));
    if (!*handle) return PAM_BUF_ERR;
    (*handle)->conversation = *conversation;
    return PAM_SUCCESS;
}

int pam_authenticate(pam_handle_t* handle, int) {
    const pam_message question{PAM_PROMPT_ECHO_OFF, "Password: "};
    const pam_message* questions[] = {&question};
    pam_response* answers = nullptr;
    const int asked = handle->conversation.conv(1, questions, &answers, handle->conversation.appdata_ptr);
    if (asked != PAM_SUCCESS || !answers) return PAM_CONV_ERR;
    const char* expected = std::getenv("FAKE_PAM_PASSWORD");
    const bool right = expected && answers[0].resp && std::strcmp(answers[0].resp, expected) == 0;
    std::free(answers[0].resp);
    std::free(answers);
    return right ? PAM_SUCCESS : PAM_AUTH_ERR;
}

int pam_end(pam_handle_t* handle, int) {
    std::free(handle);
    return PAM_SUCCESS;
}

const char* pam_strerror(pam_handle_t*, int status) {
    return status == PAM_SUCCESS ? "Success" : "Authentication failure";
}

}  // extern "C"
