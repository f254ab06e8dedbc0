#include <QMetaProperty>
#include <fstream>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "app_test_fixture.h"
#include "inference/local_runtime_settings_store.h"

namespace velmora::app::test {
namespace {

TEST(AppModelConstruction, EveryPublishedValueAnnouncesItsChanges) {
    const QMetaObject& meta = AppModel::staticMetaObject;
    int published = 0;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        if (property.isConstant()) continue;  // the facets
        SCOPED_TRACE(property.name());
        EXPECT_TRUE(property.hasNotifySignal());
        ++published;
    }
    EXPECT_EQ(published, 94 + 1);  // and hasOpenWorkspace
}

TEST(AppModelConstruction, InitialState) {
    AppTestHome home;
    auto workspace = home.makeWorkspace();
    const AppModel& model = workspace->appModel();
    const std::pair<const char*, QVariant> expected[] = {
        {"phase", QVariant::fromValue(AppModel::Phase::launching)},
        {"selectedTab", QVariant::fromValue(AppModel::SignedInTab::chat)},
        {"selectedConversationSource", "PRIVATE_TOLVA"},
        {"selectedVelmoraReplyPath", QVariant::fromValue(AppModel::VelmoraReplyPath::localTolva)},
        {"authMode", QVariant::fromValue(AppModel::AuthMode::signIn)},
        {"authStage", QVariant::fromValue(AppModel::AuthStage::phone)},
        {"providerLabel", "Velmora Local"},
        {"localImageBackendStatus", "unknown"},
        {"localImageBackendURLString", "http://127.0.0.1:7860"},
        {"allowsAutomaticBackgroundWork", false},
        {"hasHuggingFaceAccessToken", false},
        {"hasOpenWorkspace", false},
        {"isSendingMessage", false},
        {"messages", QVariantList{}},
        {"localSessions", QVariantList{}},
    };
    for (const auto& [name, value] : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(model.property(name), value);
    }
    EXPECT_TRUE(model.errorMessage().isNull());
    EXPECT_FALSE(model.personalization().isValid());
    EXPECT_EQ(model.localModelStatus().value("kind"), "notInstalled");
    EXPECT_DOUBLE_EQ(model.deviceCapabilitySnapshot().value("memoryGB").toDouble(), 16.0);
    EXPECT_FALSE(model.personalizationSettings().isEmpty());
    EXPECT_FALSE(model.localRuntimeSettings().isEmpty());
    // No keychain item is read before start-up.
    EXPECT_EQ(home.keychain->findCalls(), 0u);
}

TEST(AppModelConstruction, SettlesAndStoresTheActiveModelsRuntimeSettings) {
    AppTestHome home;
    auto workspace = home.makeWorkspace();
    const auto& services = workspace->appModel().services();
    const auto active = services.localModelStore->activeDescriptor();
    const auto stored = services.localRuntimeSettingsStore->load(active.id);
    ASSERT_TRUE(stored);  // nothing was stored: the default preset was saved
    EXPECT_EQ(workspace->appModel().localRuntimeSettings().value("contextWindowTokens").toLongLong(),
              stored->contextWindowTokens);
}

TEST(AppModelConstruction, RemovesImagePreviewLeftovers) {
    AppTestHome home;
    const auto previews = home.folder / "cache" / "previews";
    std::filesystem::create_directories(previews);
    std::ofstream(previews / "left.png") << "x";
    auto workspace = home.makeWorkspace();
    EXPECT_FALSE(std::filesystem::exists(previews));
    EXPECT_NO_THROW(home.makeWorkspace());  // nothing to remove is fine
}

TEST(AppModelState, ClearingTheComposerForgetsThePerson) {
    AppTestHome home;
    auto workspace = home.makeWorkspace();
    AppModel& model = workspace->appModel();
    model.setPeopleConversationName("Sam");
    model.setDraft("Tell me about Sam");
    EXPECT_EQ(model.peopleConversationName(), "Sam");
    model.setDraft("  \n ");
    EXPECT_TRUE(model.peopleConversationName().isNull());

    QSignalSpy phase(&model, &AppModel::phaseChanged);
    const std::pair<AppModel::Phase, bool> open[] = {{AppModel::Phase::signedOut, false},
                                                      {AppModel::Phase::localOnly, true},
                                                      {AppModel::Phase::signedIn, true},
                                                      {AppModel::Phase::launching, false}};
    for (const auto& [value, isOpen] : open) {
        model.setPhase(value);
        EXPECT_EQ(model.hasOpenWorkspace(), isOpen);
    }
    EXPECT_EQ(phase.count(), 4);
    model.setPhase(AppModel::Phase::launching);
    EXPECT_EQ(phase.count(), 4);  // an unchanged value announces nothing
}

}  // namespace
}  // namespace velmora::app::test

namespace velmora::app::test {
namespace {

TEST(AppModelConstruction, StoredRuntimeSettingsAreRewrittenOnlyWhenClampingChangedThem) {
    AppTestHome home;
    std::string modelID;
    inference::LocalRuntimeSettings settled;
    {
        auto workspace = home.makeWorkspace();
        const auto& services = workspace->appModel().services();
        modelID = services.localModelStore->activeDescriptor().id;
        settled = *services.localRuntimeSettingsStore->load(modelID);
    }
    inference::LocalRuntimeSettingsStore store(home.defaults);
    auto tooLarge = settled;
    tooLarge.contextWindowTokens = 10'000'000;
    store.save(tooLarge, modelID);
    {
        auto workspace = home.makeWorkspace();
        const auto repaired = store.load(modelID);
        ASSERT_TRUE(repaired);
        EXPECT_LT(repaired->contextWindowTokens, 10'000'000);
        EXPECT_EQ(workspace->appModel().localRuntimeSettings().value("contextWindowTokens").toLongLong(),
                  repaired->contextWindowTokens);
    }
    // Settings already inside the limits are not written again.
    const auto before = std::filesystem::last_write_time(home.defaults->file());
    auto workspace = home.makeWorkspace();
    EXPECT_EQ(std::filesystem::last_write_time(home.defaults->file()), before);
}

}  // namespace
}  // namespace velmora::app::test
