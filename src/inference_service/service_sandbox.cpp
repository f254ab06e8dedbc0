#include "inference_service/service_sandbox.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace velmora::inference_service {
namespace {

[[noreturn]] void throwErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Rights of later kernel versions than the headers here may name; their values are fixed by the kernel.
constexpr __u64 kTruncate = __u64{1} << 14;
constexpr __u64 kIoctlDevice = __u64{1} << 15;

// The ruleset as kernels from Landlock ABI 6 read it; `scoped` keeps abstract sockets and signals
// of processes outside the sandbox out of reach (the headers here predate it).
struct RulesetAttributes {
    __u64 handledAccessFs = 0;
    __u64 handledAccessNet = 0;
    __u64 scoped = 0;
};
constexpr __u64 kScopeAbstractUnixSocket = 1;
constexpr __u64 kScopeSignal = 2;

// Every file right the running kernel knows of; rights it does not know stay unrestricted.
__u64 handledFileRights(int abi) {
    __u64 rights = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;   // execute .. make symlink
    if (abi >= 2) rights |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3) rights |= kTruncate;
    if (abi >= 5) rights |= kIoctlDevice;
    return rights;
}

// Files are reached only inside the service's own folder and through descriptors already held (a model or an
// image the application passed); every other path is refused with EACCES. Returns false where the
// kernel has no Landlock.
bool restrictFilesToOwnFolder(const std::filesystem::path& ownFolder) {
    const long abi = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) return false;
    RulesetAttributes attributes;
    attributes.handledAccessFs = handledFileRights(static_cast<int>(abi));
    if (abi >= 6) attributes.scoped = kScopeAbstractUnixSocket | kScopeSignal;
    const std::size_t size = abi >= 6 ? sizeof attributes : sizeof(landlock_ruleset_attr);
    Descriptor ruleset{static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attributes, size, 0))};
    if (ruleset.fd < 0) throwErrno("landlock_create_ruleset");
    // A folder that cannot be opened gets no rule: requests then fail on their own files.
    Descriptor folder{::open(ownFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd >= 0) {
        // Read and write, but nothing is run from it.
        landlock_path_beneath_attr beneath{attributes.handledAccessFs & ~__u64{LANDLOCK_ACCESS_FS_EXECUTE}, folder.fd};
        if (::syscall(SYS_landlock_add_rule, ruleset.fd, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) != 0) {
            throwErrno("landlock_add_rule");
        }
    }
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) throwErrno("no-new-privileges");
    if (::syscall(SYS_landlock_restrict_self, ruleset.fd, 0) != 0) throwErrno("landlock_restrict_self");
    return true;
}

void installSystemCallFilter() {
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
    // Of local sockets only the channel's kind: a datagram socket could send to any socket of
    // this user by path or abstract name. The type's low bits, without SOCK_CLOEXEC/NONBLOCK.
    for (const int type : {SOCK_STREAM, SOCK_DGRAM, SOCK_RAW, SOCK_RDM, SOCK_DCCP, SOCK_PACKET}) {
        scmp_arg_cmp ofType[] = {{1, SCMP_CMP_MASKED_EQ, 0xF, static_cast<scmp_datum_t>(type)}};
        refuse(SCMP_SYS(socket), 1, ofType);
        refuse(SCMP_SYS(socketpair), 1, ofType);
    }
    // No send names a destination (sendmsg's lies in memory a filter cannot read; the socket
    // types above leave it nothing to send to).
    scmp_arg_cmp addressed[] = {{4, SCMP_CMP_NE, 0, 0}};
    refuse(SCMP_SYS(sendto), 1, addressed);
    // Signals only to itself.
    const auto self = static_cast<scmp_datum_t>(::getpid());
    scmp_arg_cmp notSelf[] = {{0, SCMP_CMP_NE, self, 0}};
    for (int call : {SCMP_SYS(kill), SCMP_SYS(tgkill), SCMP_SYS(rt_sigqueueinfo), SCMP_SYS(rt_tgsigqueueinfo)})
        refuse(call, 1, notSelf);
    refuse(SCMP_SYS(tkill), 0, nullptr);
    refuse(SCMP_SYS(pidfd_send_signal), 0, nullptr);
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

}  // namespace

void installServiceSandbox(const std::filesystem::path& ownFolder) {
    if (!restrictFilesToOwnFolder(ownFolder)) {
        std::fprintf(stderr, "private-tolva-inference-service: this kernel has no Landlock, so files stay reachable "
                             "by path; the system call filter still holds\n");
    }
    installSystemCallFilter();
}

}  // namespace velmora::inference_service
