/*
 * Drives the settings page in a real window. Each test opens it through openPage with stored
 * settings, types into fields found by object name, and presses Save, Load defaults or the back
 * arrow. It then checks the error labels, the refusal dialog and what the SettingsService
 * publishes, which the fixture's subscription appends to published. openPage pushes the page, so
 * the navigator depth is 2 while it shows. An accepted Save publishes once and returns to depth 1,
 * while a refused Save shows InvalidTimeoutSettingsDialog and publishes nothing. Tabs are chosen
 * by index: 0 Miners, 1 Notifications & Logging, 2 Advanced.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <ctime>
#include <memory>

#include "tests/support/navigator_window.h"
#include "tests/support/scripted_file_dialogs.h"
#include "tests/support/widget_test_support.h"
#include "toolkit/bloc/background_job.h"
#include "toolkit/screens/common/invalid_timeout_settings_dialog.h"
#include "toolkit/screens/settings/settings_screen.h"
#include "toolkit/screens/settings/tabs/settings_groups.h"
#include "toolkit/util/navigator.h"
#include "toolkit/util/overlay_host.h"

using test_support::spinUntil;
using widget_test_support::click;
using widget_test_support::visibleChild;

namespace {

class SettingsScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The build date is shown in local time.
        qputenv("TZ", "UTC");
        // tzset makes the C library take up the new TZ value for local time conversions in this
        // process.
        tzset();
    }

    void TearDown() override {
        // The subscription is cancelled before the window holding the page is destroyed, and
        // background jobs are awaited so none outlives the test; the short spin lets queued events
        // run.
        subscription.cancel();
        window.reset();
        BackgroundJob::waitForAll();
        test_support::spinFor(std::chrono::milliseconds(1));
    }

    // Each call replaces the service, window and page, so a test may call it again to reopen the
    // page with other settings; the default size of 1100 by 900 is wide enough for the
    // side-by-side group layout checked in the last test.
    void openPage(AppSettings settings = AppSettings::defaults(), std::shared_ptr<NetworkRangesCubit> ranges = nullptr,
                  QSize size = QSize(1100, 900)) {
        service = SettingsService::initialize(std::move(settings));
        subscription = service->settings().listen([this](const AppSettings& s) { published.push_back(s); });
        // Clearing after listen drops anything delivered on subscribing, so published holds only
        // values emitted from here on.
        published.clear();
        window = std::make_unique<QWidget>();
        navigator = widget_test_support::fillWithNavigator(window.get());
        screen = new SettingsScreen(service, dialogs, std::move(ranges));
        // Pushing the page raises the navigator depth from 1 to 2; pageClosed waits for it to fall
        // back.
        navigator->push(screen);
        ASSERT_TRUE(widget_test_support::showWindow(window.get(), size));
        window->activateWindow();
        // An active window is needed for the focus changes that enter relies on.
        QTest::qWaitForWindowActive(window.get());
    }

    template <typename T = QWidget>
    T* find(const QString& name) const {
        // Lookups go through visibleChild, which is why tests select a tab with showTab before
        // touching its fields.
        return visibleChild<T>(window.get(), name);
    }
    void showTab(int index) {
        find<QTabWidget>(QStringLiteral("settingsTabs"))->setCurrentIndex(index);
        // The short spin lets the tab switch and layout take effect before the next lookup.
        test_support::spinFor(std::chrono::milliseconds(10));
    }
    // Types into a field and moves the focus away from it.
    void enter(const QString& name, const QString& text) {
        auto* edit = find<QLineEdit>(name);
        ASSERT_NE(edit, nullptr) << name.toStdString();
        edit->setFocus();
        spinUntil([edit] { return edit->hasFocus(); }, std::chrono::seconds(5));
        edit->selectAll();
        QTest::keyClicks(edit, text);
        // Errors appear on focus loss, so after typing over the selected text the focus moves to
        // the Load defaults button, and the helper waits until the edit has lost it; each wait
        // gives up after five seconds.
        find<QPushButton>(QStringLiteral("loadDefaults"))->setFocus();
        spinUntil([edit] { return !edit->hasFocus(); }, std::chrono::seconds(5));
    }
    QString errorOf(const QString& name) const {
        auto* label = find<QLabel>(name + QStringLiteral("Error"));
        // A missing label yields an empty string, which the tests read as no error.
        return label != nullptr ? label->text() : QString();
    }
    void save() { find<QPushButton>(QStringLiteral("saveSettings"))->click(); }
    bool pageClosed() {
        return spinUntil([&] { return navigator->depth() == 1; });
    }

    SettingsService* service = nullptr;
    StreamSubscription subscription;
    // Every AppSettings the service emits after openPage, in order.
    std::vector<AppSettings> published;
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
    std::unique_ptr<QWidget> window;
    Navigator* navigator = nullptr;
    SettingsScreen* screen = nullptr;
};

}  // namespace

TEST_F(SettingsScreenTest, RefusedFieldsShowTheirMessageOnFocusLossAndKeepTheOldValueOnSave) {
    openPage();
    showTab(2);
    enter(QStringLiteral("threadCount"), QStringLiteral("11"));
    EXPECT_EQ(errorOf(QStringLiteral("threadCount")), "Could not be greater than 10");
    enter(QStringLiteral("threadCount"), QStringLiteral("1a.5"));
    // The field drops the letter as it is typed, so "1a.5" arrives as "1.5" and then fails as a
    // non-integer.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("threadCount"))->text(), "1.5");
    EXPECT_EQ(errorOf(QStringLiteral("threadCount")), "Invalid integer value");
    enter(QStringLiteral("taskTimeout"), QStringLiteral("400"));
    EXPECT_EQ(errorOf(QStringLiteral("taskTimeout")), "Could not be less than send file timeout (500.0)");
    enter(QStringLiteral("parallelTaskCount"), QStringLiteral("0"));
    // 0 is allowed for the parallel count, so the label stays empty.
    EXPECT_EQ(errorOf(QStringLiteral("parallelTaskCount")), "");
    showTab(1);
    enter(QStringLiteral("memoryLogsLimit"), QStringLiteral("0"));
    EXPECT_EQ(errorOf(QStringLiteral("memoryLogsLimit")), "Can not be less than 1");
    showTab(0);
    enter(QStringLiteral("statisticsRefreshTime"), QStringLiteral("0"));
    enter(QStringLiteral("rediscoveryIterations"), QStringLiteral("0"));
    // Zero passes for both the refresh time and the rediscovery count.
    EXPECT_EQ(errorOf(QStringLiteral("statisticsRefreshTime")), "");

    save();
    ASSERT_TRUE(pageClosed());
    // Refused fields keep the stored defaults (2 threads, task timeout 550.0, memory limit 256),
    // while the accepted zeros are saved.
    ASSERT_EQ(published.size(), 1u);
    const AppSettings& saved = published[0];
    EXPECT_EQ(saved.isolates.isolatesNumber, 2);
    EXPECT_EQ(saved.isolates.isolateTaskTimeout, 550.0);
    EXPECT_EQ(saved.isolates.parallelTaskCount, 0);
    EXPECT_EQ(saved.logging.memoryLogsLimit, 256);
    EXPECT_EQ(saved.minersService.statisticsRefreshTime, 0.0);
    EXPECT_EQ(saved.minersService.rediscoveryIterations, 0);
    // The service's current settings match what it published.
    EXPECT_EQ(service->currentSettings(), saved);
}

TEST_F(SettingsScreenTest, ASendFileTimeoutAboveTheTaskTimeoutRefusesTheSave) {
    openPage();
    // The Miners tab shows first, so no showTab is needed; 600 is above the default task timeout
    // of 550.0.
    enter(QStringLiteral("timeout_sendFile"), QStringLiteral("600"));
    save();
    auto* refusal = find<InvalidTimeoutSettingsDialog>(QStringLiteral("invalidTimeoutDialog"));
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->findChild<QLabel*>(QStringLiteral("invalidTimeoutTitle"))->text(), "Invalid timeout settings");
    EXPECT_EQ(refusal->findChild<QLabel*>(QStringLiteral("invalidTimeoutText"))->text(),
              "Send file timeout could not be greater than task timeout:\n\nYour current settings is:\n"
              "  Send file timeout: 600.0\n  Isolate task timeout: 550.0");
    // A click near the dialog's corner does not close it; only its OK button does.
    click(refusal, QPoint(2, 2));
    EXPECT_TRUE(refusal->isVisible());
    refusal->findChild<QPushButton*>(QStringLiteral("invalidTimeoutOk"))->click();
    ASSERT_TRUE(spinUntil(
        [&] { return find<InvalidTimeoutSettingsDialog>(QStringLiteral("invalidTimeoutDialog")) == nullptr; }));
    // After the refusal the page stays open, nothing is published, the stored send-file timeout
    // stays 500.0 and the field keeps the typed 600.
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_TRUE(published.empty());
    EXPECT_EQ(service->currentSettings().timeouts.sendFile, 500.0);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("timeout_sendFile"))->text(), "600");

    // Raising the task timeout to match lets it through.
    showTab(2);
    // Equal values pass: a task timeout of 600 against a send-file timeout of 600.
    enter(QStringLiteral("taskTimeout"), QStringLiteral("600"));
    save();
    ASSERT_TRUE(pageClosed());
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].timeouts.sendFile, 600.0);
    EXPECT_EQ(published[0].isolates.isolateTaskTimeout, 600.0);
}

TEST_F(SettingsScreenTest, TheTaskTimeoutMustCoverEveryRangesOwnSendFileTimeoutAndBeAboveZero) {
    QTemporaryDir dir;
    auto store = KeyValueStore::open(dir.path());
    NetworkTimeoutSettings own;
    own.sendFile = 600.0;
    NetworkTimeoutSettings lower;
    lower.sendFile = 520.0;
    store->put(QStringLiteral("NetworkRangesCubit"),
               nlohmann::ordered_json{{"ranges",
                                       {NetworkRange(QStringLiteral("10.0.0.1-20"), QString(), true, lower).toJson(),
                                        NetworkRange(QStringLiteral("10.0.1.1"), QString(), true, own).toJson()}}});
    auto ranges = std::make_shared<NetworkRangesCubit>(nullptr, store);
    const QString refusedText =
        "Send file timeout could not be greater than task timeout:\n\nYour current settings is:\n"
        "  Send file timeout of range 10.0.1.1: 600.0\n  Isolate task timeout: %1";
    AppSettings stored = AppSettings::defaults();
    stored.isolates.isolateTaskTimeout = 800.0;
    openPage(stored, ranges);
    showTab(2);
    // 550 clears 520.0 but not 600.0, so the message names 10.0.1.1.
    enter(QStringLiteral("taskTimeout"), QStringLiteral("550"));
    EXPECT_EQ(errorOf(QStringLiteral("taskTimeout")),
              "Could not be less than send file timeout of range 10.0.1.1 (600.0)");
    save();
    auto* refusal = find<InvalidTimeoutSettingsDialog>(QStringLiteral("invalidTimeoutDialog"));
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->findChild<QLabel*>(QStringLiteral("invalidTimeoutText"))->text(), refusedText.arg("550.0"));
    refusal->findChild<QPushButton*>(QStringLiteral("invalidTimeoutOk"))->click();
    ASSERT_TRUE(spinUntil(
        [&] { return find<InvalidTimeoutSettingsDialog>(QStringLiteral("invalidTimeoutDialog")) == nullptr; }));
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_TRUE(published.empty());
    // The Advanced tab is still shown; 600 equals the higher range's value and clears the error.
    enter(QStringLiteral("taskTimeout"), QStringLiteral("600"));
    EXPECT_EQ(errorOf(QStringLiteral("taskTimeout")), "");
    save();
    ASSERT_TRUE(pageClosed());
    EXPECT_EQ(published.at(0).isolates.isolateTaskTimeout, 600.0);

    // Stored settings below a range's own send-file timeout are refused on Save.
    stored.isolates.isolateTaskTimeout = 580.0;
    openPage(stored, ranges);
    // No field is edited here: Save still checks the stored 580.0, which is below the 600.0 of
    // 10.0.1.1.
    save();
    refusal = find<InvalidTimeoutSettingsDialog>(QStringLiteral("invalidTimeoutDialog"));
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->findChild<QLabel*>(QStringLiteral("invalidTimeoutText"))->text(), refusedText.arg("580.0"));
    refusal->findChild<QPushButton*>(QStringLiteral("invalidTimeoutOk"))->click();
    EXPECT_TRUE(published.empty());

    // A task timeout of 0 (every job would fail at once) is refused as well.
    AppSettings zero = AppSettings::defaults();
    zero.timeouts.sendFile = 0.0;
    zero.isolates.isolateTaskTimeout = 0.0;
    openPage(zero);
    showTab(2);
    // With the send-file timeout at 0 and no ranges, only the above-zero rule can refuse, and Save
    // refuses it with the same dialog.
    enter(QStringLiteral("taskTimeout"), QStringLiteral("0"));
    EXPECT_EQ(errorOf(QStringLiteral("taskTimeout")), "Must be greater than 0");
    save();
    ASSERT_NE(find<InvalidTimeoutSettingsDialog>(QStringLiteral("invalidTimeoutDialog")), nullptr);
    EXPECT_TRUE(published.empty());
}

TEST_F(SettingsScreenTest, LoadDefaultsShowsTheBuiltInValuesAndPublishesOnlyOnSave) {
    AppSettings stored = AppSettings::defaults();
    stored.isolates.isolatesNumber = 6;
    stored.timeouts.send = 3.0;
    stored.logging.fileLoggingLevel = LogLevel::trace;
    openPage(stored);
    // The stored 3.0 is shown with one decimal place.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("timeout_send"))->text(), "3.0");
    // Load defaults only fills the fields, with the built-in 120.0, 2 threads and Off file level;
    // nothing is published until Save.
    find<QPushButton>(QStringLiteral("loadDefaults"))->click();
    EXPECT_EQ(visibleChild<QLineEdit>(window.get(), QStringLiteral("timeout_send"))->text(), "120.0");
    showTab(2);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("threadCount"))->text(), "2");
    showTab(1);
    EXPECT_EQ(find<QComboBox>(QStringLiteral("fileLoggingLevel"))->currentText(), "Off");
    EXPECT_TRUE(published.empty());
    // Leaving with the back arrow changes nothing.
    find<QToolButton>(QStringLiteral("pageBack"))->click();
    ASSERT_TRUE(pageClosed());
    EXPECT_TRUE(published.empty());
    // Leaving with the back arrow leaves the stored settings as they were.
    EXPECT_EQ(service->currentSettings(), stored);

    openPage(stored);
    find<QPushButton>(QStringLiteral("loadDefaults"))->click();
    // Save after Load defaults publishes the built-in settings once.
    save();
    ASSERT_TRUE(pageClosed());
    ASSERT_EQ(published.size(), 1u);
    // The editors store texts as they stand: the password method's empty login included.
    nlohmann::ordered_json expected = AppSettings::defaults().toJson();
    expected["unlock"]["minersUnlock"]["quorrel"]["login"] = "";
    EXPECT_EQ(published[0].toJson(), expected);

    openPage(published[0]);
    showTab(2);
    enter(QStringLiteral("threadCount"), QStringLiteral("9"));
    // Reopened on the saved value, an edit of 9 is overwritten by Load defaults back to 2.
    find<QPushButton>(QStringLiteral("loadDefaults"))->click();
    EXPECT_EQ(visibleChild<QLineEdit>(window.get(), QStringLiteral("threadCount"))->text(), "2");
}

TEST_F(SettingsScreenTest, EveryApplicationTimeoutAndFamilyIsEditableEvenWhenTheStoredSettingsLackThem) {
    AppSettings stored = AppSettings::defaults();
    // The receive timeout is removed from the stored settings, and the unlock map holds only
    // quorrel.
    stored.timeouts.receive.reset();
    UnlockSettings unlock;
    unlock.minersUnlock.insert({MinerTypeEnum::quorrel, UnlockMethod::passwordMethod(QStringLiteral("brisk"))});
    stored.unlock = unlock;
    openPage(stored);
    // A missing receive timeout is shown as 15.0 and can still be edited.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("timeout_receive"))->text(), "15.0");
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("timeout_receive"))->isEnabled());
    enter(QStringLiteral("timeout_receive"), QStringLiteral("25"));
    auto* avalon = find<QCheckBox>(QStringLiteral("unlockEnabled_avalon"));
    ASSERT_NE(avalon, nullptr);
    avalon->click();
    // After ticking avalon's box, index 1 of its type list gives the login-and-password method, as
    // the saved value shows.
    find<QComboBox>(QStringLiteral("unlockType_avalon"))->setCurrentIndex(1);
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("unlockLogin_avalon")), QStringLiteral("root"));
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("unlockPassword_avalon")), QStringLiteral("s3cret"));
    find<QCheckBox>(QStringLiteral("skipUnknownMiners"))->click();
    save();
    ASSERT_TRUE(pageClosed());
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].timeouts.receive, 25.0);
    ASSERT_TRUE(published[0].unlock);
    EXPECT_EQ(published[0].unlock->minersUnlock.at(MinerTypeEnum::avalon),
              UnlockMethod::loginPassword(QStringLiteral("root"), QStringLiteral("s3cret")));
    // stockAntminer, never touched, is saved with an empty method rather than left out of the map.
    EXPECT_EQ(published[0].unlock->minersUnlock.at(MinerTypeEnum::stockAntminer), std::nullopt);
    // The click on skipUnknownMiners leaves skipUnknown false.
    EXPECT_EQ(published[0].unlock->skipUnknown, false);
}

TEST_F(SettingsScreenTest, TheLogFolderFollowsThePickerAndTheLevelsTheSelectors) {
    AppSettings stored = AppSettings::defaults();
    stored.logging.logFilesPath = QStringLiteral("/var/tmp/old-logs");
    stored.logging.memoryLoggingLevel = LogLevel::verbose;
    openPage(stored);
    showTab(1);
    auto* folder = find<QLabel>(QStringLiteral("logFilesPath"));
    EXPECT_EQ(folder->text(), "/var/tmp/old-logs");
    // The scripted dialog answers nullopt, as for a cancelled pick, so the label keeps the old
    // folder.
    dialogs->answer(std::nullopt);
    find<QPushButton>(QStringLiteral("changeLogFilesPath"))->click();
    // The picker call is recorded with its kind and title.
    ASSERT_TRUE(spinUntil([&] { return dialogs->calls.size() == 1; }));
    EXPECT_EQ(dialogs->calls[0].kind, "pickDirectory");
    EXPECT_EQ(dialogs->calls[0].title, "Pick directory you wish to store application logs");
    EXPECT_EQ(folder->text(), "/var/tmp/old-logs");
    dialogs->answer(QStringLiteral("/var/tmp/new-logs"));
    find<QPushButton>(QStringLiteral("changeLogFilesPath"))->click();
    // The second pick returns a path, and the label follows it.
    ASSERT_TRUE(spinUntil([&] { return folder->text() == "/var/tmp/new-logs"; }));

    auto* file = find<QComboBox>(QStringLiteral("fileLoggingLevel"));
    QStringList entries;
    for (int i = 0; i < file->count(); ++i) entries << file->itemText(i);
    // The file-level list in order; it does not include Verbose.
    EXPECT_EQ(entries, QStringList({"All", "Trace", "Debug", "Info", "Warning", "Error", "Fatal", "Off"}));
    file->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the test emits it itself to pass the choice on.
    emit file->activated(1);
    // A level the list does not offer is shown and kept.
    auto* memory = find<QComboBox>(QStringLiteral("memoryLoggingLevel"));
    // The stored verbose level is shown even though the list does not offer it, and Save keeps it.
    EXPECT_EQ(memory->currentText(), "Verbose");
    save();
    ASSERT_TRUE(pageClosed());
    EXPECT_EQ(published.at(0).logging.logFilesPath, "/var/tmp/new-logs");
    EXPECT_EQ(published.at(0).logging.fileLoggingLevel, LogLevel::trace);
    EXPECT_EQ(published.at(0).logging.memoryLoggingLevel, LogLevel::verbose);
}

TEST_F(SettingsScreenTest, ShowsTheVersionTheBuildDateAndLaysGroupsOutByWidth) {
    openPage();
    EXPECT_EQ(find<QLabel>(QStringLiteral("versionText"))->text(), "Version: 1.0.0 (build: 1)");
    // The date text depends on TZ being set to UTC in SetUpTestSuite.
    EXPECT_EQ(find<QLabel>(QStringLiteral("buildDateText"))->text(), "Build date: March 1, 2024");
    auto* tabs = find<QTabWidget>(QStringLiteral("settingsTabs"));
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "Miners");
    // Qt reads a single & in tab text as a mnemonic marker, so the text holds "&&"; the replace
    // gives the title as shown.
    EXPECT_EQ(tabs->tabText(1).replace("&&", "&"), "Notifications & Logging");  // as shown
    EXPECT_EQ(tabs->tabText(2), "Advanced");
    // Reports the layout of the first visible SettingsGroups, or false when none is visible.
    auto groupsSideBySide = [&] {
        for (auto* g : window->findChildren<SettingsGroups*>()) {
            if (g->isVisible()) return g->isSideBySide();
        }
        return false;
    };
    EXPECT_TRUE(groupsSideBySide());
    window->resize(480, 900);
    // At 1100 wide the groups sit side by side; at 480 they stack once the resize has been
    // processed.
    ASSERT_TRUE(spinUntil([&] { return !groupsSideBySide(); }));
    // Display timeouts: one per type, in the stored order.
    showTab(1);
    // Each of the four notification types has a display-timeout field showing the default 5.0.
    for (const char* type : {"information", "success", "warning", "error"}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(find<QLineEdit>(QStringLiteral("displayTimeout_") + type)->text(), "5.0");
    }
}
