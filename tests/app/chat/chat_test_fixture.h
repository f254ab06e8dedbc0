#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <string>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/chat/chat_facet.h"
#include "app/workspace/workspace_facet.h"
#include "../app_test_fixture.h"

namespace velmora::app::test {

// A controller whose active model is Gemma 3 270M; its file is what the test writes there.
struct ChatHome {
    AppTestHome home;
    std::unique_ptr<velmora::test::LocalHTTPSServer> server;
    std::unique_ptr<Workspace> workspace;
    // Answers the test gives before the usual ones (set before open).
    std::function<std::optional<velmora::test::Reply>(const velmora::test::RecordedRequest&)> routes;
    // The inference service program (set before open); none: a stub when the runtime is to be
    // available, else a missing program.
    std::optional<std::filesystem::path> serviceProgram;

    std::filesystem::path modelFile() const;
    // Opens the guest workspace, or the account's when signedIn (with the solo thread "solo-1").
    void open(bool signedIn, bool runtimeAvailable = true);
    AppModel& model() const { return workspace->appModel(); }
    ChatFacet& chat() const { return *model().chat(); }
    WorkspaceFacet& facet() const { return *model().workspace(); }
    AppServices& services() const { return model().services(); }
    // Requests the fake account server received at the solo thread's messages endpoint.
    int postedMessages() const;
};

records::ChatBubble bubble(records::BubbleRole role, std::string text);

}  // namespace velmora::app::test
