#pragma once
#include <optional>
#include <string>
#include <vector>

// The ready-made help under the private composer: starters that fill the draft and
// one-turn reply lenses, plus the emergency card the survival-pack sheet shares.
namespace velmora::app::chat {

struct LocalPlaygroundReplyLens {
    std::string id;
    std::string title;
    std::string instruction;
    std::string systemImageName;
    bool suppressesLocalThreadContext = false;

    bool operator==(const LocalPlaygroundReplyLens&) const = default;

    // The ten built-in lenses, in chip order.
    static const std::vector<LocalPlaygroundReplyLens>& defaults();
    // The one-line hint shown while the lens is armed.
    std::string activeHintDetail() const;
};

struct LocalPlaygroundStarter {
    std::string id;
    std::string title;
    std::string prompt;
    std::string systemImageName;

    bool operator==(const LocalPlaygroundStarter&) const = default;

    // The eight built-in starters, in chip order.
    static const std::vector<LocalPlaygroundStarter>& defaults();
};

struct LocalSurvivalChecklistItem {
    std::string id;
    std::string title;
    std::string detail;
};

struct LocalSurvivalPack {
    std::string title;
    std::string subtitle;
    std::string prompt;
    std::vector<std::string> handoffSteps;
    std::vector<LocalSurvivalChecklistItem> checklist;
    std::string footer;

    // The plain-text emergency card (title, subtitle and prompt are not part of it).
    std::string shareText() const;
};

// The starter or lens with the given id among the offered ones, if any.
std::optional<LocalPlaygroundStarter> offeredStarter(const std::vector<LocalPlaygroundStarter>& offered,
                                                     const std::string& id);
std::optional<LocalPlaygroundReplyLens> offeredLens(const std::vector<LocalPlaygroundReplyLens>& offered,
                                                    const std::string& id);

}  // namespace velmora::app::chat
