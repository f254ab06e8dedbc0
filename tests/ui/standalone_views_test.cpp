// Views and helpers that need no controller: safe start, the lock gate, the pet sprite,
// the symbol table and the pet's frames.
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "pet_sprite_animator.h"
#include "ui/chat/decrypted_image.h"
#include "ui/pet_frames.h"
#include "ui/symbol_table.h"
#include "view_harness.h"

namespace velmora::ui::test {
namespace {

class StandaloneViews : public ::testing::Test {
protected:
    void SetUp() override { harness.takeWarnings(); }
    void TearDown() override {
        harness.closeAll();
        EXPECT_EQ(harness.takeWarnings(), QStringList());
    }
    ViewHarness& harness = ViewHarness::shared();
};

TEST_F(StandaloneViews, SafeStartShowsItsExplanationAndQuits) {
    QQuickItem* view = harness.show("Root/SafeStartView.qml", {}, 540, 420);
    ASSERT_NE(view, nullptr);
    const QStringList texts = visibleTexts(view);
    for (const char* expected :
         {"Local safe start", "This checks the app shell without opening your saved account, chats, vault or model services.",
          "No sync, imports, downloads, model runs or update checks are started here. Safe start does not change your "
          "settings or saved data.",
          "To use Local normally, quit and launch it without --local-safe-start."}) {
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    }
    EXPECT_NE(findNamed(view, "local.safe-start"), nullptr);
    QSignalSpy quit(view, SIGNAL(quitRequested()));
    click(qobject_cast<QQuickItem*>(findNamed(view, "safeStartQuit")));
    EXPECT_EQ(quit.count(), 1);
    harness.screenshot(view->window(), "safe-start");
}

TEST_F(StandaloneViews, LockGateShowsItsStates) {
    struct Case {
        const char* name;
        bool requesting;
        QString error;
        bool errorShown;
        QString buttonLabel;
        bool buttonEnabled;
    };
    const std::vector<Case> cases{
        {"ready", false, "", false, "Unlock Tolva", true},
        {"refused", false, "Tolva stayed locked.", true, "Unlock Tolva", true},
        {"asking", true, "", false, "Unlocking…", false},
    };
    for (const auto& c : cases) {
        QQuickItem* gate = harness.show("Root/LockGateView.qml",
                                        {{"isRequestingUnlock", c.requesting}, {"errorMessage", c.error}}, 1180, 780);
        ASSERT_NE(gate, nullptr) << c.name;
        EXPECT_EQ(textOf(gate, "lockGateTitle"), "Tolva is keeping this private") << c.name;
        EXPECT_EQ(isShown(gate, "lockGateError"), c.errorShown) << c.name;
        if (c.errorShown) {
            EXPECT_EQ(textOf(gate, "lockGateError"), c.error) << c.name;
        }
        EXPECT_EQ(textOf(gate, "lockGateUnlockLabel"), c.buttonLabel) << c.name;
        auto* button = qobject_cast<QQuickItem*>(findNamed(gate, "lockGateUnlockButton"));
        EXPECT_EQ(button->isEnabled(), c.buttonEnabled) << c.name;
        QSignalSpy unlock(gate, SIGNAL(unlock()));
        click(button);
        EXPECT_EQ(unlock.count(), c.buttonEnabled ? 1 : 0) << c.name;
        harness.closeAll();
    }
}

TEST_F(StandaloneViews, PetSpriteFollowsThinkingAndItsRandomSource) {
    PetSpriteAnimator::setDefaultRandomSource([](int) { return 2; });
    QQuickItem* sprite = harness.show("Pet/PetSprite.qml", {{"isThinking", false}}, 148, 160);
    ASSERT_NE(sprite, nullptr);
    auto* animator = sprite->property("animator").value<PetSpriteAnimator*>();
    ASSERT_NE(animator, nullptr);
    animator->setRunning(false);  // the test steps the ticks itself
    EXPECT_EQ(animator->action(), "idle");
    while (animator->ticks() % 34 != 33) animator->tick();
    animator->tick();
    EXPECT_EQ(animator->action(), "shoot");
    EXPECT_EQ(animator->frameSource(), "image://pet/8-0");

    sprite->setProperty("isThinking", true);
    EXPECT_EQ(animator->action(), "review");
    animator->finishRandomPose();
    EXPECT_EQ(animator->action(), "review");
    sprite->setProperty("isThinking", false);
    EXPECT_EQ(animator->action(), "idle");

    sprite->setProperty("reduceMotion", true);
    const int ticks = animator->ticks();
    animator->tick();
    EXPECT_EQ(animator->ticks(), ticks);
    EXPECT_EQ(animator->frameIndex(), 0);
}

// Beside a copy that holds the data folder the main window says so, has nothing else to offer and
// quits on its button.
TEST_F(StandaloneViews, TheMainWindowBesideACopyThatHoldsTheDataFolderOnlySaysSo) {
    QQuickWindow* window = harness.showWindow("App/MainWindow.qml", {{"dataFolderInUse", true}});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(textOf(window->contentItem(), "dataFolderInUseTitle"), "Velmora Local is already open");
    EXPECT_FALSE(isShown(window->contentItem(), "safeStartView"));
    EXPECT_FALSE(isShown(window, "commandMenus"));
    harness.screenshot(window, "data-folder-in-use");
    QSignalSpy quit(window, SIGNAL(quitRequested()));
    click(item(window->contentItem(), "dataFolderInUseQuit"));
    EXPECT_EQ(quit.count(), 1);
    harness.closeAll();
}

// A generated picture keeps the rounded corners of its frame: cut to them, not to a square.
TEST(DecryptedImageItem, CutsThePictureToItsRoundedCorners) {
    ViewHarness::shared();
    QImage red(60, 60, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(red.save(&buffer, "PNG"));
    for (const double radius : {0.0, 18.0}) {
        chat::DecryptedImage picture;
        picture.setSize({100, 100});
        picture.setCornerRadius(radius);
        picture.setBytes(png);
        ASSERT_TRUE(QTest::qWaitFor([&] { return picture.decoded(); }, 10'000));
        QImage drawn(100, 100, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        picture.paint(&painter);
        painter.end();
        EXPECT_EQ(drawn.pixelColor(1, 1).alpha(), radius > 0 ? 0 : 255) << "corner, radius " << radius;
        EXPECT_EQ(drawn.pixelColor(50, 50), QColor(Qt::red)) << "middle, radius " << radius;
        EXPECT_EQ(drawn.pixelColor(1, 50), QColor(Qt::red)) << "edge, radius " << radius;
    }
}

TEST(SymbolTable, EverySymbolHasAnIconOfTheTheme) {
    for (const QString& symbol : SymbolTable::knownSymbols()) {
        EXPECT_FALSE(SymbolTable::iconPath(symbol).isEmpty()) << symbol.toStdString();
    }
    const QImage image = SymbolTable::render("lock.fill", QColor(233, 87, 130), {44, 44});
    ASSERT_EQ(image.size(), QSize(44, 44));
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 255) {
                ++painted;
                EXPECT_EQ(pixel.rgb(), QColor(233, 87, 130).rgb());
            }
        }
    }
    EXPECT_GT(painted, 40);
    EXPECT_EQ(SymbolTable::iconName("no.such.symbol"), "dialog-information");
}

// Check marks and warnings are thin outlines like the rest of the symbols, never filled squares:
// a tinted check circle leaves its middle mostly clear and paints only a small share of its box.
TEST(SymbolTable, MarksAreThinOutlinesNotFilledShapes) {
    for (const QString symbol : {"checkmark.circle.fill", "exclamationmark.circle.fill", "sparkles", "arrow.up"}) {
        const QImage image = SymbolTable::render(symbol, Qt::white, {44, 44});
        ASSERT_EQ(image.size(), QSize(44, 44));
        int painted = 0;
        for (int y = 0; y < 44; ++y)
            for (int x = 0; x < 44; ++x) painted += image.pixelColor(x, y).alpha() > 128 ? 1 : 0;
        EXPECT_GT(painted, 20) << symbol.toStdString();
        EXPECT_LT(painted, 44 * 44 * 30 / 100) << symbol.toStdString();
    }
    const QImage check = SymbolTable::render("checkmark.circle.fill", Qt::white, {44, 44});
    EXPECT_LT(check.pixelColor(6, 6).alpha(), 64);  // outside the circle: no square corner
}

TEST(PetFrames, CellsAreCutFromTheSheetAndCached) {
    struct Case {
        QSize sheet;
        int row;
        int column;
        QRect cell;
    };
    const std::vector<Case> cases{
        {{1536, 1872}, 3, 2, {384, 624, 192, 208}},
        {{1540, 1880}, 8, 7, {1344, 1664, 192, 208}},  // the remainder is never shown
        {{800, 900}, -1, 12, {700, 0, 100, 100}},        // clamped to the grid
    };
    for (const auto& c : cases) EXPECT_EQ(petCellRect(c.sheet, c.row, c.column), c.cell);

    TolvaPetFrameRenderer::setAssetPathsForTesting(":/Velmora/Ui/assets/TolvaPetSpritesheet.svg",
                                                   ":/Velmora/Ui/assets/TolvaBrandMark.svg");
    EXPECT_EQ(TolvaPetFrameRenderer::frame(0, 0).size(), QSize(192, 208));
    TolvaPetFrameRenderer::frame(0, 0);
    TolvaPetFrameRenderer::frame(20, 20);
    EXPECT_EQ(TolvaPetFrameRenderer::cachedFrameCount(), 2);

    // Without the sheet: the brand mark, then an empty image; neither is kept.
    TolvaPetFrameRenderer::setAssetPathsForTesting("", ":/Velmora/Ui/assets/TolvaBrandMark.svg");
    EXPECT_EQ(TolvaPetFrameRenderer::frame(0, 0).size(), QSize(128, 128));
    TolvaPetFrameRenderer::setAssetPathsForTesting("", "");
    EXPECT_EQ(TolvaPetFrameRenderer::frame(0, 0).size(), QSize(192, 208));
    EXPECT_EQ(TolvaPetFrameRenderer::cachedFrameCount(), 0);
    TolvaPetFrameRenderer::setAssetPathsForTesting(":/Velmora/Ui/assets/TolvaPetSpritesheet.svg",
                                                   ":/Velmora/Ui/assets/TolvaBrandMark.svg");
}

}  // namespace
}  // namespace velmora::ui::test
