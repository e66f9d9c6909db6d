/*
 * Tests a set of small toolkit helpers, each in its own independent test: a character filter on a
 * line edit, decimal formatting, icons drawn by name, a page stack whose pops complete awaiting
 * tasks, dialogs awaited without blocking, subscriptions bound to a widget's lifetime, and overlay
 * layers stacked over a window. The tests share only the application's clipboard and event loop.
 * Asynchronous results are read through runTask and spinUntil, which turn the event loop until the
 * result arrives or a condition holds.
 */
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "tests/support/widget_test_support.h"
#include "toolkit/util/app_icons.h"
#include "toolkit/util/backdrop.h"
#include "toolkit/util/char_filter_validator.h"
#include "toolkit/util/decimal_format.h"
#include "toolkit/util/dialog_runner.h"
#include "toolkit/util/navigator.h"
#include "toolkit/util/overlay_host.h"
#include "toolkit/util/pass_through_layer.h"
#include "toolkit/util/subscription_holder.h"
#include "toolkit_services/util/stream_subject.h"

using namespace widget_test_support;
using test_support::runTask;
using test_support::spinUntil;

namespace {

TEST(CharFilterValidatorTest, TypedAndPastedTextsLoseOnlyTheRefusedCharacters) {
    QLineEdit field;
    // The pattern admits only digits and points, and the validator is parented to the field so it
    // is deleted along with it.
    field.setValidator(new CharFilterValidator(QStringLiteral("[\\d.]"), &field));
    QTest::keyClicks(&field, QStringLiteral("1a2.b5"));
    EXPECT_EQ(field.text(), QStringLiteral("12.5"));
    QApplication::clipboard()->setText(QStringLiteral("x9y8"));
    field.paste();
    // The pasted "x9y8" keeps only 9 and 8, which land at the cursor after "12.5", giving
    // "12.598".
    EXPECT_EQ(field.text(), QStringLiteral("12.598"));
    field.setText(QStringLiteral("abc"));
    // Every character of "abc" is refused, so the expected text is empty.
    EXPECT_EQ(field.text(), QString());
}

TEST(DecimalFormatTest, WholeValuesKeepADigitAfterThePoint) {
    // Whole values such as 10.0 and 0.0 keep one digit after the point, while fractional values
    // keep their own digits, such as "0.25".
    const std::vector<std::pair<double, QString>> cases{
        {10.0, QStringLiteral("10.0")}, {0.25, QStringLiteral("0.25")}, {500.0, QStringLiteral("500.0")},
        {0.0, QStringLiteral("0.0")}, {1.5, QStringLiteral("1.5")}};
    for (const auto& [value, text] : cases) {
        // A failure is labelled with the expected text of its case.
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(DecimalFormat::format(value), text);
    }
}

TEST(AppIconsTest, EveryBundledIconPaints) {
    for (const char* name : {"arrow_back", "arrow_downward", "arrow_upward", "check_circle_outline", "close", "delete",
                             "drag_handle", "edit", "error_outline", "history", "info_outline", "list",
                             "lock_closed", "lock_open", "menu", "network_tree", "refresh", "settings",
                             "warning_rounded"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(AppIcons::exists(QLatin1String(name)));
        // Any pixel with nonzero alpha counts as painted, whatever the colour.
        const QImage image = AppIcons::pixmap(QLatin1String(name), Qt::red, 24).toImage();
        int painted = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
        // More than 10 painted pixels rules out a blank or nearly blank pixmap.
        EXPECT_GT(painted, 10);
    }
    EXPECT_FALSE(AppIcons::exists(QStringLiteral("no_such_icon")));
}

TEST(AppIconsTest, TheOpenAndTheClosedLockDifferPlainly) {
    // At the size of the title bar's lock counts.
    const QImage closed = AppIcons::pixmap(QStringLiteral("lock_closed"), Qt::gray, 20).toImage();
    const QImage open = AppIcons::pixmap(QStringLiteral("lock_open"), Qt::gray, 20).toImage();
    // The sizes must match because the two images are compared pixel by pixel at the same
    // positions.
    ASSERT_EQ(closed.size(), open.size());
    int inked = 0;
    int differing = 0;
    for (int y = 0; y < closed.height(); ++y) {
        for (int x = 0; x < closed.width(); ++x) {
            const int a = qAlpha(closed.pixel(x, y));
            const int b = qAlpha(open.pixel(x, y));
            // A pixel counts as inked where either lock is more than half opaque, and as differing
            // where the two alphas differ by more than 127.
            inked += std::max(a, b) > 127 ? 1 : 0;
            differing += std::abs(a - b) > 127 ? 1 : 0;
        }
    }
    // A fifth of the drawing differs (the shackle), not a pixel or two.
    EXPECT_GE(differing * 5, inked);
}

TEST(NavigatorTest, PushForResultCompletesWithTheValueOfThePop) {
    Navigator navigator;
    // The first page pushed is the home page, which pop never removes.
    navigator.push(new QWidget);
    auto* page = new QWidget;
    // The QPointer turns null when the page is deleted, which lets spinUntil watch for the
    // deletion.
    QPointer<QWidget> guard(page);
    auto result = navigator.pushForResult(page);
    EXPECT_EQ(navigator.top(), page);
    // pop(42) completes the task returned by pushForResult with the value 42.
    navigator.pop(42);
    EXPECT_EQ(runTask(std::move(result)).toInt(), 42);
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_TRUE(spinUntil([&] { return guard.isNull(); }));  // a popped page is deleted
    navigator.pop();  // the home page stays
    EXPECT_EQ(navigator.depth(), 1);

    auto* other = new QWidget;
    auto closedOtherwise = navigator.pushForResult(other);
    // Deleting the page without a pop completes the task with an invalid value.
    delete other;
    EXPECT_FALSE(runTask(std::move(closedOtherwise)).isValid());
}

TEST(DialogRunnerTest, AnOpenedDialogIsAwaitedWithoutBlocking) {
    QWidget window;
    ASSERT_TRUE(showWindow(&window, QSize(400, 300)));
    auto* dialog = new QDialog(&window);
    QPointer<QDialog> guard(dialog);
    // run returns a task at once, and the event loop keeps running while the dialog is open.
    auto answer = DialogRunner::run(dialog);
    // The dialog is accepted only once it has become the active modal widget.
    ASSERT_TRUE(spinUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    dialog->accept();
    EXPECT_EQ(runTask(std::move(answer)), std::optional<int>(QDialog::Accepted));
    EXPECT_TRUE(spinUntil([&] { return guard.isNull(); }));

    auto* destroyed = new QDialog(&window);
    auto none = DialogRunner::run(destroyed);
    delete destroyed;
    // A dialog that is destroyed without finishing yields std::nullopt rather than a result code.
    EXPECT_EQ(runTask(std::move(none)), std::nullopt);
}

TEST(SubscriptionHolderTest, ASubscriptionEndsWithItsWidget) {
    // The subject already holds 1, which a new listener receives at once, so seen starts with 1.
    StreamSubject<int> subject(1);
    std::vector<int> seen;
    auto widget = std::make_unique<QWidget>();
    SubscriptionHolder::listen(widget.get(), subject, [&](const int& v) { seen.push_back(v); });
    subject.add(2);
    // Destroying the widget ends the subscription, so the 3 added next is never seen.
    widget.reset();
    subject.add(3);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST(OverlayHostTest, LayersFollowTheWindowAndOnlyBackdropsTakeEveryClick) {
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("below"), &window);
    button->setGeometry(0, 0, 400, 300);
    auto* host = OverlayHost::attach(&window);
    // A second attach on the same window returns the same host.
    EXPECT_EQ(OverlayHost::attach(&window), host);
    ASSERT_TRUE(showWindow(&window, QSize(400, 300)));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });

    // A pass-through layer with one solid card: the card takes its clicks only.
    auto* layer = new PassThroughLayer;
    auto* card = new QWidget(layer);
    card->setGeometry(300, 10, 80, 40);
    host->insert(layer);
    layer->addSolid(card);
    window.resize(500, 350);
    // The layer follows the new window size, and the card point in its mask shows that addSolid
    // took effect.
    ASSERT_TRUE(spinUntil([&] { return layer->size() == QSize(500, 350) && layer->mask().contains(QPoint(320, 20)); }));
    auto clickAt = [&](QPoint pos) {
        QWidget* target = window.childAt(pos);
        // Each click goes to the deepest child under the point, in that child's own coordinates,
        // as a real press would.
        click(target ? target : &window, (target ? target : &window)->mapFrom(&window, pos));
    };
    clickAt(QPoint(50, 100));
    EXPECT_EQ(clicks, 1);
    clickAt(QPoint(320, 20));
    EXPECT_EQ(clicks, 1);

    // A backdrop takes every click and tells about those on itself.
    auto* backdrop = new Backdrop;
    int backdropClicks = 0;
    QObject::connect(backdrop, &Backdrop::clicked, [&] { ++backdropClicks; });
    host->insert(backdrop);
    EXPECT_EQ(host->layers().size(), 2u);
    clickAt(QPoint(50, 100));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(backdropClicks, 1);
    host->remove(backdrop);
    // Removing a layer that is no longer present leaves the layer list unchanged.
    host->remove(backdrop);  // twice: no effect
    EXPECT_EQ(host->layers().size(), 1u);
}

}  // namespace
