#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include "toolkit/app/quorrel_toolkit_app.h"

namespace {

// The window opens at its usual size where the screen has room for it with
// its frame, and within the screen where it has not (a scaled or small
// screen), never below the smallest window.
TEST(FirstWindowSizeTest, TheFirstSizeFitsTheAvailableScreenWithItsFrame) {
    struct Case {
        const char* name;
        QRect available;
        QSize expected;
    };
    const QSize frame = QuorrelToolkitApp::kFrameAllowance;
    const std::vector<Case> cases{
        {"1920x1200", QRect(0, 0, 1920, 1160), QSize(1280, 800)},
        {"1280x800 with a panel", QRect(0, 0, 1280, 770), QSize(1280, 770) - frame},
        // 1600x1000 at scale 1.5 (or 144 dpi fonts): 1066x666 units, a panel of 27.
        {"1600x1000 at 1.5", QRect(0, 27, 1066, 639), QSize(1066, 639) - frame},
        {"1280x800 at 1.5", QRect(0, 0, 853, 533), QSize(853, 533) - frame},
        {"too small", QRect(0, 0, 600, 400), QuorrelToolkitApp::kMinimumWindowSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuorrelToolkitApp::firstWindowSize(c.available), c.expected);
    }
}

TEST(FirstWindowSizeTest, TheWindowIsPlacedWithinItsScreen) {
    QWidget window;
    window.setMinimumSize(QuorrelToolkitApp::kMinimumWindowSize);
    QuorrelToolkitApp::placeFirstTime(&window);
    const QRect available = window.screen()->availableGeometry();
    const QRect outer(window.pos(), window.size() + QuorrelToolkitApp::kFrameAllowance);
    if (available.width() >= QuorrelToolkitApp::kMinimumWindowSize.width() + QuorrelToolkitApp::kFrameAllowance.width() &&
        available.height() >= QuorrelToolkitApp::kMinimumWindowSize.height() + QuorrelToolkitApp::kFrameAllowance.height()) {
        EXPECT_TRUE(available.contains(outer)) << outer.width() << "x" << outer.height();
    }
    EXPECT_LE(window.width(), QuorrelToolkitApp::kFirstWindowSize.width());
}

}  // namespace
