/*
 * Checks the settings editor widgets against their controllers inside a shown, focused window: the
 * timeouts editor, the unlock-method editor and the yes-no dialog. EditorWindow places one editor
 * above a button so that a field can lose focus, attaches an overlay host, and waits until the
 * window is active. Each test drives the widgets with key clicks, clicks and the clipboard. It
 * then reads both the widget state and the controller's streams or getUpdatedValue, so a failure
 * shows whether the view or its binding is wrong. The dialog test starts a coroutine and spins the
 * event loop until the coroutine has an answer.
 */
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/app_theme_scope.h"
#include "tests/support/widget_test_support.h"
#include "toolkit/screens/common/edit_network_timeouts.h"
#include "toolkit/screens/common/edit_unlock_method.h"
#include "toolkit/screens/common/yes_no_dialog.h"
#include "toolkit/util/overlay_host.h"
#include "toolkit_services/util/detach.h"

using namespace widget_test_support;
using test_support::spinUntil;

namespace {

// A window holding one editor and a button to move the focus to.
struct EditorWindow {
    // Owns the top-level window. The editor and the button are parented through its layout, so
    // they are destroyed with it.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // The focus target that leave uses to take focus away from a field.
    QPushButton* elsewhere = nullptr;

    explicit EditorWindow(QWidget* editor) {
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(editor);
        elsewhere = new QPushButton(QStringLiteral("elsewhere"));
        elsewhere->setObjectName(QStringLiteral("elsewhere"));
        layout->addWidget(elsewhere);
        OverlayHost::attach(window.get());
        showWindow(window.get(), QSize(600, 900));
        window->activateWindow();
        // Focus changes only take effect in an active window, so leave depends on this wait.
        QTest::qWaitForWindowActive(window.get());
    }
    template <typename T = QWidget>
    T* find(const QString& name) const {
        return window->findChild<T*>(name);
    }
    // Gives the field focus, then moves focus to elsewhere, waiting up to five seconds for each
    // step. This makes sure the field's focus-out handling has run before the test checks it.
    void leave(QWidget* field) {
        field->setFocus();
        spinUntil([field] { return field->hasFocus(); }, std::chrono::seconds(5));
        elsewhere->setFocus();
        spinUntil([field] { return !field->hasFocus(); }, std::chrono::seconds(5));
    }
};

}  // namespace

// Field names are timeout_ followed by the field key. Typing or pasting drops every character
// except digits and points: "1a2.b5" becomes 12.5, and pasting "x9 y-8" appends 98. Setting the
// text shows no error until focus leaves; then the error appears and the result keeps the loaded
// 600. Return also validates, so "30" clears the error and is taken.
TEST(TimeoutsViewTest, FieldsKeepOnlyDigitsAndPointsTypedOrPastedAndValidateOnFocusLoss) {
    NetworkTimeoutSettings loaded;
    loaded.sendFile = 600.0;
    auto controller = std::make_shared<EditNetworkTimeoutsController>(loaded);
    EditorWindow w(new EditNetworkTimeouts(controller, false));
    auto* sendFile = w.find<QLineEdit>(QStringLiteral("timeout_sendFile"));
    ASSERT_NE(sendFile, nullptr);
    EXPECT_EQ(sendFile->text(), "600.0");
    EXPECT_TRUE(sendFile->isEnabled());
    EXPECT_FALSE(w.find<QLineEdit>(QStringLiteral("timeout_send"))->isEnabled());

    sendFile->clear();
    QTest::keyClicks(sendFile, QStringLiteral("1a2.b5"));
    EXPECT_EQ(sendFile->text(), "12.5");
    EXPECT_EQ(controller->input(QStringLiteral("Send file"))->textController.value(), "12.5");
    QApplication::clipboard()->setText(QStringLiteral("x9 y-8"));
    sendFile->paste();
    EXPECT_EQ(sendFile->text(), "12.598");

    // This text is made only of digits and points, so the filter lets it through and the parse is
    // what refuses it.
    sendFile->setText(QStringLiteral("1.2.3"));
    auto* error = w.find<QLabel>(QStringLiteral("timeout_sendFileError"));
    EXPECT_FALSE(error->isVisible());
    w.leave(sendFile);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), "Invalid timeout value. Must be valid float value");
    EXPECT_EQ(controller->getUpdatedValue()->sendFile, 600.0);

    sendFile->setText(QStringLiteral("30"));
    QTest::keyClick(sendFile, Qt::Key_Return);
    EXPECT_FALSE(error->isVisible());
    EXPECT_EQ(controller->getUpdatedValue()->sendFile, 30.0);
}

// The rows stay hidden until the override box is ticked. Each row then shows its default, disabled
// until its own timeoutEnabled_ box is ticked, and only the ticked send row contributes.
TEST(TimeoutsViewTest, TheOverrideBoxShowsTheFieldsAndEachBoxEnablesItsField) {
    auto controller = std::make_shared<EditNetworkTimeoutsController>(std::nullopt);
    EditorWindow w(new EditNetworkTimeouts(controller, false));
    auto* override = w.find<QCheckBox>(QStringLiteral("overrideNetworkTimeout"));
    auto* send = w.find<QLineEdit>(QStringLiteral("timeout_send"));
    EXPECT_FALSE(send->isVisible());
    override->click();
    EXPECT_TRUE(controller->overrideStream.value());
    EXPECT_TRUE(send->isVisible());
    EXPECT_EQ(send->text(), "120.0");
    EXPECT_FALSE(send->isEnabled());
    w.find<QCheckBox>(QStringLiteral("timeoutEnabled_send"))->click();
    EXPECT_TRUE(send->isEnabled());
    send->setText(QStringLiteral("33"));
    NetworkTimeoutSettings expected;
    expected.send = 33.0;
    EXPECT_EQ(controller->getUpdatedValue(), expected);

    // A new load rebuilds the rows from the record.
    NetworkTimeoutSettings other;
    other.receive = 4.0;
    controller->setTimeouts(other);
    auto* receive = visibleChild<QLineEdit>(w.window.get(), QStringLiteral("timeout_receive"));
    ASSERT_NE(receive, nullptr);
    EXPECT_EQ(receive->text(), "4.0");
    EXPECT_TRUE(receive->isEnabled());
    EXPECT_TRUE(visibleChild<QCheckBox>(w.window.get(), QStringLiteral("timeoutEnabled_receive"))->isChecked());
}

// Under the app theme, a disabled field, its label and its helper text must differ in colour from
// the enabled ones for each listed role. The ticked sendFile row and the unticked send row give
// one of each.
TEST(TimeoutsViewTest, UntickedFieldsLookDisabled) {
    test_support::AppThemeScope theme;
    NetworkTimeoutSettings loaded;
    loaded.sendFile = 600.0;
    auto controller = std::make_shared<EditNetworkTimeoutsController>(loaded);
    EditorWindow w(new EditNetworkTimeouts(controller, false));
    struct Part {
        const char* enabled;
        const char* disabled;
        QPalette::ColorRole role;
    };
    for (const Part& p : {Part{"timeout_sendFile", "timeout_send", QPalette::Text},
                          Part{"timeout_sendFile", "timeout_send", QPalette::Base},
                          Part{"timeout_sendFile", "timeout_send", QPalette::PlaceholderText},
                          Part{"timeout_sendFileLabel", "timeout_sendLabel", QPalette::WindowText},
                          Part{"timeout_sendFileHelper", "timeout_sendHelper", QPalette::WindowText}}) {
        SCOPED_TRACE(std::string(p.disabled) + " " + std::to_string(p.role));
        auto* on = w.find(QLatin1String(p.enabled));
        auto* off = w.find(QLatin1String(p.disabled));
        ASSERT_NE(on, nullptr);
        ASSERT_NE(off, nullptr);
        ASSERT_TRUE(on->isEnabled());
        ASSERT_FALSE(off->isEnabled());
        // Polishing applies the style before the palettes are read.
        on->ensurePolished();
        off->ensurePolished();
        EXPECT_NE(off->palette().color(QPalette::Disabled, p.role), on->palette().color(QPalette::Active, p.role));
    }
}

// Application mode builds neither the override box nor the per-field boxes, and enables every
// field. That includes a field the stored record lacked, which shows its default.
TEST(TimeoutsViewTest, ApplicationModeShowsNoBoxesAndEveryFieldIsEditable) {
    NetworkTimeoutSettings stored = NetworkTimeoutSettings::defaults();
    stored.sendFile.reset();
    auto controller = std::make_shared<EditNetworkTimeoutsController>(stored, true);
    EditorWindow w(new EditNetworkTimeouts(controller, true));
    EXPECT_EQ(w.find<QCheckBox>(QStringLiteral("overrideNetworkTimeout")), nullptr);
    EXPECT_EQ(w.find<QCheckBox>(QStringLiteral("timeoutEnabled_sendFile")), nullptr);
    auto* sendFile = w.find<QLineEdit>(QStringLiteral("timeout_sendFile"));
    EXPECT_TRUE(sendFile->isEnabled());
    EXPECT_EQ(sendFile->text(), "500.0");
}

// In range mode skipUnknown is hidden until the override box is ticked, and restoreCvitekFirmware
// is not built at all. Ticking a family shows its kind box with three kinds; the password kind
// hides the login and masks the password. A login typed under login-password survives a switch
// back to password. The api-key kind relabels the password field and caps typing at 64 characters.
TEST(UnlockViewTest, KindsShowTheirFieldsAndTheKeyFieldRefusesA65thCharacter) {
    auto controller = std::make_shared<EditUnlockSettingsController>(std::nullopt, false);
    EditorWindow w(new EditUnlockMethod(controller, false));
    EXPECT_FALSE(w.find<QCheckBox>(QStringLiteral("skipUnknownMiners"))->isVisible());
    w.find<QCheckBox>(QStringLiteral("overrideUnlockMethod"))->click();
    EXPECT_TRUE(w.find<QCheckBox>(QStringLiteral("skipUnknownMiners"))->isChecked());
    EXPECT_EQ(w.find<QCheckBox>(QStringLiteral("restoreCvitekFirmware")), nullptr);

    auto* enabled = w.find<QCheckBox>(QStringLiteral("unlockEnabled_avalon"));
    auto* kind = w.find<QComboBox>(QStringLiteral("unlockType_avalon"));
    auto* login = w.find<QLineEdit>(QStringLiteral("unlockLogin_avalon"));
    auto* password = w.find<QLineEdit>(QStringLiteral("unlockPassword_avalon"));
    EXPECT_FALSE(kind->isVisible());
    enabled->click();
    ASSERT_TRUE(kind->isVisible());
    EXPECT_EQ(kind->count(), 3);
    EXPECT_EQ(kind->itemText(0), "Password");
    EXPECT_EQ(kind->itemText(1), "Login and password");
    EXPECT_EQ(kind->itemText(2), "Api key");
    EXPECT_FALSE(login->isVisible());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->placeholderText(), "Enter unlocking password");

    kind->setCurrentIndex(1);
    EXPECT_TRUE(login->isVisible());
    EXPECT_EQ(login->placeholderText(), "Enter unlocking login and password");
    EXPECT_EQ(password->placeholderText(), "Enter unlocking login and password");
    QTest::keyClicks(login, QStringLiteral("root"));
    kind->setCurrentIndex(0);
    EXPECT_FALSE(login->isVisible());
    EXPECT_EQ(controller->method(MinerTypeEnum::avalon)->getUpdatedValue()->login, "root");

    kind->setCurrentIndex(2);
    EXPECT_EQ(w.find<QLabel>(QStringLiteral("unlockPassword_avalonLabel"))->text(), "Api key");
    EXPECT_EQ(password->placeholderText(), "Enter unlocking api key");
    QTest::keyClicks(password, QString(65, QLatin1Char('k')));
    EXPECT_EQ(password->text().size(), 64);
    EXPECT_EQ(controller->method(MinerTypeEnum::avalon)->passwordController.value().size(), 64);
    EXPECT_EQ(w.find<QLabel>(QStringLiteral("unlockPassword_avalonCounter"))->text(), "64/64");
    // A paste keeps what fits.
    password->clear();
    QTest::keyClicks(password, QStringLiteral("ab"));
    password->home(false);
    // "ab" is already there and the cursor is at the start, so the 70 pasted characters are cut to
    // the 62 that still fit in 64. The cursor lands right after them.
    QApplication::clipboard()->setText(QString(70, QLatin1Char('p')));
    password->paste();
    EXPECT_EQ(password->text(), QString(62, QLatin1Char('p')) + QStringLiteral("ab"));
    EXPECT_EQ(password->cursorPosition(), 62);
}

// A stored secret of 70 characters, longer than the 64 cap, is shown whole and kept in the
// controller. This holds in both modes and when a password is switched to the api-key kind, and
// the counter reads 70/64. While over the cap, typing at the end adds nothing; backspace shortens
// the secret to 69, and the next key is refused again. The result keeps the stored kind and the
// 69-character text.
TEST(UnlockViewTest, StoredSecretsLongerThanTheKeyLimitAreShownAndKeptWhole) {
    const QString secret(70, QLatin1Char('s'));
    struct Case {
        const char* name;
        UnlockTypeEnum stored;
        bool isGlobalSettings;
    };
    for (const Case& c : {Case{"key, application", UnlockTypeEnum::apiKey, true},
                          Case{"key, range", UnlockTypeEnum::apiKey, false},
                          Case{"password switched to a key and back", UnlockTypeEnum::password, false}}) {
        SCOPED_TRACE(c.name);
        UnlockSettings stored;
        stored.minersUnlock[MinerTypeEnum::avalon] = UnlockMethod{c.stored, secret, std::nullopt};
        auto controller = std::make_shared<EditUnlockSettingsController>(stored, c.isGlobalSettings);
        EditorWindow w(new EditUnlockMethod(controller, c.isGlobalSettings));
        auto* password = w.find<QLineEdit>(QStringLiteral("unlockPassword_avalon"));
        auto* kind = w.find<QComboBox>(QStringLiteral("unlockType_avalon"));
        EXPECT_EQ(password->text(), secret);
        if (c.stored == UnlockTypeEnum::password) {
            kind->setCurrentIndex(2);
            EXPECT_EQ(password->text(), secret);
        }
        EXPECT_EQ(w.find<QLabel>(QStringLiteral("unlockPassword_avalonCounter"))->text(), "70/64");
        EXPECT_EQ(controller->method(MinerTypeEnum::avalon)->passwordController.value(), secret);

        // Typing may shorten it, never lengthen it.
        password->setFocus();
        password->end(false);
        QTest::keyClicks(password, QStringLiteral("x"));
        EXPECT_EQ(password->text(), secret);
        QTest::keyClick(password, Qt::Key_Backspace);
        QTest::keyClicks(password, QStringLiteral("x"));
        EXPECT_EQ(password->text(), secret.left(69));
        EXPECT_EQ(w.find<QLabel>(QStringLiteral("unlockPassword_avalonCounter"))->text(), "69/64");

        // Switches back to the password kind before reading, so the stored kind is what comes out.
        if (c.stored == UnlockTypeEnum::password) kind->setCurrentIndex(0);
        const auto updated = controller->getUpdatedValue();
        ASSERT_TRUE(updated.has_value());
        EXPECT_EQ(updated->minersUnlock.at(MinerTypeEnum::avalon)->password, secret.left(69));
        EXPECT_EQ(updated->minersUnlock.at(MinerTypeEnum::avalon)->type, c.stored);
    }
}

// Application mode has no override box but shows restoreCvitekFirmware, and clicking it makes the
// result's flag false. The defaults tick all four families, and stockAntminer's login-password
// kind shows its login.
TEST(UnlockViewTest, ApplicationModeShowsTheRestoreBoxAndEveryFamily) {
    auto controller = std::make_shared<EditUnlockSettingsController>(UnlockSettings::defaults(), true);
    EditorWindow w(new EditUnlockMethod(controller, true));
    EXPECT_EQ(w.find<QCheckBox>(QStringLiteral("overrideUnlockMethod")), nullptr);
    auto* restore = w.find<QCheckBox>(QStringLiteral("restoreCvitekFirmware"));
    ASSERT_NE(restore, nullptr);
    EXPECT_TRUE(restore->isVisible());
    EXPECT_EQ(restore->text(), "Restart CV firmware on discover");
    restore->click();
    EXPECT_FALSE(controller->getUpdatedValue()->restoreCvitekFirmware.value());
    for (const char* key : {"quorrel", "stockAntminer", "avalon", "whatsMiner"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(w.find<QCheckBox>(QStringLiteral("unlockEnabled_") + key)->isChecked());
    }
    EXPECT_EQ(w.find<QLineEdit>(QStringLiteral("unlockLogin_stockAntminer"))->text(), "tulk");
    EXPECT_TRUE(w.find<QLineEdit>(QStringLiteral("unlockLogin_stockAntminer"))->isVisible());
}

namespace {

// Stores the dialog's answer in the shared result. The outer optional tells whether the coroutine
// has finished; the inner one holds yes, no or no answer.
QCoro::Task<void> askInto(QWidget* context, std::shared_ptr<std::optional<std::optional<bool>>> result) {
    *result = co_await YesNoDialog::ask(context, QStringLiteral("Are you sure you want to delete selected ranges?"));
}

}  // namespace

// For each way of closing, the dialog shows its message with yes left of no, and there is no
// answer yet. Yes gives true and no gives false, while a click on the backdrop beside the card, or
// Escape, gives nullopt. Each case waits for the dialog to be removed, so the next case finds a
// new one.
TEST(YesNoDialogTest, AnswersYesNoOrNothingWhenClosedBesideTheCard) {
    auto window = std::make_unique<QWidget>();
    OverlayHost::attach(window.get());
    ASSERT_TRUE(showWindow(window.get(), QSize(800, 600)));
    struct Case {
        const char* action;
        std::optional<bool> answer;
    };
    for (const Case& c : {Case{"yesButton", true}, Case{"noButton", false}, Case{"backdrop", std::nullopt},
                          Case{"escape", std::nullopt}}) {
        SCOPED_TRACE(c.action);
        auto result = std::make_shared<std::optional<std::optional<bool>>>();
        // The coroutine is detached, so the test waits for its answer with spinUntil instead of
        // awaiting it.
        detach(askInto(window.get(), result), QStringLiteral("test question"));
        auto* dialog = window->findChild<YesNoDialog*>(QStringLiteral("yesNoDialog"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("yesNoMessage"))->text(),
                  "Are you sure you want to delete selected ranges?");
        auto* yes = dialog->findChild<QPushButton*>(QStringLiteral("yesButton"));
        auto* no = dialog->findChild<QPushButton*>(QStringLiteral("noButton"));
        spinUntil([&] { return yes->isVisible(); });
        EXPECT_LT(yes->mapTo(dialog, QPoint()).x(), no->mapTo(dialog, QPoint()).x());
        EXPECT_FALSE(result->has_value());
        const QString action = QString::fromLatin1(c.action);
        if (action == "backdrop") {
            auto* beside = window->findChild<QWidget*>(QStringLiteral("dialogBackdrop"));
            ASSERT_NE(beside, nullptr);
            // The click lands near the backdrop's corner, away from the card.
            click(beside, QPoint(3, 3));
        } else if (action == "escape") {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            dialog->findChild<QPushButton*>(action)->click();
        }
        ASSERT_TRUE(spinUntil([&] { return result->has_value(); }));
        EXPECT_EQ(**result, c.answer);
        ASSERT_TRUE(spinUntil([&] { return window->findChild<YesNoDialog*>() == nullptr; }));
    }
}
