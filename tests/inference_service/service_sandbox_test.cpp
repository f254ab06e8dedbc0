#include "inference_service/service_sandbox.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace velmora::inference_service {
namespace {

// Runs check in a child process inside the sandbox and returns the child's exit status.
int inSandbox(int (*check)()) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            installServiceSandbox();
        } catch (...) {
            ::_exit(100);
        }
        ::_exit(check());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int refused(int domain, int type) {
    const int fd = ::socket(domain, type, 0);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    return errno == EACCES ? 1 : 0;
}

TEST(ServiceSandbox, NoNetworkSocketCanBeMadeButLocalOnesStillWork) {
    // Outside the sandbox the same calls succeed, so the refusals below are the filter's.
    const int tcp = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(tcp, 0);
    ::close(tcp);
    EXPECT_EQ(inSandbox([] { return refused(AF_INET, SOCK_STREAM); }), 1) << "TCP";
    EXPECT_EQ(inSandbox([] { return refused(AF_INET, SOCK_DGRAM); }), 1) << "UDP";
    EXPECT_EQ(inSandbox([] { return refused(AF_INET6, SOCK_STREAM); }), 1) << "TCP over IPv6";
    EXPECT_EQ(inSandbox([] { return refused(AF_INET6, SOCK_DGRAM); }), 1) << "UDP over IPv6";
    EXPECT_EQ(inSandbox([] { return refused(AF_NETLINK, SOCK_RAW); }), 1) << "netlink";
    EXPECT_EQ(inSandbox([] { return refused(AF_PACKET, SOCK_RAW); }), 1) << "packet";
    EXPECT_EQ(inSandbox([] {
                  int pair[2];
                  return ::socketpair(AF_INET, SOCK_STREAM, 0, pair) != 0 && errno == EACCES ? 1 : 0;
              }),
              1)
        << "socketpair of another family";
    EXPECT_EQ(inSandbox([] {
                  const int local = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
                  int pair[2];
                  const bool pairWorks = ::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) == 0;
                  return local >= 0 && pairWorks ? 1 : 0;
              }),
              1)
        << "AF_UNIX";
}

}  // namespace
}  // namespace velmora::inference_service
