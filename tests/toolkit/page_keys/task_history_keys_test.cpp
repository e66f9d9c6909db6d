// Home and End in the task history: the list scrolls to its start or its
// end, and the first or the last entry's button takes the focus, from
// wherever the focus was on the page.

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

#include "tests/support/fake_miner.h"
#include "tests/support/widget_test_support.h"
#include "toolkit/screens/task_history/task_history_entry.h"
#include "toolkit/screens/task_history/task_history_screen.h"
#include "toolkit/util/navigator.h"
#include "toolkit_services/services/logging_service/logging_service.h"
#include "toolkit_services/services/miner_discoverer/miner_discoverer.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "toolkit_services/services/notification_service/notification_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"

using test_support::runTask;
using test_support::spinUntil;

namespace task_history_keys {

// A reboot step that finishes at once, so each reboot() below completes without waiting, and the
// test then counts one history entry per call.
QCoro::Task<void> rebooted() { co_return; }

// Builds the real settings and task services and a navigator in a shown, active 800×400 window, so
// the history page can be pushed and given the keyboard.
class TaskHistoryKeysTest : public ::testing::Test {
protected:
    // Settings are initialized first because both the discoverer and the task service are built
    // from them; the services are reset before that so each test starts from empty state.
    void SetUp() override {
        NotificationService::resetForTesting();
        LoggingService::resetForTesting();
        auto* settings = SettingsService::initialize(AppSettings::defaults());
        service = MinersTaskService::initialize(std::make_shared<MinerDiscoverer>(settings), settings);
        window = std::make_unique<QWidget>();
        navigator = new Navigator(window.get());
        navigator->setGeometry(0, 0, 800, 400);
        // A blank page is pushed first, so the history page is later pushed on top of an existing
        // page.
        navigator->push(new QWidget);
        ASSERT_TRUE(widget_test_support::showWindow(window.get(), QSize(800, 400)));
        // Focus only lands in an active window; without this, the setFocus/hasFocus waits in the
        // test would never succeed.
        QApplication::setActiveWindow(window.get());
    }

    // Destroying the window also destroys the navigator and its pages; the settings go back to
    // defaults for the next test.
    void TearDown() override {
        window.reset();
        LoggingService::resetForTesting();
        SettingsService::initialize(AppSettings::defaults());
    }

    // One reboot of a single fake miner, keyed by its IP, run to its end.
    void reboot() {
        auto miner = FakeMiner::create(QStringLiteral("127.0.0.1"));
        miner->onReboot = [] { return rebooted(); };
        runTask(service->reboot(MinersMap{{miner->ip(), miner}}));
    }

    // Each entry's remove button is what Home and End are expected to focus.
    static QToolButton* removeButton(TaskHistoryEntry* entry) {
        return entry->findChild<QToolButton*>(QStringLiteral("historyRemove"));
    }

    std::shared_ptr<MinersTaskService> service;
    std::unique_ptr<QWidget> window;
    Navigator* navigator = nullptr;
};

TEST_F(TaskHistoryKeysTest, HomeAndEndGoToTheFirstAndTheLastEntry) {
    for (int i = 0; i < 12; ++i) reboot();
    ASSERT_EQ(service->taskHistory().size(), 12u);
    auto* page = new TaskHistoryScreen(service);
    navigator->push(page);
    ASSERT_TRUE(spinUntil([&] { return page->entries().size() == 12 && page->isVisible(); }));
    QScrollBar* bar = page->findChild<QScrollArea*>(QStringLiteral("historyScroll"))->verticalScrollBar();
    // Twelve entries must overflow the 400-pixel page; otherwise the maximum is 0 and Home and End
    // could not be told apart.
    ASSERT_TRUE(spinUntil([&] { return bar->maximum() > 0; })) << "the entries are taller than the page";
    const auto entries = page->entries();

    struct Case {
        const char* from;
        QWidget* focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool toEnd;
    };
    // Presses start from the first, the last and a middle button and from the page itself, with
    // and without KeypadModifier, which is what keypad Home and End carry.
    const Case cases[] = {
        {"the first button", removeButton(entries.front()), Qt::Key_End, Qt::NoModifier, true},
        {"the last button", removeButton(entries.back()), Qt::Key_Home, Qt::NoModifier, false},
        {"a middle button", removeButton(entries[5]), Qt::Key_End, Qt::KeypadModifier, true},
        {"a middle button", removeButton(entries[6]), Qt::Key_Home, Qt::KeypadModifier, false},
        {"the page", page, Qt::Key_End, Qt::NoModifier, true},
        {"the page", page, Qt::Key_Home, Qt::NoModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + (c.toEnd ? ", End" : ", Home"));
        // Scrolling to the middle before each press makes both keys move the bar, e.g. maximum 600
        // starts at 300 and must reach 600 or 0.
        bar->setValue(bar->maximum() / 2);
        c.focus->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(spinUntil([&] { return c.focus->hasFocus(); }));
        // The key goes to whatever widget holds the focus, as a real keypress would.
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        EXPECT_EQ(bar->value(), c.toEnd ? bar->maximum() : 0);
        EXPECT_EQ(QApplication::focusWidget(), removeButton(c.toEnd ? entries.back() : entries.front()));
    }
}

}  // namespace task_history_keys
