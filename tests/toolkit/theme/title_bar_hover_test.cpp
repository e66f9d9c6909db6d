#include <QImage>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "tests/support/app_theme_scope.h"
#include "tests/support/widget_test_support.h"
#include "toolkit/view/component/app_page.h"

namespace {

// The share of a button's pixels that are nearly white: its white icon alone
// is a small part; a light hover panel around it makes it most of the button.
double nearlyWhiteShare(QToolButton* button) {
    const QImage image = button->grab().toImage();
    int white = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) > 225) ++white;
        }
    }
    return double(white) / (image.width() * image.height());
}

// The icon buttons of a page's title bar (white icons on blue grey) keep their
// icons seen while the mouse is over them.
TEST(TitleBarHoverTest, AnIconButtonUnderTheMouseKeepsItsWhiteIconSeen) {
    test_support::AppThemeScope theme;
    AppPage page(QStringLiteral("Network ranges"), true);
    page.resize(640, 200);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* back = page.findChild<QToolButton*>(QStringLiteral("pageBack"));
    ASSERT_NE(back, nullptr);
    const double atRest = nearlyWhiteShare(back);
    EXPECT_GT(atRest, 0.02) << "the icon shows";

    QTest::mouseMove(back, back->rect().center());
    widget_test_support::flushPostedEvents();
    ASSERT_TRUE(back->underMouse());
    const double hovered = nearlyWhiteShare(back);
    EXPECT_GT(hovered, 0.02) << "the icon shows";
    EXPECT_LT(hovered, 0.5) << "the hover panel is not light behind a white icon";
}

}  // namespace
