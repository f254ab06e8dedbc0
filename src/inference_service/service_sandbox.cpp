#include "inference_service/service_sandbox.h"

#include <seccomp.h>
#include <sys/socket.h>

#include <cerrno>
#include <memory>
#include <system_error>

namespace velmora::inference_service {

void installServiceSandbox() {
    std::unique_ptr<void, decltype(&seccomp_release)> filter(seccomp_init(SCMP_ACT_ALLOW), &seccomp_release);
    if (!filter) throw std::system_error(ENOMEM, std::generic_category(), "seccomp_init");
    const auto refuse = [&](int syscall, unsigned count, scmp_arg_cmp* comparison) {
        const int result = comparison == nullptr
                               ? seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(EACCES), syscall, 0)
                               : seccomp_rule_add_array(filter.get(), SCMP_ACT_ERRNO(EACCES), syscall, count, comparison);
        if (result != 0) throw std::system_error(-result, std::generic_category(), "seccomp_rule_add");
    };
    scmp_arg_cmp notLocal[] = {{0, SCMP_CMP_NE, AF_UNIX, 0}};   // first argument: the address family
    refuse(SCMP_SYS(socket), 1, notLocal);
    refuse(SCMP_SYS(socketpair), 1, notLocal);
    refuse(SCMP_SYS(io_uring_setup), 0, nullptr);
    // The service only accepts: it starts no program, reaches into no other process and
    // connects to no socket (the session bus and the keyring behind it included).
    for (int call : {SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(ptrace), SCMP_SYS(process_vm_readv),
                     SCMP_SYS(process_vm_writev), SCMP_SYS(connect)}) {
        refuse(call, 0, nullptr);
    }
    // Loading also sets no-new-privileges, so nothing started later can shed the filter.
    if (const int result = seccomp_load(filter.get()); result != 0) {
        throw std::system_error(-result, std::generic_category(), "seccomp_load");
    }
}

}  // namespace velmora::inference_service
