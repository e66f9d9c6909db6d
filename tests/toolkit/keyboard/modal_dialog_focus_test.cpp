#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "tests/support/app_theme_scope.h"
#include "tests/support/test_support.h"
#include "tests/support/widget_test_support.h"
#include "toolkit/view/dialog/app_dialog.h"
#include "toolkit_services/util/detach.h"

namespace {

// A click on the window that an open dialog blocks makes that window the
// active one where no window manager keeps the dialog in front (an X server
// alone): the dialog takes the activation back, so the keyboard stays with it.
TEST(ModalDialogFocusTest, TheBlockedWindowGivesTheKeyboardBackToItsDialog) {
    test_support::AppThemeScope theme;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* behind = new QPushButton(QStringLiteral("Reboot"), &window);
    behind->setObjectName(QStringLiteral("behind"));
    layout->addWidget(behind);
    window.resize(640, 480);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    behind->setFocus();

    auto* dialog = new AppDialog(QStringLiteral("Reboot miner"), AppDialog::OutsideTap::ignored, &window);
    QPushButton* cancel = dialog->addButton(QStringLiteral("Cancel"), QStringLiteral("cancel"));
    dialog->addButton(QStringLiteral("OK"), QStringLiteral("ok"));
    detach([](AppDialog* d) -> QCoro::Task<void> { co_await d->run(); }(dialog), QStringLiteral("dialog"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    cancel->setFocus();

    window.activateWindow();
    ASSERT_TRUE(test_support::spinUntil([&] { return QApplication::activeWindow() == dialog; }));
    widget_test_support::flushPostedEvents();
    EXPECT_EQ(QApplication::activeWindow(), dialog);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->window(), dialog) << "the focus is in the dialog, not on the window behind";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("ok"));
    dialog->reject();
}

}  // namespace
