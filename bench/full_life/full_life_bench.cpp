// A full life's data: 30,000 pictures in nested folders, 20,000 vault documents and 500 saved
// sessions under two owner keys. For each action whose work grows with that data, the time the
// work takes as the main thread used to run it ("before", the old path timed directly) and what
// the main thread still runs of it now ("after"; the rest runs on a worker, whose time is printed
// beside it). The sessions are loaded as the application loads them, in a real controller: their
// "after" is the longest the main thread went without turning its event loop meanwhile.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../sample_vault.h"
#include "../timing.h"
#include "app/app_model.h"
#include "app/app_services.h"
#include "app/workspace/workspace_facet.h"
#include "platform/in_memory_keychain.h"
#include "relationships/photo_references.h"
#include "relationships/relationship_text.h"
#include "storage/local_conversation_store.h"
#include "storage/protected_local_key_provider.h"
#include "vault/local_data_vault_search.h"
#include "view_workspace.h"

using namespace velmora;
using bench::Clock;
using bench::millisecondsSince;
namespace fs = std::filesystem;

namespace {

void row(const char* action, double before, double after, double worker) {
    std::printf("%-46s before %8.1f ms | after %6.1f ms on the main thread, %8.1f ms on a worker\n", action, before,
                after, worker);
}

// 30,000 empty picture files, 300 to a folder, two levels deep: the walk reads names, not pixels.
std::vector<fs::path> makePictures(const fs::path& pictures) {
    std::vector<fs::path> files;
    for (int year = 0; year < 10; ++year) {
        for (int album = 0; album < 10; ++album) {
            const auto folder = pictures / ("20" + std::to_string(14 + year)) / ("album-" + std::to_string(album));
            fs::create_directories(folder);
            for (int i = 0; i < 300; ++i) {
                files.push_back(folder / ("IMG_" + std::to_string(i) + ".jpg"));
                std::ofstream{files.back()};
            }
        }
    }
    return files;
}

// The old lookup of an identifier: a walk of the whole folder.
std::optional<fs::path> walkedFile(const relationships::RelationshipPhotoReferenceService& service,
                                   const std::string& identifier) {
    for (const auto& [id, path] : service.library()) {
        if (id == identifier) return path;
    }
    return std::nullopt;
}

void photos(const fs::path& home) {
    const auto pictures = home / "Pictures";
    const auto began = Clock::now();
    const auto files = makePictures(pictures);
    std::printf("(%zu pictures made in %.0f ms)\n", files.size(), millisecondsSince(began));
    std::vector<fs::path> picked;
    for (std::size_t i = 0; i < 12; ++i) picked.push_back(files[i * 2477 % files.size()]);

    relationships::RelationshipPhotoReferenceService old(pictures, home / "VisionInput");
    auto start = Clock::now();
    for (const auto& file : picked) static_cast<void>(walkedFile(old, old.localIdentifier(file)));
    const double pickBefore = millisecondsSince(start);
    relationships::RelationshipPhotoReferenceService fresh(pictures, home / "VisionInput");
    start = Clock::now();
    std::vector<std::string> identifiers;
    for (const auto& file : picked) identifiers.push_back(fresh.identifyPickedFile(file).identifier);
    row("pick 12 photos", pickBefore, 0, millisecondsSince(start));

    // A person saved in an earlier run: 10 linked photos, 3 of them since deleted, looked up at
    // opening and again at each refresh.
    std::vector<std::string> linked;
    for (std::size_t i = 0; i < 10; ++i) linked.push_back(old.localIdentifier(files[i * 997 % files.size()]));
    for (std::size_t i = 0; i < 3; ++i) fs::remove(files[i * 997 % files.size()]);
    start = Clock::now();
    for (const auto& id : linked) static_cast<void>(walkedFile(old, id));
    const double openBefore = millisecondsSince(start);
    relationships::RelationshipPhotoReferenceService later(pictures, home / "VisionInput");
    start = Clock::now();
    for (const auto& id : linked) static_cast<void>(later.file(id));
    row("open a person with 10 linked photos (3 gone)", openBefore, 0, millisecondsSince(start));
    start = Clock::now();
    for (std::size_t i = 0; i < 3; ++i) static_cast<void>(walkedFile(old, linked[i]));
    const double refreshBefore = millisecondsSince(start);
    start = Clock::now();
    for (const auto& id : linked) static_cast<void>(later.file(id));
    row("refresh: the 3 missing photos tried again", refreshBefore, 0, millisecondsSince(start));
    std::printf("(walks of the folder now: %zu)\n", later.folderWalks());
}

storage::LocalConversationSession session(int i) {
    storage::LocalConversationSession s;
    s.id = "session-" + std::to_string(i);
    s.title = bench::sentence(unsigned(i), 5);
    s.modelID = "model";
    s.modelDisplayName = "Model";
    s.createdAt = s.updatedAt =
        std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()) -
        std::chrono::minutes(i);
    for (int m = 0; m < 12; ++m) {
        records::ChatBubble bubble;
        bubble.id = s.id + "-" + std::to_string(m);
        bubble.text = bench::sentence(unsigned(i * 31 + m), 40);
        s.messages.push_back(std::move(bubble));
    }
    return s;
}

// The longest the main thread went without turning its event loop while `start`'s work ran,
// the call's own part included.
double longestStall(const std::function<QCoro::Task<>()>& start) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    QCoro::waitFor(start());
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return double(longest) / 1e6;
}

// 250 sessions under the guest key and 250 under the account's, as restore, sign-in and unlock
// load them: "before" is the read (and the copy under the account's key, once a save each) the
// main thread used to run, timed on the store directly.
void sessions() {
    ui::test::ViewWorkspace home;
    auto& model = home.model();
    auto& workspace = *model.workspace();
    const auto& store = *model.services().localConversationStore;
    QCoro::waitFor(workspace.loadLocalOnlyWorkspace(true));
    const auto guest = *workspace.guestWorkspaceOwnerKey;
    records::VelmoraUser user;
    user.id = "bench-user";
    const auto account =
        records::VelmoraUser::localConversationOwnerKeys(user.id, user.email, user.phone, std::nullopt).front();
    std::vector<storage::LocalConversationSession> guestSessions, accountSessions;
    for (int i = 0; i < 500; ++i) (i % 2 ? guestSessions : accountSessions).push_back(session(i));
    store.saveAll(guestSessions, guest);
    store.saveAll(accountSessions, account);

    const auto readBefore = [&](const std::vector<std::string>& keys) {
        store.forgetDecoded();
        const auto start = Clock::now();
        for (const auto& key : keys) static_cast<void>(store.loadSessions(key));
        return millisecondsSince(start);
    };
    const double guestRead = readBefore({guest});
    store.forgetDecoded();
    const double restoreStall = longestStall([&] { return workspace.loadLocalOnlyWorkspace(true); });
    row("restore: 250 sessions of the guest workspace", guestRead, restoreStall, guestRead);

    // Signing in claims the guest key: its 250 sessions are copied under the account's key.
    model.services().guestWorkspaceStore->claim(guest, user.id);
    model.setPhase(app::AppModel::Phase::signedIn);
    const double bothRead = readBefore({account, guest});
    double oneByOne = 0;
    {
        const fs::path copyHome = home.folder / "one-by-one";
        auto keys = std::make_shared<storage::KeychainProtectedLocalKeyProvider>(
            std::make_shared<platform::InMemoryKeychain>());
        storage::LocalConversationStore copy(keys, copyHome);
        copy.saveAll(accountSessions, account);
        copy.forgetDecoded();
        static_cast<void>(copy.loadSessions(account));
        const auto start = Clock::now();
        for (const auto& s : guestSessions) copy.save(s, account);
        oneByOne = millisecondsSince(start);
    }
    store.forgetDecoded();
    const double signInStall = longestStall([&] { return workspace.loadSignedInFallbackState(user); });
    row("sign in with a guest workspace (250 to copy)", bothRead + oneByOne, signInStall, bothRead);

    // Unlock without the network reopens the account's local data, read afresh.
    workspace.lockPrivateWorkspace();
    workspace.sessionWriter().waitForDone();
    const double unlockRead = readBefore({account, guest});
    store.forgetDecoded();
    const double unlockStall = longestStall([&] { return workspace.reloadPrivateWorkspaceAfterUnlock(); });
    row("unlock: 500 sessions, two owner keys", unlockRead, unlockStall, unlockRead);
    std::printf("(sessions shown after the unlock: %lld)\n", static_cast<long long>(model.localSessions().size()));
}

void vaultWork() {
    auto vault = std::make_shared<const vault::LocalDataVault>(bench::largeVault("owner", 10, 2000));
    // Offers and each of up to seven life-context writes deep-copied the vault.
    auto start = Clock::now();
    const vault::LocalDataVault copy = *vault;
    const double oneCopy = millisecondsSince(start);
    row("find offers (a copy of the vault)", oneCopy, 0, 0);
    row("a life-context refresh (seven copies)", 7 * oneCopy, 0, 0);
    start = Clock::now();
    const vault::LocalDataVaultSearchIndex index(vault);
    // Built once per vault on a worker now, and kept for the turns of both lanes.
    const double indexed = millisecondsSince(start);
    row("a server-lane turn (the vault's index)", indexed, 0, indexed);

    // The people map at the end of a batch: every local document searched for each of 24 drafts'
    // names, folded again for each draft before; each folded once now.
    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i) names.push_back("Person" + std::to_string(i));
    start = Clock::now();
    std::vector<vault::LocalDataVaultDocument> local;
    for (const auto& source : vault->sources) local.insert(local.end(), source.documents.begin(), source.documents.end());
    const double copied = millisecondsSince(start);
    start = Clock::now();
    int matches = 0;
    for (const auto& name : names) {
        for (const auto& d : local) matches += relationships::text::containsFoldedWholeWord(d.searchableText(), name);
    }
    const double before = copied + millisecondsSince(start);
    start = Clock::now();
    std::vector<relationships::text::FoldedSearchText> folded;
    for (const auto& source : vault->sources) {
        for (const auto& d : source.documents) folded.emplace_back(d.searchableText());
    }
    for (const auto& name : names) {
        const relationships::text::FoldedTerm term(name);
        for (const auto& text : folded) matches += text.containsWholeWord(term);
    }
    row("a batch people map (24 drafts)", before, 0, millisecondsSince(start));
    if (matches < 0) std::puts("");
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("machine: %u threads, load %s\n", std::thread::hardware_concurrency(), bench::loadAverage().c_str());
    const auto home = fs::temp_directory_path() / ("full-life-bench-" + std::to_string(::getpid()));
    photos(home);
    sessions();
    vaultWork();
    std::error_code ec;
    fs::remove_all(home, ec);
}
