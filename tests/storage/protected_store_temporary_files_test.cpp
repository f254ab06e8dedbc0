#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/atomic_file.h"
#include "store_fixture.h"

namespace velmora::storage {
namespace {
namespace fs = std::filesystem;
using test::StoreFixture;

std::vector<std::string> temporaryFiles(const fs::path& target) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(target.parent_path())) {
        std::string name = entry.path().filename().string();
        if (name.find(".tmp-") != std::string::npos) names.push_back(name);
    }
    return names;
}

// Hands out keys, and on a chosen call reports it through a pipe and never returns: the
// store asks for the key a second time to check the sealed temporary file it just wrote,
// so a writer stopped there is a writer in the middle of a save.
class StallingKeyProvider final : public ProtectedLocalKeyProviding {
public:
    StallingKeyProvider(std::shared_ptr<ProtectedLocalKeyProviding> keys, int stallOnCall, int reportFd)
        : keys_(std::move(keys)), stallOnCall_(stallOnCall), reportFd_(reportFd) {}
    std::string keyData(std::string_view ownerKey) override {
        if (++calls_ == stallOnCall_) {
            (void)!::write(reportFd_, "s", 1);
            for (;;) ::pause();
        }
        return keys_->keyData(ownerKey);
    }

private:
    std::shared_ptr<ProtectedLocalKeyProviding> keys_;
    int calls_ = 0;
    int stallOnCall_;
    int reportFd_;
};

TEST(ProtectedStoreTemporaryFiles, AKillMidSaveLeavesNothingBehindAfterReopen) {
    StoreFixture f;
    f.store.write("record zero", "owner", "crash", f.encrypted);  // the owner's key exists before the fork
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Calls 1 and 2 seal and check "record one"; call 4 checks the sealed "record two".
        ProtectedLocalDataStore store(std::make_shared<StallingKeyProvider>(f.provider, 4, report[1]));
        try {
            store.write("record one", "owner", "crash", f.encrypted);
            store.write("record two", "owner", "crash", f.encrypted);
        } catch (...) {
        }
        ::_exit(3);
    }
    ::close(report[1]);
    char byte = 0;
    ASSERT_EQ(::read(report[0], &byte, 1), 1) << "the writer ended before the save was under way";
    ::close(report[0]);
    ASSERT_EQ(temporaryFiles(f.encrypted).size(), 1u);  // the sealed copy of "record two", held
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(temporaryFiles(f.encrypted).size(), 1u);  // a killed writer cannot clean up

    EXPECT_EQ(f.store.read(f.encrypted, f.legacy, "owner", "crash"), "record one");
    EXPECT_TRUE(temporaryFiles(f.encrypted).empty());
}

TEST(ProtectedStoreTemporaryFiles, OpeningKeepsAHeldFileAndDeletingRemovesThemAll) {
    StoreFixture f;
    f.store.write("kept", "owner", "purpose", f.encrypted);
    const fs::path abandoned = f.encrypted.parent_path() / ("." + f.encrypted.filename().string() + ".tmp-Ab12Cd");
    std::ofstream(abandoned) << "sealed older data";
    const fs::path unrelated = f.encrypted.parent_path() / ".other.tolvaprotected.tmp-Ab12Cd";
    std::ofstream(unrelated) << "another store's";
    auto writer = std::make_unique<platform::AtomicFileWriter>(f.encrypted);
    writer->write("being written");

    EXPECT_EQ(f.store.read(f.encrypted, f.legacy, "owner", "purpose"), "kept");
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_TRUE(fs::exists(writer->temporaryPath())) << "a live writer's file was taken away";
    EXPECT_TRUE(fs::exists(unrelated));

    std::ofstream(abandoned) << "sealed older data";
    f.store.deleteFiles(f.encrypted, f.legacy);
    EXPECT_TRUE(temporaryFiles(f.encrypted) == std::vector<std::string>{unrelated.filename().string()});
    // The writer that was still busy cannot bring the deleted data back.
    EXPECT_THROW(writer->commit(), fs::filesystem_error);
    writer.reset();
    EXPECT_FALSE(fs::exists(f.encrypted));
}

}  // namespace
}  // namespace velmora::storage
