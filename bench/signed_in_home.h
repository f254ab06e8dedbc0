#pragma once
// The benches' signed-in user over a view workspace with a verified model installed, signed in
// as a refresh that failed leaves it: the stores are filled under its owner key, then the
// signed-in state is loaded again from them.
#include <string>

#include "app/app_model.h"
#include "app/workspace/workspace_facet.h"
#include "view_workspace.h"

namespace velmora::bench {

struct SignedInHome {
    ui::test::ViewWorkspace home{true};
    records::VelmoraUser user;
    std::string owner;

    SignedInHome() {
        home.installModel(inference::LocalModelDescriptor::gemma3270M());
        home.markActiveModelVerified();
        home.model().setPhase(app::AppModel::Phase::signedIn);
        user.id = "bench-user";
        load();
        owner = home.model().workspace()->sessionOwnerKeys().front();
    }
    // The signed-in state, from what the stores hold now.
    void load() { QCoro::waitFor(home.model().workspace()->loadSignedInFallbackState(user)); }
};

}  // namespace velmora::bench
