#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/app_model.h"
#include "app/app_services.h"
#include "app/models/models_facet.h"
#include "app/workspace/workspace_facet.h"
#include "../app_test_fixture.h"

namespace velmora::app::test {

// A guest workspace whose model hub is a local HTTPS server answering with the given handler.
struct ModelsHome {
    AppTestHome home;
    std::unique_ptr<velmora::test::LocalHTTPSServer> hub;
    std::unique_ptr<Workspace> workspace;

    void open(velmora::test::LocalHTTPSServer::Handler handler, bool runtimeAvailable = false,
              std::function<void(AppServiceDependencies&)> adjust = {});
    AppModel& model() const { return workspace->appModel(); }
    ModelsFacet& models() const { return *model().models(); }
    AppServices& services() const { return model().services(); }
    std::string url(const std::string& path) const { return hub->baseURL() + path; }
    // Writes a file where the store looks for the descriptor's model.
    void install(const inference::LocalModelDescriptor& descriptor, std::size_t bytes = 1000) const;
    void storeHubToken(const std::string& token) const;
};

// A public model served by the local hub at /o/<name>/resolve/main/<file>.
inference::LocalModelDescriptor hubModel(const ModelsHome& home, const std::string& name, double storageGB = 0.1);
std::string fileBytes(std::size_t size);

}  // namespace velmora::app::test
