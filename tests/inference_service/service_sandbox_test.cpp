#include "inference_service/service_sandbox.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "lm/vision_image.h"

namespace velmora::inference_service {
namespace {

// Runs check in a child process inside the sandbox and returns the child's exit status.
int inSandbox(int (*check)()) {
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            installServiceSandbox(std::filesystem::temp_directory_path());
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
    // Of local sockets only the channel's kind, whatever flags come with it.
    EXPECT_EQ(inSandbox([] {
                  const int local = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                  int pair[2];
                  const bool pairWorks = ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0;
                  return local >= 0 && pairWorks ? 1 : 0;
              }),
              1)
        << "AF_UNIX SOCK_SEQPACKET";
    EXPECT_EQ(inSandbox([] { return refused(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC); }), 1) << "AF_UNIX SOCK_DGRAM";
    EXPECT_EQ(inSandbox([] { return refused(AF_UNIX, SOCK_STREAM); }), 1) << "AF_UNIX SOCK_STREAM";
    EXPECT_EQ(inSandbox([] {
                  int pair[2];
                  return ::socketpair(AF_UNIX, SOCK_DGRAM, 0, pair) != 0 && errno == EACCES ? 1 : 0;
              }),
              1)
        << "AF_UNIX SOCK_DGRAM pair";
}

// Starting a program, tracing or reading another process and connecting any socket, even a
// local one to a listener that exists, are refused; accepting still works.
TEST(ServiceSandbox, NoProgramNoTracingAndNoOutgoingConnection) {
    char folder[] = "/tmp/velmora-sandbox-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    static std::string socketPath;
    socketPath = std::string(folder) + "/listener";
    const int listener = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    static pid_t parent;
    parent = ::getpid();
    const struct {
        const char* name;
        int (*check)();
    } cases[] = {
        {"execve", [] {
             char* const args[] = {const_cast<char*>("/bin/true"), nullptr};
             return ::execv("/bin/true", args) != 0 && errno == EACCES ? 1 : 0;
         }},
        {"ptrace", [] { return ::ptrace(PTRACE_ATTACH, parent, nullptr, nullptr) != 0 && errno == EACCES ? 1 : 0; }},
        {"process_vm_readv", [] {
             char mine[8], theirs[8];
             iovec local{mine, sizeof mine}, remote{theirs, sizeof theirs};
             return ::process_vm_readv(parent, &local, 1, &remote, 1, 0) < 0 && errno == EACCES ? 1 : 0;
         }},
        {"connect to a local socket", [] {
             const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
             sockaddr_un to{};
             to.sun_family = AF_UNIX;
             std::snprintf(to.sun_path, sizeof to.sun_path, "%s", socketPath.c_str());
             return fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno == EACCES ? 1 : 0;
         }},
    };
    for (const auto& c : cases) EXPECT_EQ(inSandbox(c.check), 1) << c.name;
    // Signals reach only the service itself: abort() and the sanitizers' reports still raise theirs.
    EXPECT_EQ(inSandbox([] {
                  const bool toOthers = ::kill(parent, 0) == 0 || errno != EACCES;
                  return !toOthers && ::kill(::getpid(), 0) == 0 && ::pthread_kill(::pthread_self(), 0) == 0 ? 1 : 0;
              }),
              1)
        << "signals";
    // A connection made from outside is still accepted inside.
    const int client = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    static int listening;
    listening = listener;
    EXPECT_EQ(inSandbox([] { return ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC) >= 0 ? 1 : 0; }), 1) << "accept";
    ::close(client);
    ::close(listener);
    ::unlink(socketPath.c_str());
    ::rmdir(folder);
}

// The picture decoders start their codecs and threads (HEIC's included) inside the sandbox, on bytes
// read before it as a handed-over photo is.
TEST(ServiceSandbox, PicturesAreDecodedInside) {
    static std::string photo;
    std::ifstream in(std::string(VELMORA_TEST_FIXTURES) + "/pictures/turned.heic", std::ios::binary);
    photo.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_FALSE(photo.empty());
    EXPECT_EQ(inSandbox([] {
                  try {
                      const auto picture = lm::vision::decodeImage(photo);
                      return picture.width == 200 && picture.height == 400 ? 1 : 0;
                  } catch (...) {
                      return 2;
                  }
              }),
              1);
}

}  // namespace
}  // namespace velmora::inference_service
