#include "tests/toolkit/window_frame/window_walk_fixture.h"

namespace window_walk {
namespace {

// What the home page holds and opens, and one level into each.
TEST_F(WindowWalkTest, TheHomePageAndWhatItsButtonsOpen) {
    crawl({}, 1);
    EXPECT_GE(walked.size(), 6u);
}

TEST_F(WindowWalkTest, TheConfigurePageItsDialogsAndItsPages) {
    crawl({{QStringLiteral("configureMinersButton")}}, 2);
    EXPECT_GE(walked.size(), 8u);
}

TEST_F(WindowWalkTest, TheRangesPageAndItsDialogs) {
    crawl({{QStringLiteral("networkRangesButton")}}, 2);
    EXPECT_GE(walked.size(), 2u);
}

TEST_F(WindowWalkTest, TheMenuAndThePagesItOpens) {
    crawl({{QStringLiteral("drawerButton")}}, 2);
    EXPECT_GE(walked.size(), 4u);
}

}  // namespace
}  // namespace window_walk
