// The endless decorations (the Wallet hero's drifting glows, the People tile's breath, the
// Messages companion's pulse, the pet): they step a few times a second, stop while their window
// cannot be seen and start again when it can, and stand still with reduce motion.
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "app/app_model.h"
#include "app/people/people_facet.h"
#include "app/workspace/workspace_facet.h"
#include "wallet/card_glow_item.h"
#include "desktop_preferences.h"
#include "on_screen.h"
#include "pet_sprite_animator.h"
#include "ui/pet_frames.h"
#include "slow_swing.h"
#include "ui/scene_graph_choice.h"
#include "view_harness.h"
#include "view_workspace.h"

namespace velmora::ui::test {
namespace {

TEST(SlowSwing, EasesThereAndBackInWholeSteps) {
    struct Case {
        qint64 elapsed;
        int steps;
        qreal value;
    };
    const Case cases[] = {
        {0, 40, 0},      {1000, 40, 0.5},    {2000, 40, 1},     {3000, 40, 0.5},   {4000, 40, 0},
        {5000, 40, 0.5}, {500, 40, 0.125},   {1500, 40, 0.875}, {100, 40, 0.0},    {100, 1000, 0.005},
        {400, 4, 0.0},   {800, 4, 0.25},     {-1000, 40, 0.5},  {2500, 9, 8 / 9.}, {8000, 9, 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(SlowSwing::valueAt(c.elapsed, 2000, c.steps), c.value, 1e-9) << c.elapsed << " " << c.steps;
    }
}

TEST(SlowSwing, RestsWhenStoppedAndHoldsWhenPaused) {
    ViewHarness::shared();  // the application whose event loop runs the clock
    SlowSwing swing;
    swing.setDuration(200);
    swing.setSteps(20);
    EXPECT_FALSE(swing.ticking());
    swing.setRunning(true);
    EXPECT_TRUE(swing.ticking());
    QTRY_VERIFY_WITH_TIMEOUT(swing.value() > 0, 2000);
    swing.setPaused(true);
    EXPECT_FALSE(swing.ticking());
    const qreal held = swing.value();
    QTest::qWait(150);
    EXPECT_EQ(swing.value(), held);
    swing.setPaused(false);
    EXPECT_TRUE(swing.ticking());
    swing.setRunning(false);
    EXPECT_FALSE(swing.ticking());
    EXPECT_EQ(swing.value(), 0);
}

TEST(SceneGraphChoice, KnowsTheRasterizersThatDrawOnTheProcessor) {
    EXPECT_TRUE(drawsOnTheProcessor("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_TRUE(drawsOnTheProcessor("softpipe"));
    EXPECT_TRUE(drawsOnTheProcessor("Software Rasterizer"));
    EXPECT_FALSE(drawsOnTheProcessor("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
    EXPECT_FALSE(drawsOnTheProcessor("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)"));
    EXPECT_FALSE(drawsOnTheProcessor("NVIDIA GeForce GTX 1650/PCIe/SSE2"));
    EXPECT_FALSE(drawsOnTheProcessor(""));
}

// A glow drawn into a card 400x200 with corners of 30: what the item covers and what it paints.
TEST(CardGlow, CoversWhatItReachesAndTheCornersCutItOff) {
    ViewHarness::shared();
    wallet::CardGlow glow;
    glow.setCardWidth(400);
    glow.setCardHeight(200);
    glow.setCornerRadius(30);
    glow.setColor(QColor(255, 0, 0, 200));
    glow.setRadius(60);
    glow.setBlur(0);  // the light fades out over a pixel
    glow.setCentreX(350);
    glow.setCentreY(20);
    // Out to 61 around (350, 20), cut at the card's edges.
    EXPECT_EQ(glow.position(), QPointF(289, 0));
    EXPECT_EQ(glow.size(), QSizeF(111, 81));

    QImage painted(glow.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    {
        QPainter painter(&painted);
        glow.paint(&painter);
    }
    const auto alphaAt = [&](qreal cardX, qreal cardY) {
        return qAlpha(painted.pixel(int(cardX - glow.x()), int(cardY - glow.y())));
    };
    EXPECT_GT(alphaAt(350, 20), 150);  // the disc
    EXPECT_GT(alphaAt(380, 40), 150);
    EXPECT_EQ(alphaAt(398, 1), 0);     // outside the rounded corner
    EXPECT_EQ(alphaAt(290, 79), 0);    // beyond the light's reach

    // Moving it places the same light again; a new colour draws a new one.
    const int drawn = glow.lightsDrawn();
    glow.setCentreX(200);
    glow.setCentreY(100);
    EXPECT_EQ(glow.position(), QPointF(139, 39));
    EXPECT_EQ(glow.size(), QSizeF(122, 122));
    {
        QImage again(glow.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        again.fill(Qt::transparent);
        QPainter painter(&again);
        glow.paint(&painter);
    }
    EXPECT_EQ(glow.lightsDrawn(), drawn);
    glow.setColor(Qt::blue);
    {
        QImage again(glow.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&again);
        glow.paint(&painter);
    }
    EXPECT_EQ(glow.lightsDrawn(), drawn + 1);

    // Out of the card: it covers nothing.
    glow.setCentreX(-200);
    EXPECT_TRUE(glow.size().isEmpty());
}

// A random pose ends in idle after its time, also when the frames stopped meanwhile (the pet
// hidden, motion reduced); only thinking keeps the review pose.
TEST(PetSpriteAnimator, ARandomPoseEndsWhateverStoppedTheFrames) {
    ViewHarness::shared();
    PetSpriteAnimator::setPoseDurationScale(0.02);  // waving's 1.0 s in 20 ms
    const struct {
        const char* name;
        std::function<void(PetSpriteAnimator&)> meanwhile;
        QString after;
    } cases[] = {
        {"frames running", [](PetSpriteAnimator&) {}, "idle"},
        {"the pet put away", [](PetSpriteAnimator& pet) { pet.setRunning(false); }, "idle"},
        {"motion reduced", [](PetSpriteAnimator& pet) { pet.setReduceMotion(true); pet.setRunning(false); }, "idle"},
        {"thinking began", [](PetSpriteAnimator& pet) { pet.setThinking(true); }, "review"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PetSpriteAnimator pet;
        pet.setRandomSource([](int) { return 0; });
        pet.setRunning(true);
        while (pet.ticks() % 34 != 33) pet.tick();
        pet.tick();
        ASSERT_EQ(pet.action(), "waving");
        c.meanwhile(pet);
        QTest::qWait(120);
        EXPECT_EQ(pet.action(), c.after);
        EXPECT_EQ(pet.frameIndex(), 0);
    }
    PetSpriteAnimator::setPoseDurationScale(1);
}

// The lively pet: saturation 1 + 0.2p about the pixel's luminance, brightness + 0.025p.
TEST(PetSpriteAnimator, PresenceSaturatesAndBrightensTheFrame) {
    const struct {
        const char* name;
        QColor pixel;
        double presence;
        QColor expected;
    } cases[] = {
        {"no presence: unchanged", QColor(200, 80, 120), 0, QColor(200, 80, 120)},
        // Luminance 108.4: the channels move 20 % further from it, then 6.4 up (0.025 of 255).
        {"full presence", QColor(200, 80, 120), 1, QColor(225, 81, 129)},
        {"a grey only brightens", QColor(100, 100, 100), 1, QColor(106, 106, 106)},
        {"half presence", QColor(200, 80, 120), 0.5, QColor(212, 80, 124)},
        {"clipped at white", QColor(255, 250, 250), 1, QColor(255, 255, 255)},
        {"transparent stays transparent", QColor(0, 0, 0, 0), 1, QColor(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        QImage frame(2, 1, QImage::Format_ARGB32_Premultiplied);
        frame.fill(c.pixel);
        const QColor got = livelyPetFrame(frame, c.presence).pixelColor(1, 0);
        EXPECT_EQ(got, c.expected) << c.name << ": " << got.name(QColor::HexArgb).toStdString();
    }
    EXPECT_EQ(petPresenceStep(0.48), 10);
    EXPECT_EQ(petPresenceStep(-1), 0);
    EXPECT_EQ(petPresenceStep(3), kPetPresenceSteps);
    PetSpriteAnimator pet;
    pet.setPresenceLevel(0.5);
    EXPECT_EQ(pet.frameSource(), "image://pet/0-0-10");
    pet.setPresenceLevel(0);
    EXPECT_EQ(pet.frameSource(), "image://pet/0-0");
}

// The views over a real controller, in windows that are hidden, minimised and shown again.
class DecorativeMotion : public ::testing::Test {
protected:
    void SetUp() override {
        harness.takeWarnings();
        QCoro::waitFor(home.model().workspace()->loadLocalOnlyWorkspace(true));
        preferences()->setReduceMotion(false);
    }
    void TearDown() override {
        harness.closeAll();
        preferences()->setReduceMotion(false);
        EXPECT_EQ(harness.takeWarnings(), QStringList());
    }
    DesktopPreferences* preferences() {
        auto* found = harness.desktopPreferences();
        EXPECT_NE(found, nullptr);
        return found;
    }
    QVariantMap model() { return {{"appModel", QVariant::fromValue<QObject*>(&home.model())}}; }

    // The swing ticks while its window shows and changes its value; it stops while the window
    // is hidden or minimised and ticks again once shown.
    void expectItFollowsTheWindow(QObject* swing, QQuickWindow* window, const char* what) {
        ASSERT_NE(swing, nullptr) << what;
        EXPECT_TRUE(swing->property("ticking").toBool()) << what;
        QTRY_VERIFY_WITH_TIMEOUT(swing->property("value").toReal() > 0, 3000);
        window->hide();
        QTRY_VERIFY_WITH_TIMEOUT(!swing->property("ticking").toBool(), 2000);
        window->show();
        QTRY_VERIFY_WITH_TIMEOUT(swing->property("ticking").toBool(), 2000);
        window->showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(!swing->property("ticking").toBool(), 2000);
        window->showNormal();
        QTRY_VERIFY_WITH_TIMEOUT(swing->property("ticking").toBool(), 2000);
    }

    ViewHarness& harness = ViewHarness::shared();
    ViewWorkspace home;
};

TEST_F(DecorativeMotion, TheWalletHeroDriftsOnlyWhileItCanBeSeen) {
    QQuickItem* page = harness.show("Wallet/WalletView.qml", model(), 1180, 780);
    ASSERT_NE(page, nullptr);
    QObject* drift = findNamed(page, "walletHeroDrift");
    expectItFollowsTheWindow(drift, page->window(), "wallet hero");
    harness.screenshot(page->window(), "wallet-hero-drifting");

    // The desktop asks for less motion: the glows go back to rest and stay there.
    preferences()->setReduceMotion(true);
    harness.settle();
    EXPECT_FALSE(drift->property("ticking").toBool());
    EXPECT_EQ(drift->property("value").toReal(), 0);
    EXPECT_EQ(findNamed(page, "walletHero")->property("drift").toReal(), 0);
    harness.closeAll();

    // A page opened with reduce motion on never starts them.
    QQuickItem* still = harness.show("Wallet/WalletView.qml", model(), 1180, 780);
    EXPECT_FALSE(still->property("heroIsAlive").toBool());
    EXPECT_FALSE(findNamed(still, "walletHeroDrift")->property("ticking").toBool());
}

TEST_F(DecorativeMotion, ThePeopleTileBreathesOnlyWhileItCanBeSeen) {
    QQuickItem* screen = harness.show("People/ConnectionsView.qml", model(), 1180, 780);
    ASSERT_NE(screen, nullptr);
    QObject* breath = findNamed(screen, "relationshipBreath");
    expectItFollowsTheWindow(breath, screen->window(), "people tile");

    // Another page shown in its place: the tile is not visible, so it stops too.
    screen->setVisible(false);
    QTRY_VERIFY_WITH_TIMEOUT(!breath->property("ticking").toBool(), 2000);
    screen->setVisible(true);
    QTRY_VERIFY_WITH_TIMEOUT(breath->property("ticking").toBool(), 2000);

    // The Messages companion's sheet covers the screen: the breath waits under it.
    home.model().people()->setShowingMessagesSource(true);
    QTRY_VERIFY_WITH_TIMEOUT(!breath->property("ticking").toBool(), 2000);
    home.model().people()->setShowingMessagesSource(false);
    QTRY_VERIFY_WITH_TIMEOUT(breath->property("ticking").toBool(), 2000);

    preferences()->setReduceMotion(true);
    harness.settle();
    EXPECT_FALSE(breath->property("ticking").toBool());
    EXPECT_EQ(findNamed(screen, "relationshipYouTile")->property("glow").toReal(), 15);
}

TEST_F(DecorativeMotion, TheCompanionPulseStopsWhileItsWindowIsPutAway) {
    QQuickItem* companion = harness.show("Messages/MessagesCompanionView.qml", model(), 1180, 780);
    ASSERT_NE(companion, nullptr);
    expectItFollowsTheWindow(findNamed(companion, "companionPulse"), companion->window(), "companion pulse");
    auto* pet = findNamed(companion, "companionPet");
    ASSERT_NE(pet, nullptr);
    auto* animator = pet->property("animator").value<PetSpriteAnimator*>();
    EXPECT_TRUE(animator->running());
    companion->window()->hide();
    QTRY_VERIFY_WITH_TIMEOUT(!animator->running(), 2000);
    companion->window()->show();
    QTRY_VERIFY_WITH_TIMEOUT(animator->running(), 2000);
    harness.closeAll();

    // With reduce motion the screen never pulses.
    QQuickItem* still =
        harness.show("Messages/MessagesCompanionView.qml", {{"appModel", QVariant::fromValue<QObject*>(&home.model())},
                                                            {"reduceMotion", true}},
                     1180, 780);
    EXPECT_FALSE(findNamed(still, "companionPulse")->property("ticking").toBool());
    EXPECT_FALSE(findNamed(still, "companionPet")->property("animator").value<PetSpriteAnimator*>()->running());
}

// The star and the heart are shifted off the mark's centre and then scaled about it, so the pulse
// carries them towards and away from the pet.
TEST_F(DecorativeMotion, TheCompanionsStarAndHeartPulseAboutThePet) {
    QQuickItem* companion = harness.show("Messages/MessagesCompanionView.qml", model(), 1180, 780);
    ASSERT_NE(companion, nullptr);
    QObject* header = findNamed(companion, "companionHeader");
    auto* mark = qobject_cast<QQuickItem*>(findNamed(companion, "replayTolvaMark"));
    ASSERT_TRUE(header && mark);
    // Looked at in a few moments of the pulse, each read in one go while it stands.
    QSet<int> pulsesSeen;
    for (int look = 0; look < 6; ++look) {
        QTest::qWait(150);
        const double pulse = header->property("pulse").toReal();
        pulsesSeen.insert(qRound(pulse * 20));
        const QPointF centre(mark->width() / 2, mark->height() / 2);
        for (const auto& [name, shift, scale] : {std::tuple{"companionStar", QPointF(31, -25), 0.74 + 0.42 * pulse},
                                                 std::tuple{"companionHeart", QPointF(-30, 25), 1.08 - 0.3 * pulse}}) {
            auto* symbol = qobject_cast<QQuickItem*>(findNamed(mark, name));
            ASSERT_NE(symbol, nullptr) << name;
            const QPointF drawn = symbol->mapToItem(mark, QPointF(symbol->width() / 2, symbol->height() / 2));
            EXPECT_NEAR(drawn.x() - centre.x(), shift.x() * scale, 0.01) << name << " at pulse " << pulse;
            EXPECT_NEAR(drawn.y() - centre.y(), shift.y() * scale, 0.01) << name << " at pulse " << pulse;
            const QRectF box = symbol->mapRectToItem(mark, QRectF(0, 0, symbol->width(), symbol->height()));
            EXPECT_NEAR(box.width(), symbol->width() * scale, 0.01) << name;
        }
    }
    EXPECT_GT(pulsesSeen.size(), 1) << "the pulse moved meanwhile";
}

// The profile page's pet follows the desktop's reduce-motion as the pet window's does.
TEST_F(DecorativeMotion, TheProfilePetStandsStillWithReducedMotion) {
    QQuickItem* card = harness.show("Profile/LifeContextCard.qml", model(), 900, 600);
    ASSERT_NE(card, nullptr);
    auto* animator = findNamed(card, "lifeContextPet")->property("animator").value<PetSpriteAnimator*>();
    ASSERT_NE(animator, nullptr);
    EXPECT_TRUE(animator->running());
    preferences()->setReduceMotion(true);
    harness.settle();
    EXPECT_TRUE(animator->reduceMotion());
    EXPECT_FALSE(animator->running());
}

TEST_F(DecorativeMotion, ThePetTicksOnlyWhileItsWindowShows) {
    QQuickItem* pet = harness.show("Pet/PetWindowContent.qml", model(), 268, 348);
    ASSERT_NE(pet, nullptr);
    auto* animator = findNamed(pet, "petSprite")->property("animator").value<PetSpriteAnimator*>();
    QObject* presence = findNamed(pet, "petPresenceTimer");
    EXPECT_TRUE(animator->running());
    EXPECT_TRUE(presence->property("running").toBool());
    const int ticks = animator->ticks();
    QTRY_VERIFY_WITH_TIMEOUT(animator->ticks() > ticks, 2000);

    pet->window()->hide();
    QTRY_VERIFY_WITH_TIMEOUT(!animator->running(), 2000);
    EXPECT_FALSE(presence->property("running").toBool());
    const int hidden = animator->ticks();
    QTest::qWait(300);
    EXPECT_EQ(animator->ticks(), hidden);
    pet->window()->show();
    QTRY_VERIFY_WITH_TIMEOUT(animator->running(), 2000);
    EXPECT_TRUE(presence->property("running").toBool());

    preferences()->setReduceMotion(true);
    harness.settle();
    EXPECT_FALSE(animator->running());
}

}  // namespace
}  // namespace velmora::ui::test
