/*
 * Exercises the program's dialogs in an offscreen window that has the application's theme applied.
 * Each test starts a dialog function as a coroutine through the pending helpers, finds the shown
 * dialog by object name, and answers it by clicks, keys or typed text. It then runs the event loop
 * until the coroutine's result is in. The cases cover the confirm, none-unlocked, unlock, API key
 * and password change dialogs, the masking of secret inputs, API key validation, and the error
 * lines that appear on submit and clear on change.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/widget_test_support.h"
#include "tests/toolkit/dialogs/dialog_test_support.h"
#include "toolkit/app/app_theme.h"
#include "toolkit/view/component/secret_line_edit.h"
#include "toolkit/view/dialog/api_key_input.h"
#include "toolkit/view/dialog/dialog_add_api_key.h"
#include "toolkit/view/dialog/dialog_confirm.h"
#include "toolkit/view/dialog/dialog_none_unlocked.h"
#include "toolkit/view/dialog/dialog_password_change.h"
#include "toolkit/view/dialog/dialog_remove_api_key.h"
#include "toolkit/view/dialog/dialog_unlock.h"

using namespace dialog_test;
using test_support::spinUntil;

namespace {

// A 16-character key of letters; it builds the valid 32-character key and the keys that are one
// character too short, too long or malformed.
const QString k16 = QStringLiteral("abcdefghABCDEFGH");
// 32 characters, the length the API key check accepts.
const QString k32 = k16 + QStringLiteral("01234567ijklmnop");

class DialogsTest : public ::testing::Test {
protected:
    // The window's own look (its style sheet included), as the program has it.
    static void SetUpTestSuite() { AppTheme::apply(*qApp); }

    // Each test gets a fresh 1000x700 window as the dialogs' parent, and stops at once if the
    // window cannot be shown.
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->setObjectName(QStringLiteral("testWindow"));
        ASSERT_TRUE(widget_test_support::showWindow(window.get(), QSize(1000, 700)));
    }
    void TearDown() override { window.reset(); }

    // Runs the event loop until the dialog function's coroutine has finished; false if it does not
    // finish within spinUntil's default wait.
    template <typename T>
    static bool finished(const std::shared_ptr<Pending<T>>& pending) {
        return spinUntil([&] { return pending->done; });
    }

    std::unique_ptr<QWidget> window;
};

// The texts of the dialog's row of buttons, left to right as shown.
std::vector<QString> buttonOrder(QDialog* dialog) {
    // A dialog that is not an AppDialog gives an empty list, which fails any comparison with the
    // expected texts.
    auto* appDialog = qobject_cast<AppDialog*>(dialog);
    if (appDialog == nullptr) return {};
    auto buttons = appDialog->buttons();
    // Sorted by x position, so the order is the one on screen and not the order the dialog keeps
    // its buttons in.
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    std::vector<QString> texts;
    for (auto* button : buttons) texts.push_back(button->text());
    return texts;
}

TEST_F(DialogsTest, ConfirmIsTrueOnlyOnOk) {
    struct Case {
        const char* how;
        bool expected;
    };
    // Four ways to close the confirm dialog; only the OK button gives true.
    for (const Case& c : {Case{"ok", true}, Case{"cancel", false}, Case{"escape", false}, Case{"beside", false}}) {
        SCOPED_TRACE(c.how);
        auto answer =
            start(dialogConfirm(window.get(), QStringLiteral("Reboot 2 miners?"), QStringLiteral("Reboot miner")));
        QDialog* dialog = waitForDialog(QStringLiteral("dialogConfirm"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(labelText(dialog, QStringLiteral("dialogTitle")), QStringLiteral("Reboot miner"));
        EXPECT_EQ(labelText(dialog, QStringLiteral("dialogContent")), QStringLiteral("Reboot 2 miners?"));
        EXPECT_EQ(buttonOrder(dialog), (std::vector<QString>{QStringLiteral("Cancel"), QStringLiteral("OK")}));
        const std::string how = c.how;
        if (how == "ok") clickButton(dialog, QStringLiteral("dialogOk"));
        if (how == "cancel") clickButton(dialog, QStringLiteral("dialogCancel"));
        if (how == "escape") QTest::keyClick(dialog, Qt::Key_Escape);
        // The click goes through the platform window; 20 ms later the dialog must still be shown,
        // and Escape then closes it, so this case also ends with false.
        if (how == "beside") {
            clickBeside(window.get());
            test_support::spinFor(std::chrono::milliseconds(20));
            EXPECT_TRUE(dialog->isVisible()) << "a tap beside it does not close it";
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
        ASSERT_TRUE(finished(answer));
        EXPECT_EQ(*answer->value, c.expected);
    }
}

TEST_F(DialogsTest, ConfirmOfAPageThatGoesAwayIsFalse) {
    // A page owned by the test window, deleted while its confirm dialog is still open.
    auto page = new QWidget(window.get());
    auto answer = start(dialogConfirm(page, QStringLiteral("m"), QStringLiteral("t")));
    ASSERT_NE(waitForDialog(QStringLiteral("dialogConfirm")), nullptr);
    // Deleting the parent page while the dialog waits must still finish the coroutine, and the
    // answer is false.
    delete page;
    ASSERT_TRUE(finished(answer));
    EXPECT_FALSE(*answer->value);
}

TEST_F(DialogsTest, NoneUnlockedShowsItsTextAndClosesOnOk) {
    // This dialog answers nothing, so startVoid only records that it finished.
    auto closed = startVoid(dialogNoneUnlocked(window.get()));
    QDialog* dialog = waitForDialog(QStringLiteral("dialogNoneUnlocked"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(labelText(dialog, QStringLiteral("dialogTitle")), QStringLiteral("No unlocked miners"));
    EXPECT_EQ(labelText(dialog, QStringLiteral("dialogContent")),
              QStringLiteral("Unlock some miners first to change settings.\nYou can use different passwords\n"
                             "one by one to unlock all miners"));
    EXPECT_EQ(buttonOrder(dialog), std::vector<QString>{QStringLiteral("OK")});
    clickButton(dialog, QStringLiteral("noneUnlockedOk"));
    EXPECT_TRUE(finished(closed));
}

TEST_F(DialogsTest, UnlockReturnsOnlyTheCredentialOfItsMode) {
    {
        SCOPED_TRACE("password, Enter");
        // Password mode is the default: the API key input is hidden, skip-unlocked is ticked, and
        // Return in the password input submits.
        auto answer = start(dialogUnlock(window.get()));
        QDialog* dialog = waitForDialog(QStringLiteral("dialogUnlock"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(labelText(dialog, QStringLiteral("dialogTitle")), QStringLiteral("Unlock miners password"));
        EXPECT_EQ(input(dialog, QStringLiteral("unlockPassword"))->placeholderText(), QStringLiteral("Password"));
        EXPECT_FALSE(dialog->findChild<QLineEdit*>(QStringLiteral("unlockApiKey"))->isVisible());
        EXPECT_TRUE(dialog->findChild<QCheckBox*>(QStringLiteral("unlockSkipUnlocked"))->isChecked());
        type(dialog, QStringLiteral("unlockPassword"), QStringLiteral("secret"));
        QTest::keyClick(input(dialog, QStringLiteral("unlockPassword")), Qt::Key_Return);
        ASSERT_TRUE(finished(answer));
        ASSERT_TRUE(answer->value->has_value());
        // The expected fields are the password, an empty API key and the skip flag, here true.
        EXPECT_EQ(**answer->value, (AuthData{QStringLiteral("secret"), QString(), true}));
    }
    {
        SCOPED_TRACE("password typed, then an API key");
        auto answer = start(dialogUnlock(window.get()));
        QDialog* dialog = waitForDialog(QStringLiteral("dialogUnlock"));
        ASSERT_NE(dialog, nullptr);
        type(dialog, QStringLiteral("unlockPassword"), QStringLiteral("stale"));
        // Switching to API key mode hides the password input and the switch button; the password
        // typed earlier does not reach the answer.
        clickButton(dialog, QStringLiteral("unlockUseApiKey"));
        EXPECT_EQ(labelText(dialog, QStringLiteral("dialogTitle")), QStringLiteral("Paste api key"));
        EXPECT_EQ(labelText(dialog, QStringLiteral("unlockApiKeyNote")),
                  QStringLiteral("Api key is 32 chars length string"));
        EXPECT_FALSE(input(dialog, QStringLiteral("unlockPassword"))->isVisible());
        EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("unlockUseApiKey"))->isVisible());
        EXPECT_EQ(input(dialog, QStringLiteral("unlockApiKey"))->placeholderText(), QStringLiteral("Api Key"));
        type(dialog, QStringLiteral("unlockApiKey"), k32);
        // Clicking the ticked checkbox unticks it, so the answer carries false.
        dialog->findChild<QCheckBox*>(QStringLiteral("unlockSkipUnlocked"))->click();
        clickButton(dialog, QStringLiteral("unlockOk"));
        ASSERT_TRUE(finished(answer));
        ASSERT_TRUE(answer->value->has_value());
        EXPECT_EQ(**answer->value, (AuthData{QString(), k32, false}));
    }
    {
        SCOPED_TRACE("reopened fresh, then cancelled");
        auto answer = start(dialogUnlock(window.get()));
        QDialog* dialog = waitForDialog(QStringLiteral("dialogUnlock"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(labelText(dialog, QStringLiteral("dialogTitle")), QStringLiteral("Unlock miners password"));
        // The reopened dialog starts empty and in password mode, so nothing from the previous case
        // is kept.
        EXPECT_TRUE(input(dialog, QStringLiteral("unlockPassword"))->text().isEmpty());
        EXPECT_TRUE(dialog->findChild<QCheckBox*>(QStringLiteral("unlockSkipUnlocked"))->isChecked());
        type(dialog, QStringLiteral("unlockPassword"), QStringLiteral("typed"));
        clickBeside(window.get());
        test_support::spinFor(std::chrono::milliseconds(20));
        EXPECT_TRUE(dialog->isVisible()) << "a tap beside it does not close it";
        // Cancel gives an empty optional rather than an empty credential.
        clickButton(dialog, QStringLiteral("unlockCancel"));
        ASSERT_TRUE(finished(answer));
        EXPECT_FALSE(answer->value->has_value());
    }
}

TEST_F(DialogsTest, EverySecretIsMaskedWithAControlToRevealIt) {
    struct Case {
        const char* dialogName;
        std::vector<const char*> inputs;
    };
    const std::vector<Case> cases = {
        {"dialogUnlock", {"unlockPassword", "unlockApiKey"}},
        {"dialogAddApiKey", {"apiKeyInput"}},
        {"dialogRemoveApiKey", {"apiKeyInput"}},
        {"dialogPasswordChange", {"currentPasswordInput", "newPasswordInput", "repeatPasswordInput"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialogName);
        const QString name = QString::fromLatin1(c.dialogName);
        // The dialogs answer different types; a shared_ptr<void> keeps any of the pending results
        // alive for one pass of the loop.
        std::shared_ptr<void> answer;
        if (name == QLatin1String("dialogUnlock")) answer = start(dialogUnlock(window.get()));
        if (name == QLatin1String("dialogAddApiKey")) answer = start(dialogAddApiKey(window.get(), 1, "S19"));
        if (name == QLatin1String("dialogRemoveApiKey")) answer = start(dialogRemoveApiKey(window.get(), 1, "S19"));
        if (name == QLatin1String("dialogPasswordChange")) answer = start(dialogPasswordChange(window.get(), 1, "S19"));
        QDialog* dialog = waitForDialog(name);
        ASSERT_NE(dialog, nullptr);
        // The unlock dialog's API key input is hidden until the mode is switched, so the switch
        // comes first.
        if (name == QLatin1String("dialogUnlock")) clickButton(dialog, QStringLiteral("unlockUseApiKey"));
        for (const char* inputName : c.inputs) {
            SCOPED_TRACE(inputName);
            auto* edit = dialog->findChild<SecretLineEdit*>(QString::fromLatin1(inputName));
            ASSERT_NE(edit, nullptr);
            edit->setText(QStringLiteral("abc1"));
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            // Four characters show as four bullet characters (U+2022) while masked.
            EXPECT_EQ(edit->displayText(), QString(4, QChar(0x2022)));
            auto* reveal = edit->findChild<QAction*>(QStringLiteral("revealSecret"));
            ASSERT_NE(reveal, nullptr);
            // The reveal action toggles: the first trigger shows the text, and the second masks it
            // again.
            reveal->trigger();
            EXPECT_EQ(edit->displayText(), QStringLiteral("abc1"));
            reveal->trigger();
            EXPECT_EQ(edit->displayText(), QString(4, QChar(0x2022)));
        }
        // Escape closes each dialog, and it must be gone before the next case looks up its own by
        // name.
        QTest::keyClick(dialog, Qt::Key_Escape);
        EXPECT_TRUE(spinUntil([&] { return shownDialog(name) == nullptr; }));
    }
}

TEST(ApiKeyInput, ValidatesTheKeyAsTyped) {
    struct Case {
        QString key;
        std::optional<QString> error;
    };
    // An empty key gives the empty error, and 31 or 33 characters give the length error. The last
    // two keys are 32 characters (16 + 1 + 15, and 1 + 31), but a dash or a leading space gives
    // the invalid error.
    const std::vector<Case> cases = {
        {QString(), QStringLiteral("Can not be empty")},
        {k32, std::nullopt},
        {k32.left(31), QStringLiteral("Api Key have to be 32 char len")},
        {k32 + QStringLiteral("x"), QStringLiteral("Api Key have to be 32 char len")},
        {k16 + QStringLiteral("-") + k16.left(15), QStringLiteral("Api Key invalid")},
        {QStringLiteral(" ") + k32.left(31), QStringLiteral("Api Key invalid")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        EXPECT_EQ(ApiKeyInput::validate(c.key), c.error);
    }
}

TEST_F(DialogsTest, AddApiKeyChecksBothInputsOnEverySubmit) {
    struct Step {
        QString typedKey;  // replaces the key input's text (typed key by key)
        QString description;
        // The expected error lines after the submit; an empty string means the label shows
        // nothing.
        QString keyError;
        QString descriptionError;
    };
    auto answer = start(dialogAddApiKey(window.get(), 3, QStringLiteral("Antminer S19")));
    QDialog* dialog = waitForDialog(QStringLiteral("dialogAddApiKey"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(labelText(dialog, QStringLiteral("dialogTitle")),
              QStringLiteral("Add Api Key for 3 miners\nAntminer S19"));
    EXPECT_EQ(buttonOrder(dialog), (std::vector<QString>{QStringLiteral("Cancel"), QStringLiteral("OK")}));
    // A window of its own: the focus is there once the platform has activated it.
    EXPECT_TRUE(spinUntil([&] { return QApplication::focusWidget() == input(dialog, QStringLiteral("apiKeyInput")); }));

    // Each step retypes the key, sets the description and submits. An empty key and a blank
    // description both fail as empty. A 31-character key fails on length while "d" passes. A
    // 33-character key fails on length while a single space counts as empty.
    const std::vector<Step> steps = {
        {QString(), QStringLiteral("   "), QStringLiteral("Can not be empty"), QStringLiteral("Can not be empty")},
        {k32.left(31), QStringLiteral("d"), QStringLiteral("Api Key have to be 32 char len"), QString()},
        {k32 + QStringLiteral("Z"), QStringLiteral(" "), QStringLiteral("Api Key have to be 32 char len"),
         QStringLiteral("Can not be empty")},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.typedKey.toStdString() + " / '" + step.description.toStdString() + "'");
        input(dialog, QStringLiteral("apiKeyInput"))->clear();
        type(dialog, QStringLiteral("apiKeyInput"), step.typedKey);
        // The counter shows the typed length over 32, for example 31/32 in the second step.
        EXPECT_EQ(labelText(dialog, QStringLiteral("apiKeyCounter")),
                  QStringLiteral("%1/32").arg(step.typedKey.size()));
        input(dialog, QStringLiteral("descriptionInput"))->setText(step.description);
        clickButton(dialog, QStringLiteral("dialogOk"));
        EXPECT_TRUE(spinUntil([&] {
            return labelText(dialog, QStringLiteral("apiKeyError")) == step.keyError &&
                   labelText(dialog, QStringLiteral("descriptionError")) == step.descriptionError;
        })) << labelText(dialog, QStringLiteral("apiKeyError")).toStdString() << " | "
            << labelText(dialog, QStringLiteral("descriptionError")).toStdString();
        // A submit with any error leaves the dialog open.
        EXPECT_TRUE(dialog->isVisible());
    }

    {
        SCOPED_TRACE("a change clears its own error only");
        // Typing into the description clears its own error, while the key error from the last step
        // stays.
        type(dialog, QStringLiteral("descriptionInput"), QStringLiteral("x"));
        EXPECT_TRUE(spinUntil([&] { return labelText(dialog, QStringLiteral("descriptionError")).isEmpty(); }));
        EXPECT_EQ(labelText(dialog, QStringLiteral("apiKeyError")), QStringLiteral("Api Key have to be 32 char len"));
    }

    // A dash, typed or pasted, is dropped: 16 + "-" + 16 gives a 32-character key.
    input(dialog, QStringLiteral("apiKeyInput"))->clear();
    // Typing and insert() cover both ways a dash can arrive.
    type(dialog, QStringLiteral("apiKeyInput"), k16 + QStringLiteral("-"));
    input(dialog, QStringLiteral("apiKeyInput"))->insert(QStringLiteral("01234567-ijklmnop"));
    EXPECT_EQ(input(dialog, QStringLiteral("apiKeyInput"))->text(), k32);
    // The surrounding spaces and tab are trimmed, so the answer holds "farm key".
    input(dialog, QStringLiteral("descriptionInput"))->setText(QStringLiteral("  farm key \t"));
    clickButton(dialog, QStringLiteral("dialogOk"));
    ASSERT_TRUE(finished(answer));
    ASSERT_TRUE(answer->value->has_value());
    EXPECT_EQ(**answer->value, (AddApiKey{k32, QStringLiteral("farm key")}));
}

TEST_F(DialogsTest, RemoveApiKeyAnswersTheKeyWithAnEmptyDescription) {
    auto answer = start(dialogRemoveApiKey(window.get(), 1, QStringLiteral("no data")));
    QDialog* dialog = waitForDialog(QStringLiteral("dialogRemoveApiKey"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(labelText(dialog, QStringLiteral("dialogTitle")), QStringLiteral("Remove Api Key for 1 miners\nno data"));
    // This dialog has no description input, and its answer carries an empty description.
    EXPECT_EQ(input(dialog, QStringLiteral("descriptionInput")), nullptr);
    clickButton(dialog, QStringLiteral("dialogOk"));
    // Submitting an empty key shows the empty error; typing a valid key clears it before the
    // second submit succeeds.
    EXPECT_TRUE(spinUntil(
        [&] { return labelText(dialog, QStringLiteral("apiKeyError")) == QStringLiteral("Can not be empty"); }));
    type(dialog, QStringLiteral("apiKeyInput"), k32);
    EXPECT_TRUE(spinUntil([&] { return labelText(dialog, QStringLiteral("apiKeyError")).isEmpty(); }));
    clickButton(dialog, QStringLiteral("dialogOk"));
    ASSERT_TRUE(finished(answer));
    ASSERT_TRUE(answer->value->has_value());
    EXPECT_EQ(**answer->value, (AddApiKey{k32, QString()}));
}

TEST_F(DialogsTest, InputDialogsCloseWithNoneOnATapBeside) {
    // Valid inputs are filled first, so the empty answer comes from the tap beside and not from a
    // failed check.
    auto expectNoneOnTapBeside = [this](auto answer, const QString& name) {
        SCOPED_TRACE(name.toStdString());
        QDialog* dialog = waitForDialog(name);
        ASSERT_NE(dialog, nullptr);
        if (auto* key = input(dialog, QStringLiteral("apiKeyInput"))) key->setText(k32);
        if (auto* description = input(dialog, QStringLiteral("descriptionInput"))) description->setText("d");
        clickBeside(window.get());
        ASSERT_TRUE(finished(answer));
        EXPECT_FALSE(answer->value->has_value());
    };
    expectNoneOnTapBeside(start(dialogAddApiKey(window.get(), 1, "m")), QStringLiteral("dialogAddApiKey"));
    expectNoneOnTapBeside(start(dialogRemoveApiKey(window.get(), 1, "m")), QStringLiteral("dialogRemoveApiKey"));
    expectNoneOnTapBeside(start(dialogPasswordChange(window.get(), 1, "m")), QStringLiteral("dialogPasswordChange"));
}

// One password dialog driven through the steps of a case: each step sets the
// three inputs (nullptr keeps the input), submits and expects the three lines.
struct PasswordStep {
    const char* current;
    const char* next;
    const char* repeated;
    // The texts expected on the three error lines after this step's submit; "" means an empty
    // line.
    const char* currentError;
    const char* newError;
    const char* repeatError;
};

TEST_F(DialogsTest, PasswordChangeStopsAtTheFirstFailure) {
    struct Case {
        const char* name;
        std::vector<PasswordStep> steps;
        std::optional<PasswordChange> answer;
    };
    const char* empty = "Can not be empty";
    const char* mismatch = "New passwords does not match";
    const char* same = "New password is same as old";
    // Each submit reports only the first failed check. The order is: empty current, empty new,
    // empty repeat, mismatch (on the repeat line), then new equal to current (on the new line);
    // case four shows mismatch coming before sameness. An unchanged input keeps its earlier error
    // line, which is why the mismatch stays in the second case after only the new input was set.
    const std::vector<Case> cases = {
        {"all empty: only the first message",
         {{"", "", "", empty, "", ""}, {"a", nullptr, nullptr, "", empty, ""}, {nullptr, "b", nullptr, "", "", empty}},
         std::nullopt},
        {"mismatch, then only the new one changed to the current",
         {{"a", "b", "a", "", "", mismatch}, {nullptr, "a", nullptr, "", same, mismatch}},
         std::nullopt},
        {"new and repeated equal to the current", {{"a", "a", "a", "", same, ""}}, std::nullopt},
        {"differing, new equal to the current", {{"a", "a", "b", "", "", mismatch}}, std::nullopt},
        {"good, compared without trimming", {{"a", "a ", "a ", "", "", ""}}, PasswordChange{"a", "a "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = start(dialogPasswordChange(window.get(), 2, QStringLiteral("S19")));
        QDialog* dialog = waitForDialog(QStringLiteral("dialogPasswordChange"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(labelText(dialog, QStringLiteral("dialogTitle")),
                  QStringLiteral("Change password for 2 miners\nS19"));
        // The current password input gets the focus once the dialog is active.
        EXPECT_TRUE(spinUntil(
            [&] { return QApplication::focusWidget() == input(dialog, QStringLiteral("currentPasswordInput")); }));
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const PasswordStep& step = c.steps[i];
            if (step.current) input(dialog, QStringLiteral("currentPasswordInput"))->setText(step.current);
            if (step.next) input(dialog, QStringLiteral("newPasswordInput"))->setText(step.next);
            if (step.repeated) input(dialog, QStringLiteral("repeatPasswordInput"))->setText(step.repeated);
            // Enter in the last input submits.
            QTest::keyClick(input(dialog, QStringLiteral("repeatPasswordInput")), Qt::Key_Return);
            // In a case that ends with an answer, the last submit closes the dialog, so its error
            // lines are not read.
            if (c.answer && i + 1 == c.steps.size()) break;
            EXPECT_TRUE(spinUntil([&] {
                return labelText(dialog, QStringLiteral("currentPasswordError")) == step.currentError &&
                       labelText(dialog, QStringLiteral("newPasswordError")) == step.newError &&
                       labelText(dialog, QStringLiteral("repeatPasswordError")) == step.repeatError;
            })) << labelText(dialog, QStringLiteral("currentPasswordError")).toStdString() << " | "
                << labelText(dialog, QStringLiteral("newPasswordError")).toStdString() << " | "
                << labelText(dialog, QStringLiteral("repeatPasswordError")).toStdString();
        }
        if (c.answer) {
            ASSERT_TRUE(finished(answer));
            // The good case answers the current and new password as typed, with the trailing space
            // kept.
            EXPECT_EQ(*answer->value, c.answer);
        } else {
            // In the failing cases the dialog stays open; Cancel then closes it with no answer.
            EXPECT_TRUE(dialog->isVisible());
            clickButton(dialog, QStringLiteral("dialogCancel"));
            ASSERT_TRUE(finished(answer));
            EXPECT_FALSE(answer->value->has_value());
        }
    }
}

}  // namespace
