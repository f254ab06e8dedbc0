// Writes and reads a 10 MB document through the protected store and prints MB/s each way.
// Goal: at least 300 MB/s each way on one core. Keys come from an in-memory keychain, so
// the figures are the store's own cost (encryption, encoding, atomic write, read-back).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "platform/crypto.h"
#include "platform/atomic_file.h"
#include "platform/in_memory_keychain.h"
#include "platform/process_memory.h"
#include "storage/protected_local_data_store.h"

using namespace velmora;
namespace fs = std::filesystem;

int main(int argc, char** argv) {
    platform::configureProcessMemory();
    const std::size_t megabytes = argc > 1 ? std::stoul(argv[1]) : 10;
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 5;
    const fs::path dir = fs::current_path() / ("protected-store-bench-" + std::to_string(::getpid()));
    const std::string document = platform::crypto::randomBytes(megabytes * 1024 * 1024);

    auto keychain = std::make_shared<platform::InMemoryKeychain>();
    storage::ProtectedLocalDataStore store(std::make_shared<storage::KeychainProtectedLocalKeyProvider>(keychain));
    const fs::path file = dir / "bench.tolvaprotected";
    store.write(document, "bench-owner", "bench", file);  // warm-up, creates the key

    using Clock = std::chrono::steady_clock;
    double writeSeconds = 0, readSeconds = 0;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        store.write(document, "bench-owner", "bench", file);
        auto t1 = Clock::now();
        auto back = store.read(file, dir / "bench.json", "bench-owner", "bench");
        auto t2 = Clock::now();
        if (!back || back->size() != document.size()) {
            std::fprintf(stderr, "read-back mismatch\n");
            return 1;
        }
        writeSeconds += std::chrono::duration<double>(t1 - t0).count();
        readSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // How much of a write is the disk: the same envelope written and flushed alone.
    double diskSeconds = 0;
    const std::string envelope = platform::readFile(file);
    for (int i = 0; i < rounds; ++i) {
        auto t0 = Clock::now();
        platform::writeFileAtomically(dir / "disk-only", envelope);
        diskSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    fs::remove_all(dir);
    const double total = static_cast<double>(megabytes) * rounds;
    std::printf("protected store, %zu MB document, %d rounds, one thread\n", megabytes, rounds);
    std::printf("write (seal, atomic write with fsync, read-back verify): %.0f MB/s\n", total / writeSeconds);
    std::printf("read  (read, decode, open):                             %.0f MB/s\n", total / readSeconds);
    std::printf("  of a write, the atomic file write and flush alone:    %.0f MB/s\n", total / diskSeconds);
    std::printf("write without the disk's share (store's own work):      %.0f MB/s\n",
                total / (writeSeconds - diskSeconds));
    return 0;
}
