// The sandbox as it holds inside the running service: the scripted service program runs each probe
// as a request, after start-up, with the sandbox in place. Every request kind still working inside it
// is shown by the end-to-end tests, which run against the same program.
#include <gtest/gtest.h>
#include <linux/landlock.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstddef>
#include <cstdio>
#include <fstream>

#include "inference/channel/private_inference_channel.h"
#include "inference/channel/private_inference_ipc_records.h"
#include "inference/channel/service_endpoint.h"
#include "inference/private_inference_service_launcher.h"
#include "platform/atomic_file.h"
#include "support/service_fixture.h"
#include "test_support/temp_folder.h"

namespace velmora::inference_service {
namespace {
namespace fs = std::filesystem;
using inference::PrivateInferenceServiceLauncher;
using inference::UniqueFd;
using test::Client;
using test::sampleRequest;

bool kernelHasLandlock() {
    return ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION) >= 1;
}

class SandboxedService : public ::testing::Test {
protected:
    SandboxedService()
        : runtime("XDG_RUNTIME_DIR", (dir / "run").c_str()), cache("XDG_CACHE_HOME", (dir / "cache").c_str()),
          launcher(VELMORA_SCRIPTED_SERVICE) {
        platform::createPrivateDirectories(dir / "run");
        fs::create_directories(dir / "home");
        std::ofstream(modelFile) << "GGUF-sandbox";
        std::ofstream(dir / "home" / "diary.txt") << "private";
    }

    // Runs a probe inside the service and returns what it found.
    std::string probe(Client& client, const std::string& what) {
        const UniqueFd model(::open(modelFile.c_str(), O_RDONLY | O_CLOEXEC));
        const auto answer = client.generate(inference::encodeRequest(sampleRequest("probe " + what)), model.get());
        if (!answer.data) return "no answer";
        return inference::decodeReply(*answer.data).text;
    }

    velmora::test::TempFolder dir;
    velmora::test::ScopedEnvironment runtime, cache;
    fs::path modelFile = dir / "home" / "model.gguf";
    PrivateInferenceServiceLauncher launcher;
};

TEST_F(SandboxedService, RefusesProgramsTracingConnectionsAndUserFiles) {
    // Something to connect to that exists: a local listener, as the session bus would be.
    const fs::path listenerPath = dir / "run" / "bus";
    const UniqueFd listener = inference::listenAt(listenerPath);
    const std::string self = std::to_string(::getpid());
    const struct {
        std::string probe;
        bool needsLandlock;
    } refused[] = {
        {"execve", false},
        {"ptrace " + self, false},
        {"process_vm_readv " + self, false},
        {"connect-unix " + listenerPath.string(), false},
        {"connect-inet 9", false},
        {"open " + (dir / "home" / "diary.txt").string(), true},
        {"open " + modelFile.string(), true},   // the model is read through the descriptor passed, not by its path
        {"write " + (dir / "home" / "dropped.txt").string(), true},
        {"open /etc/passwd", true},
    };
    Client client(launcher.connect());
    // Datagram sockets of this user to send to, by path and by abstract name, and a process of
    // this user to signal.
    const fs::path datagramPath = dir / "run" / "datagrams";
    const UniqueFd datagrams(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::snprintf(at.sun_path, sizeof at.sun_path, "%s", datagramPath.c_str());
    ASSERT_EQ(::bind(datagrams.get(), reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
    const std::string abstractName = "velmora-test-" + self;
    const UniqueFd abstractDatagrams(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_un abstractAt{};
    abstractAt.sun_family = AF_UNIX;
    std::snprintf(abstractAt.sun_path + 1, sizeof abstractAt.sun_path - 1, "%s", abstractName.c_str());
    ASSERT_EQ(::bind(abstractDatagrams.get(), reinterpret_cast<const sockaddr*>(&abstractAt),
                     static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + abstractName.size())),
              0);
    for (const std::string& c : {std::string("socket-dgram"), "datagram-unix " + datagramPath.string(),
                                 "datagram-abstract " + abstractName, "sendto-unix " + listenerPath.string(),
                                 "kill " + self}) {
        EXPECT_EQ(probe(client, c), "refused") << c;
    }
    char received[4];
    EXPECT_LT(::recv(datagrams.get(), received, sizeof received, MSG_DONTWAIT), 0) << "a datagram arrived";
    EXPECT_LT(::recv(abstractDatagrams.get(), received, sizeof received, MSG_DONTWAIT), 0) << "a datagram arrived";
    for (const auto& c : refused) {
        if (c.needsLandlock && !kernelHasLandlock()) continue;
        EXPECT_EQ(probe(client, c.probe), "refused") << c.probe;
    }
    EXPECT_FALSE(fs::exists(dir / "home" / "dropped.txt"));
    // Its own work folder stays open to it.
    const fs::path workFolder = dir / "cache" / "app.velmora.VelmoraLocal.PrivateInferenceService" / "PrivateInference";
    EXPECT_EQ(probe(client, "write " + (workFolder / "scratch").string()), "allowed");
    // A work folder removed meanwhile is made again by the next request.
    fs::remove_all(workFolder);
    EXPECT_EQ(probe(client, "write " + (workFolder / "scratch").string()), "allowed");
    EXPECT_TRUE(client.runtimeStatus());
}

// The service's allocator asks for large pages, and the settings of the application's own stay.
TEST_F(SandboxedService, StartsWithLargePageAllocations) {
    const velmora::test::ScopedEnvironment tunables("GLIBC_TUNABLES", "glibc.malloc.arena_max=2");
    Client client(launcher.connect());
    EXPECT_EQ(probe(client, "environment GLIBC_TUNABLES"), "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1");
}

}  // namespace
}  // namespace velmora::inference_service
