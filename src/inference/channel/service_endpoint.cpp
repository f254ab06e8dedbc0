#include "inference/channel/service_endpoint.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "inference/channel/private_inference_channel.h"
#include "platform/xdg.h"

namespace velmora::inference {
namespace fs = std::filesystem;
namespace {

[[noreturn]] void throwErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

sockaddr_un addressOf(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof(address.sun_path)) {
        throw std::system_error(ENAMETOOLONG, std::generic_category(), "socket path " + text);
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

}  // namespace

fs::path serviceSocketFolder() { return platform::xdg::privateRuntimeFolder(); }

fs::path serviceSocketPath() { return serviceSocketFolder() / privateInferenceServiceName(); }

PeerCredentials peerCredentials(int socket) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) throwErrno("SO_PEERCRED");
    return {credentials.pid, credentials.uid};
}

UniqueFd listenAt(const fs::path& path) {
    const sockaddr_un address = addressOf(path);
    UniqueFd socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!socket) throwErrno("socket");
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) ::unlink(path.c_str());
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) throwErrno("bind");
    ::chmod(path.c_str(), 0600);
    if (::listen(socket.get(), 16) != 0) throwErrno("listen");
    return socket;
}

UniqueFd connectTo(const fs::path& path) {
    const sockaddr_un address = addressOf(path);
    UniqueFd socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    if (!socket) throwErrno("socket");
    for (;;) {
        if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return socket;
        if (errno != EINTR) return UniqueFd();
    }
}

}  // namespace velmora::inference
