#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "tests/support/fake_miner.h"
#include "tests/support/page_fixture.h"
#include "tests/support/scripted_file_dialogs.h"
#include "toolkit/view/install_firmware/install_firmware_screen.h"
#include "toolkit/view/install_firmware/not_enough_data_dialog.h"
#include "toolkit/view/install_firmware/remembered_install_values.h"

using test_support::spinUntil;
using namespace widget_test_support;
using namespace std::chrono_literals;

namespace not_enough_data_keys {

// The keys reach the window the platform gives the keyboard to, as the X
// server sends them to its focus window: QTest on the focus window, not on a
// chosen widget.
void pressOnFocusWindow(Qt::Key key) {
    QWindow* focused = QGuiApplication::focusWindow();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, key);
}

class NotEnoughDataKeysTest : public page_test::PageFixture {
protected:
    void SetUp() override {
        RememberedInstallValues::resetForTesting();
        PageFixture::SetUp();
    }

    // Opens the page, presses Install with nothing filled in and waits for the
    // refusal to hold the keyboard.
    NotEnoughDataDialog* openRefusal() {
        page = new InstallFirmwareScreen(
            {FakeMiner::create(QStringLiteral("127.0.0.21"), MinerTypeEnum::stockAntminer)}, dialogs);
        navigator->push(page);
        click(page->findChild<QPushButton*>(QStringLiteral("installFirmwareButton")));
        if (!spinUntil([] { return qobject_cast<NotEnoughDataDialog*>(QApplication::activeModalWidget()); }))
            return nullptr;
        auto* dialog = qobject_cast<NotEnoughDataDialog*>(QApplication::activeModalWidget());
        if (!spinUntil([dialog] { return QGuiApplication::focusWindow() == dialog->windowHandle(); })) return nullptr;
        return dialog;
    }

    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    InstallFirmwareScreen* page = nullptr;
};

struct Case {
    const char* name;
    // What the operator does before the key.
    std::function<void(QWidget* window, NotEnoughDataDialog* dialog)> before;
    Qt::Key key;
    QDialog::DialogCode result;
};

TEST_F(NotEnoughDataKeysTest, EscapeAndEnterCloseItWhereverTheKeyboardWasLeft) {
    const Case cases[] = {
        {"Escape at once", [](QWidget*, NotEnoughDataDialog*) {}, Qt::Key_Escape, QDialog::Rejected},
        {"Enter at once", [](QWidget*, NotEnoughDataDialog*) {}, Qt::Key_Return, QDialog::Accepted},
        {"Escape after a click on its text",
         [](QWidget*, NotEnoughDataDialog* dialog) {
             for (auto* label : dialog->findChildren<QLabel*>())
                 if (label->text() == NotEnoughDataDialog::messageText()) QTest::mouseClick(label, Qt::LeftButton);
         },
         Qt::Key_Escape, QDialog::Rejected},
        // Where no window manager keeps the dialog in front, a click on the
        // window behind it makes that window the active one (the platform
        // asks for it on every press): the dialog must take the keyboard back.
        {"Escape after a click beside it",
         [](QWidget* window, NotEnoughDataDialog*) { window->activateWindow(); }, Qt::Key_Escape,
         QDialog::Rejected},
        {"Enter after a click beside it",
         [](QWidget* window, NotEnoughDataDialog*) { window->activateWindow(); }, Qt::Key_Enter,
         QDialog::Accepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotEnoughDataDialog* dialog = openRefusal();
        ASSERT_NE(dialog, nullptr);
        auto result = std::make_shared<int>(-1);
        QObject::connect(dialog, &QDialog::finished, [result](int code) { *result = code; });
        c.before(window.get(), dialog);
        test_support::spinFor(50ms);
        pressOnFocusWindow(c.key);
        EXPECT_TRUE(spinUntil([] { return QApplication::activeModalWidget() == nullptr; }, 2s));
        EXPECT_EQ(*result, c.result);
        EXPECT_EQ(navigator->top(), page);
        EXPECT_TRUE(tasks->taskHistory().empty());
        // Whatever is left open goes with the page.
        navigator->pop();
        ASSERT_TRUE(spinUntil([] { return QApplication::activeModalWidget() == nullptr; }));
    }
}

}  // namespace not_enough_data_keys
