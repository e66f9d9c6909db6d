/*
 * Drives the task history screens through MinersTaskService with fake miners whose reboot results
 * are scripted. The fixture resets the notification, logging and settings singletons and builds a
 * new service. It then pushes a home page carrying the TasksProgress indicator onto a navigator
 * inside a shown window. Tests run tasks with runTask and only then read the indicator's tooltip,
 * the entries of a TaskHistoryScreen, its remove and task-logs buttons, or a LogsScreen's snapshot
 * of the in-memory log buffer. TearDown destroys the window first, then restores default logging
 * and settings for the next test.
 */
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/fake_miner.h"
#include "tests/support/widget_test_support.h"
#include "toolkit/screens/logs/logs_screen.h"
#include "toolkit/screens/task_history/task_history_entry.h"
#include "toolkit/screens/task_history/task_history_screen.h"
#include "toolkit/screens/task_history/tasks_progress.h"
#include "toolkit/util/navigator.h"
#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/exceptions/task_skip_exception.h"
#include "toolkit_services/models/tasks/implementations/install_firmware_task/install_firmware_task.h"
#include "toolkit_services/services/logging_service/app_logger.h"
#include "toolkit_services/services/logging_service/logging_service.h"
#include "toolkit_services/services/miner_discoverer/miner_discoverer.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "toolkit_services/services/notification_service/notification_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"

using namespace widget_test_support;
using test_support::runTask;
using test_support::spinUntil;

namespace {

// The co_return makes this a coroutine, so the rethrown error is captured by the returned task and
// surfaces where the task is awaited, as a failing reboot's would.
QCoro::Task<void> failWith(std::exception_ptr error) {
    std::rethrow_exception(error);
    co_return;
}

QCoro::Task<void> succeed() { co_return; }

class TaskHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        NotificationService::resetForTesting();
        LoggingService::resetForTesting();
        auto* settings = SettingsService::initialize(AppSettings::defaults());
        // A new service per test starts with an empty history, which the zero counts checked at
        // the start of the first test rely on.
        service = MinersTaskService::initialize(std::make_shared<MinerDiscoverer>(settings), settings);
        window = std::make_unique<QWidget>();
        // The navigator is a child of the window and is destroyed with it in TearDown; home is
        // pushed first, so later screens stack above it.
        navigator = new Navigator(window.get());
        navigator->setGeometry(0, 0, 1000, 700);
        home = new QWidget;
        // The indicator lives on home; tests read its tooltip and click it to open the history.
        progress = new TasksProgress(home);
        navigator->push(home);
        ASSERT_TRUE(showWindow(window.get(), QSize(1000, 700)));
    }

    void TearDown() override {
        window.reset();
        LoggingService::resetForTesting();
        SettingsService::initialize(AppSettings::defaults());
    }

    // A reboot of three miners: .1 succeeds, .2 fails, .3 is skipped.
    void rebootThree() {
        // The AppException makes .2 count as an error and the TaskSkipException makes .3 count as
        // a skip; the entry later shows these two kinds in different colours.
        MinersMap miners;
        auto ok = FakeMiner::create(QStringLiteral("127.0.0.1"));
        ok->onReboot = [] { return succeed(); };
        auto failing = FakeMiner::create(QStringLiteral("127.0.0.2"));
        failing->onReboot = [] {
            return failWith(std::make_exception_ptr(AppException(QStringLiteral("Reboot refused"), nullptr, true)));
        };
        auto skipped = FakeMiner::create(QStringLiteral("127.0.0.3"));
        skipped->onReboot = [] {
            return failWith(std::make_exception_ptr(TaskSkipException(QStringLiteral("Miner skipped"))));
        };
        // Miners are keyed by their address; the history is read only after runTask returns.
        for (const auto& m : {ok, failing, skipped}) miners.insert({m->ip(), m});
        runTask(service->reboot(std::move(miners)));
    }

    std::shared_ptr<MinersTaskService> service;
    std::unique_ptr<QWidget> window;
    Navigator* navigator = nullptr;
    QWidget* home = nullptr;
    TasksProgress* progress = nullptr;
};

QString text(const QWidget* root, const char* name) {
    auto* label = root->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<none>");
}

TEST_F(TaskHistoryTest, TheIndicatorCountsTheHistoryAndOpensIt) {
    EXPECT_EQ(progress->toolTip(), QStringLiteral("Task history\n\nTotal: 0\nCompleted: 0\nHas errors: 0\nSkipped: 0"));
    rebootThree();
    runTask(service->reboot(MinersMap{}));  // no miners at all
    // Two tasks, both completed: only the three-miner reboot had a failed miner and a skipped one,
    // so errors and skipped are 1 each while the total is 2.
    EXPECT_EQ(progress->toolTip(), QStringLiteral("Task history\n\nTotal: 2\nCompleted: 2\nHas errors: 1\nSkipped: 1"));

    click(progress);
    // Clicking the indicator pushes a TaskHistoryScreen on top of the navigator.
    auto* page = qobject_cast<TaskHistoryScreen*>(navigator->top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("Task history"));
    ASSERT_EQ(page->entries().size(), 2u);
    // entries()[1] is the empty reboot, which was run second, so entries keep the order the tasks
    // ran in.
    EXPECT_EQ(text(page->entries()[1], "historyIterations"), QStringLiteral("Iterations: 0"));
}

TEST_F(TaskHistoryTest, AnEntryShowsCountsTimesAndTheErrorOfEveryFailedMiner) {
    rebootThree();
    // The screen is built directly and reads the history already held by the service.
    auto* page = new TaskHistoryScreen(service);
    navigator->push(page);
    ASSERT_EQ(page->entries().size(), 1u);
    const auto* entry = page->entries()[0];
    EXPECT_EQ(text(entry, "historyTaskName"), QStringLiteral("Reboot"));
    EXPECT_EQ(text(entry, "historyIterations"), QStringLiteral("Iterations: 3"));
    EXPECT_EQ(text(entry, "historySuccess"), QStringLiteral("Success: 1"));
    EXPECT_EQ(text(entry, "historyErrors"), QStringLiteral("Errors: 2"));
    EXPECT_TRUE(text(entry, "historyCreated").startsWith(QStringLiteral("Created: ")));
    EXPECT_TRUE(text(entry, "historyStarted").startsWith(QStringLiteral("Started: ")));
    EXPECT_TRUE(text(entry, "historyCompleted").startsWith(QStringLiteral("Completed: ")));
    // Only the start of the delay is fixed, because the exact seconds depend on how long the run
    // took.
    EXPECT_TRUE(text(entry, "historyStartDelay").startsWith(QStringLiteral("Start delay: 0:00:")));
    // The duration has the form hours:mm:ss with six fractional digits; it is matched by pattern
    // because its value varies.
    EXPECT_TRUE(text(entry, "historyDuration").contains(QRegularExpression(QStringLiteral("^Duration: \\d+:\\d\\d:\\d\\d\\.\\d{6}$"))));
    EXPECT_EQ(text(entry, "historyErrorHeading"), QStringLiteral("Error by miner address:"));

    // errorLines gives one line per failed or skipped miner as "address: message", here .2 then
    // .3; the skipped flag picks which colour the HTML label uses.
    const auto lines = TaskHistoryEntry::errorLines(*entry->task());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, QStringLiteral("127.0.0.2: Reboot refused"));
    EXPECT_FALSE(lines[0].skipped);
    EXPECT_EQ(lines[1].text, QStringLiteral("127.0.0.3: Miner skipped"));
    EXPECT_TRUE(lines[1].skipped);
    const QString html = text(entry, "historyErrorLines");
    EXPECT_TRUE(html.contains(QStringLiteral("color:#F44336\">127.0.0.2: Reboot refused")));
    EXPECT_TRUE(html.contains(QStringLiteral("color:#FFAB40\">127.0.0.3: Miner skipped")));
}

TEST_F(TaskHistoryTest, RemovingATaskDropsItsEntryAndLowersTheCounts) {
    rebootThree();
    runTask(service->reboot(MinersMap{}));
    auto* page = new TaskHistoryScreen(service);
    navigator->push(page);
    ASSERT_EQ(page->entries().size(), 2u);
    // Each entry has its own remove button, found by object name inside that entry.
    auto* remove = page->entries()[0]->findChild<QToolButton*>(QStringLiteral("historyRemove"));
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->toolTip(), QStringLiteral("Remove task from history"));
    click(remove);
    ASSERT_EQ(page->entries().size(), 1u);
    // The entry left is the empty reboot, shown by its zero iterations.
    EXPECT_EQ(text(page->entries()[0], "historyIterations"), QStringLiteral("Iterations: 0"));
    EXPECT_EQ(progress->toolTip(), QStringLiteral("Task history\n\nTotal: 1\nCompleted: 1\nHas errors: 0\nSkipped: 1"));
}

// The second entry is the install firmware task and the only one expected to carry a logs button.
// The static page factory is replaced by a lambda that records the task it receives and returns a
// blank widget, so the click can be checked without building a real logs page.
TEST_F(TaskHistoryTest, OnlyInstallTasksHaveATaskLogsButton) {
    rebootThree();
    runTask(service->addTaskToQueue(
        TaskBase::create<InstallFirmwareTask>(MinersMap{}, InstallFirmwareTaskParam{}, std::int64_t{1})));
    std::shared_ptr<NotifiableTaskBase> opened;
    TaskHistoryEntry::setTaskLogsPage([&](const std::shared_ptr<NotifiableTaskBase>& task) {
        opened = task;
        return new QWidget;
    });
    auto* page = new TaskHistoryScreen(service);
    navigator->push(page);
    ASSERT_EQ(page->entries().size(), 2u);
    EXPECT_EQ(page->entries()[0]->findChild<QToolButton*>(QStringLiteral("historyTaskLogs")), nullptr);
    auto* logs = page->entries()[1]->findChild<QToolButton*>(QStringLiteral("historyTaskLogs"));
    ASSERT_NE(logs, nullptr);
    EXPECT_EQ(logs->toolTip(), QStringLiteral("Task logs"));
    click(logs);
    EXPECT_EQ(opened, page->entries()[1]->task());
    // Depth 3 is home, the history screen and the widget the factory returned.
    EXPECT_EQ(navigator->depth(), 3);
    // The factory is static and captures the local opened by reference, so it is cleared before
    // the test ends.
    TaskHistoryEntry::setTaskLogsPage({});
}

TEST_F(TaskHistoryTest, TheLogsPageShowsTheBufferAsItWasWhenOpened) {
    {
        LogsScreen empty;
        EXPECT_TRUE(empty.events().empty());  // memory logging is off by default
    }
    // The logging settings with these levels are saved, and the logging service is initialized
    // again so it takes them; the events logged after that point land in the buffer.
    auto logging = LoggingSettings::defaults().copyWith(std::nullopt, LogLevel::off, std::nullopt, LogLevel::trace);
    SettingsService::instance()->saveSettings(AppSettings::defaults().copyWith(
        std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, logging));
    LoggingService::initialize(SettingsService::instance(), false);
    AppLogger(LoggerNamesEnum::tasks).i(QStringLiteral("first <event>"));
    AppLogger(LoggerNamesEnum::tasks).w(QStringLiteral("second"));

    auto* page = new LogsScreen;
    navigator->push(page);
    EXPECT_EQ(page->title(), QStringLiteral("Toolkit logs"));
    ASSERT_EQ(page->events().size(), 2u);
    AppLogger(LoggerNamesEnum::tasks).e(QStringLiteral("later"));
    // The screen copied the buffer when it was built, so the event logged after it was pushed does
    // not appear.
    EXPECT_EQ(page->events().size(), 2u);
    // rowHtml escapes the message, which is why the angle brackets show as entities, and it
    // colours the logger name and the warning text.
    const QString row = LogsScreen::rowHtml(page->events()[0]);
    EXPECT_TRUE(row.contains(QStringLiteral("INFO")));
    EXPECT_TRUE(row.contains(QStringLiteral("#7CB342\">tasks<")));
    EXPECT_TRUE(row.contains(QStringLiteral("first &lt;event&gt;")));
    EXPECT_TRUE(LogsScreen::rowHtml(page->events()[1]).contains(QStringLiteral("color:#FB8C00\">second")));
    // The list is looked up by its object name.
    auto* list = page->findChild<QWidget*>(QStringLiteral("logsList"));
    ASSERT_NE(list, nullptr);
}

}  // namespace
