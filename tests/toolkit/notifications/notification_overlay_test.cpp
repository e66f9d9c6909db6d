/*
 * Tests the notification cards that UiNotificator lays over a window, driven by adds and removes
 * on NotificationService and by the auto-hide times in SettingsService. NotificationOverlayTest
 * puts a button over the whole window, so a click the cards do not take lands on it, and it counts
 * calls of the history callback. NotificationColumnTest stacks two coloured pages to check
 * placement, the limited number of places, panels above the cards and repainting. GatedMinersTask
 * holds each step of a miners task until the test opens that step's gate, so a test can freeze the
 * task at any mix of finished, running and waiting steps. Both SetUp methods reset the
 * notification service and set the settings before building the notificator, and TearDown resets
 * both again.
 */
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "tests/support/fake_miner.h"
#include "tests/support/widget_test_support.h"
#include "toolkit/services/ui_notificator/app_notification_renderer.h"
#include "toolkit/ui/card_places.h"
#include "toolkit/services/ui_notificator/notification_card_frame.h"
#include "toolkit/services/ui_notificator/notification_layer.h"
#include "toolkit/services/ui_notificator/ui_notificator.h"
#include "toolkit/util/backdrop.h"
#include "toolkit/util/overlay_host.h"
#include "toolkit/view/component/app_page.h"
#include "toolkit/view/component/thin_progress_bar.h"
#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"
#include "toolkit_services/models/tasks/base/task_detailed_processing_notification.h"
#include "toolkit_services/services/notification_service/notification_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "toolkit_services/util/completer.h"

using namespace widget_test_support;
using test_support::spinUntil;

namespace {

// A miners task whose steps wait for the test: step i reports `fraction` and
// ends when its gate opens.
class GatedMinersTask : public VoidResultMinersTask<> {
public:
    // The detailed flag decides which processing card the task posts when it is built: with true
    // the detailed test finds a TaskDetailedProcessingNotification at the front of the list.
    GatedMinersTask(MinersMap miners, bool detailed)
        : VoidResultMinersTask<>(std::move(miners), false, QStringLiteral("Reboot"), detailed, 0) {}

    // std::map::operator[] creates the gate for this index on first use, so the step and the test
    // reach the same entry whichever of them uses the index first.
    QCoro::Task<void> iterate(int index, std::shared_ptr<Miner>) override {
        return wait(gates[index], index);
    }

    // Keyed by step index; public so that a test can complete any step in any order.
    std::map<int, Completer<void>> gates;

private:
    // Reports 1.0 only after the gate opens; in the detailed test, opening gates 0 to 2 is
    // followed by "Completed: 3".
    QCoro::Task<void> wait(Completer<void> gate, int index) {
        co_await gate.future();
        setIterationProgress(index, 1.0);
    }
};

MinersMap minersMap(int count) {
    MinersMap map;
    for (int i = 0; i < count; ++i) {
        const QString ip = QStringLiteral("127.0.0.%1").arg(i + 1);
        map.insert({ip, FakeMiner::create(ip)});
    }
    return map;
}

class NotificationOverlayTest : public ::testing::Test {
protected:
    // Timeouts are in seconds: success 0.3 becomes the 300 ms the colour test expects, while
    // warning 0.0 and errors without an entry give 0 ms, which turns auto-close off.
    void SetUp() override {
        NotificationService::resetForTesting();
        NotificationSettings::TimeoutMap timeouts;
        timeouts.insert({NotificationTypeEnum::success, 0.3});
        timeouts.insert({NotificationTypeEnum::warning, 0.0});
        timeouts.insert({NotificationTypeEnum::information, 5.0});
        // errors have no entry: they stay until closed
        SettingsService::initialize(AppSettings::defaults().copyWith(
            std::nullopt, std::nullopt, std::nullopt, NotificationSettings::defaults().copyWith(timeouts)));
        window = std::make_unique<QWidget>();
        button = new QPushButton(QStringLiteral("Under"), window.get());
        button->setGeometry(0, 0, 1000, 700);
        OverlayHost::attach(window.get());
        // The callback stands for opening the task history; the click tests read historyOpened to
        // see whether a click on a card or its close button opened it.
        notificator = std::make_shared<UiNotificator>(window.get(), [this] { ++historyOpened; });
        NotificationService::initialize(notificator);
        // An ASSERT in SetUp ends the test before its body if the window cannot be shown at 1000
        // by 700.
        ASSERT_TRUE(showWindow(window.get(), QSize(1000, 700)));
    }

    // The service is reset before the window goes, and the default settings are put back so the
    // next suite does not inherit the short timeouts.
    void TearDown() override {
        NotificationService::resetForTesting();
        window.reset();
        SettingsService::initialize(AppSettings::defaults());
    }

    // Returns the same pointer so the test keeps a handle for cardOf, listed and remove.
    std::shared_ptr<AppNotification> post(std::shared_ptr<AppNotification> n) {
        NotificationService::instance().add(n);
        return n;
    }

    // Spins until the layer exists and holds a visible card for n. The layer is absent while no
    // card shows, and a waiting notification has no card yet; on time-out this gives back whatever
    // it last found, possibly nullptr, so callers assert on it.
    AppNotificationRenderer* cardOf(const std::shared_ptr<AppNotification>& n) {
        AppNotificationRenderer* card = nullptr;
        spinUntil([&] {
            auto* layer = notificator->overlayEntry();
            card = layer ? layer->cardOf(n) : nullptr;
            return card != nullptr && card->isVisible();
        });
        return card;
    }

    // Checks the service's list, not the layer: a notification waiting for a place is still
    // listed.
    bool listed(const std::shared_ptr<AppNotification>& n) {
        const auto& list = NotificationService::instance().notifications();
        return std::find(list.begin(), list.end(), n) != list.end();
    }

    // Clicks the window at a point; true when the button below got it.
    bool clickReachesWindow(QPoint pos) {
        // The counter stays connected only for this one click, so clicks made elsewhere in a test
        // are not counted.
        int clicks = 0;
        auto connection = QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
        // Clicks the deepest widget at that point, as a real click would, and the window itself
        // where no child is.
        QWidget* target = window->childAt(pos);
        if (target == nullptr) target = window.get();
        click(target, target->mapFrom(window.get(), pos));
        QObject::disconnect(connection);
        // Exactly one click means the point passed through the overlay to the button below.
        return clicks == 1;
    }

    std::unique_ptr<QWidget> window;
    QPushButton* button = nullptr;
    std::shared_ptr<UiNotificator> notificator;
    int historyOpened = 0;
};

// Each case pairs a card with the colour expected 12 px above the middle of its bottom edge and
// with its auto-hide time; the card is 300 wide plus 6.
TEST_F(NotificationOverlayTest, CardsTakeTheirColourAndAutoHideTimeFromTheSettings) {
    struct Case {
        std::shared_ptr<AppNotification> notification;
        QRgb colour;
        std::chrono::milliseconds timeout;
    };
    const std::vector<Case> cases{
        {std::make_shared<SuccessNotification>(QStringLiteral("T"), QStringLiteral("M")), 0xFF8BC34A,
         std::chrono::milliseconds(300)},
        {std::make_shared<WarningNotification>(std::nullopt, QStringLiteral("W")), 0xFFFFD740,
         std::chrono::milliseconds(0)},
        {std::make_shared<ErrorNotification>(std::nullopt, QStringLiteral("E")), 0xFFF44336,
         std::chrono::milliseconds(0)},
    };
    auto checkCard = [&](const Case& c) {
        SCOPED_TRACE(c.notification->message.toStdString());
        auto* card = cardOf(c.notification);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->autoCloseTimeout(), c.timeout);
        // autoClose follows the timeout: 300 ms closes by itself, 0 ms never does.
        EXPECT_EQ(card->autoClose(), c.timeout.count() != 0);
        const QImage image = card->card()->grab().toImage();
        EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() - 12).rgba(), c.colour);
        EXPECT_EQ(card->card()->width(), 300 + 6);
    };
    // Three cards but only two places, so the error card waits.
    for (const auto& c : cases) post(c.notification);
    checkCard(cases[0]);
    checkCard(cases[1]);
    // The third waits for a place, and the last card shown counts it.
    auto* layer = notificator->overlayEntry();
    EXPECT_EQ(layer->cards().size(), 2u);
    EXPECT_EQ(layer->waitingCount(), 1);
    EXPECT_EQ(cardOf(cases[1].notification)->waitingCount(), 1);
    // The success card fades, then leaves; the cards without a time stay,
    // and the waiting one takes the free place.
    auto* success = cardOf(cases[0].notification);
    // A fading card is still listed; it leaves the list only once the fade has run.
    ASSERT_TRUE(spinUntil([&] { return success->opacity() < 1.0; }));
    EXPECT_TRUE(listed(cases[0].notification));
    ASSERT_TRUE(spinUntil([&] { return !listed(cases[0].notification); }));
    EXPECT_TRUE(listed(cases[1].notification));
    EXPECT_TRUE(listed(cases[2].notification));
    // The error card can be checked only now that the success card has freed its place.
    checkCard(cases[2]);
    EXPECT_TRUE(spinUntil([&] { return notificator->overlayEntry()->cards().size() == 2; }));
    EXPECT_EQ(notificator->overlayEntry()->waitingCount(), 0);
    EXPECT_EQ(cardOf(cases[1].notification)->waitingCount(), 0);
}

// Error cards have no time-out, so this one stays for the whole test.
TEST_F(NotificationOverlayTest, ClicksOutsideTheCardsAndOnAnEmptyLayerReachTheWindow) {
    auto n = post(std::make_shared<ErrorNotification>(QStringLiteral("Title"), QStringLiteral("Message")));
    auto* card = cardOf(n);
    ASSERT_NE(card, nullptr);
    // Waits for the slide-in to end so the card's position, and the point used for the click on
    // it, are final.
    ASSERT_TRUE(spinUntil([&] { return card->isResting(); }));
    EXPECT_TRUE(clickReachesWindow(QPoint(100, 300)));

    // A click on the card opens the task history; the window does not get it.
    const QPoint onCard = card->card()->mapTo(window.get(), card->card()->rect().center());
    // False here means the card took the click, and historyOpened shows it opened the history.
    EXPECT_FALSE(clickReachesWindow(onCard));
    EXPECT_EQ(historyOpened, 1);

    // The close button removes only that card and opens nothing.
    QPointer<QWidget> layer = notificator->overlayEntry();
    click(card->closeButton());
    EXPECT_EQ(historyOpened, 1);
    EXPECT_FALSE(listed(n));
    ASSERT_TRUE(spinUntil([&] { return notificator->overlayEntry() == nullptr && layer.isNull(); }));
    // With the layer gone, the same point on screen reaches the button again.
    EXPECT_TRUE(clickReachesWindow(onCard));
}

TEST_F(NotificationOverlayTest, DuplicateAndLateRemovalsAreHarmless) {
    auto first = post(std::make_shared<SuccessNotification>(std::nullopt, QStringLiteral("1")));
    auto second = post(std::make_shared<WarningNotification>(std::nullopt, QStringLiteral("2")));
    QPointer<AppNotificationRenderer> card = cardOf(first);
    ASSERT_NE(card, nullptr);
    // The first card is closed before its 0.3 s run, then removed once more through the service.
    click(card->closeButton());                    // closed by hand before its time-out
    NotificationService::instance().remove(first);  // and once more
    ASSERT_TRUE(spinUntil([&] { return notificator->overlayEntry()->cards().size() == 1; }));
    // Its time-out dies with it: nothing is left to remove it once more.
    ASSERT_TRUE(spinUntil([&] { return card.isNull(); }));
    EXPECT_EQ(notificator->overlayEntry()->findChildren<AppNotificationRenderer*>().size(), 1);
    // A removal after the card is gone must leave the warning card listed and shown.
    NotificationService::instance().remove(first);  // late
    EXPECT_TRUE(listed(second));
    ASSERT_NE(cardOf(second), nullptr);
    QPointer<QWidget> layer = notificator->overlayEntry();
    NotificationService::instance().remove(second);
    NotificationService::instance().remove(second);
    // overlayEntry() is null right after the last removal, while the widget is deleted later,
    // hence the spin on the QPointer.
    EXPECT_EQ(notificator->overlayEntry(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return layer.isNull(); }));
    // The point lies near the top right, where the cards stood, so it checks that no invisible
    // layer is left there.
    EXPECT_TRUE(clickReachesWindow(QPoint(900, 60)));
}

TEST_F(NotificationOverlayTest, AProcessingCardFollowsItsTaskAndLeavesWhenItCompletes) {
    // Building the task posts its processing card, so the list holds exactly one notification
    // before start.
    auto task = TaskBase::create<GatedMinersTask>(minersMap(2), false);
    ASSERT_EQ(NotificationService::instance().notifications().size(), 1u);
    auto processing = NotificationService::instance().notifications().front();
    auto* card = cardOf(processing);
    ASSERT_NE(card, nullptr);
    auto* queued = card->findChild<QLabel*>(QStringLiteral("taskQueuedLabel"));
    ASSERT_NE(queued, nullptr);
    EXPECT_TRUE(queued->isVisible());
    EXPECT_EQ(queued->text(), QStringLiteral("Task queued. Waiting"));

    // The returned task is kept in `running` for the rest of the test.
    auto running = task->start();
    ASSERT_TRUE(spinUntil([&] { return !queued->isVisible(); }));
    EXPECT_TRUE(card->findChild<QWidget*>(QStringLiteral("taskProgressBar"))->isVisible());
    task->gates[0].complete();
    task->gates[1].complete();
    // The processing card goes; the result card stays by its own rules.
    ASSERT_TRUE(spinUntil([&] { return !listed(processing); }));
    ASSERT_EQ(NotificationService::instance().notifications().size(), 1u);
    EXPECT_NE(dynamic_cast<const SuccessNotification*>(NotificationService::instance().notifications().front().get()),
              nullptr);
}

// Worked counts for 10 steps: gates 0 to 2 open gives Completed: 3, steps 3 and 4 at partial
// progress are running, and the other 5 are Waiting: 5.
TEST_F(NotificationOverlayTest, ADetailedCardShowsEveryRunningStepAndTheCounts) {
    auto task = TaskBase::create<GatedMinersTask>(minersMap(10), true);
    auto processing = NotificationService::instance().notifications().front();
    ASSERT_NE(dynamic_cast<const TaskDetailedProcessingNotification*>(processing.get()), nullptr);
    auto running = task->start();
    for (int i : {0, 1, 2}) task->gates[i].complete();
    task->setIterationProgress(3, 0.5);
    task->setIterationProgress(4, 0.25);
    auto* card = cardOf(processing);
    ASSERT_NE(card, nullptr);
    auto labelText = [&](const char* name) {
        auto* label = card->findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QString();
    };
    ASSERT_TRUE(spinUntil([&] { return labelText("taskWaitingCount") == QStringLiteral("Waiting: 5"); }));
    EXPECT_EQ(labelText("taskCompletedCount"), QStringLiteral("Completed: 3"));
    QStringList steps;
    for (auto* label : card->findChildren<QLabel*>(QStringLiteral("taskStepLabel"))) steps << label->text();
    // Only the two running steps get step labels, named by their miner's address.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("127.0.0.4"), QStringLiteral("127.0.0.5")}));

    // Closing the card by hand leaves the task running; its result still comes.
    click(card->closeButton());
    EXPECT_FALSE(listed(processing));
    for (int i = 3; i < 10; ++i) task->gates[i].complete();
    ASSERT_TRUE(spinUntil([&] { return NotificationService::instance().notifications().size() == 1; }));
    EXPECT_NE(dynamic_cast<const SuccessNotification*>(NotificationService::instance().notifications().front().get()),
              nullptr);
}

}  // namespace

namespace {

// A window of two plain pages in a stack, laid out, with the notification cards.
class NotificationColumnTest : public ::testing::Test {
protected:
    // An empty timeout map gives every card 0 ms, so all cards stay until removed.
    void SetUp() override {
        NotificationService::resetForTesting();
        // No auto-hide time: the cards stay.
        SettingsService::initialize(AppSettings::defaults().copyWith(
            std::nullopt, std::nullopt, std::nullopt,
            NotificationSettings::defaults().copyWith(NotificationSettings::TimeoutMap{})));
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        pages = new QStackedWidget;
        layout->addWidget(pages);
        // The two pages differ in colour so that switching between them changes the pixels below
        // the cards.
        for (QColor colour : {QColor(0x30, 0x60, 0x90), QColor(0xC0, 0xE0, 0x40)}) {
            auto* page = new QWidget;
            page->setAutoFillBackground(true);
            QPalette palette = page->palette();
            palette.setColor(QPalette::Window, colour);
            page->setPalette(palette);
            pages->addWidget(page);
        }
        OverlayHost::attach(window.get());
        notificator = std::make_shared<UiNotificator>(window.get(), [] {});
        NotificationService::initialize(notificator);
        ASSERT_TRUE(showWindow(window.get(), QSize(1000, 700)));
    }

    void TearDown() override {
        NotificationService::resetForTesting();
        window.reset();
        SettingsService::initialize(AppSettings::defaults());
    }

    // The layer shows that many cards, and they have slid in.
    bool cardsRest(std::size_t count) const {
        auto* layer = notificator->overlayEntry();
        if (layer == nullptr || layer->cards().size() != count) return false;
        for (auto* card : layer->cards()) {
            if (card->card()->x() > AppNotificationRenderer::kSideMargin) return false;
        }
        return true;
    }

    // What the window shows (its backing store) against what it renders afresh.
    bool showsWhatItRenders() const {
        // The screen grab shows what is on screen, and grab() renders afresh; they differ if stale
        // pixels under the cards were not repainted.
        const QImage shown =
            window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage rendered = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return shown == rendered;
    }

    std::unique_ptr<QWidget> window;
    QStackedWidget* pages = nullptr;
    std::shared_ptr<UiNotificator> notificator;
};

// Both cards stay because this fixture sets no timeouts.
TEST_F(NotificationColumnTest, TheCardsFloatOverThePagesBelowTheTitleBar) {
    auto first = std::make_shared<ErrorNotification>(std::nullopt, QStringLiteral("E"));
    auto second = std::make_shared<SuccessNotification>(QStringLiteral("T"), QStringLiteral("M"));
    NotificationService::instance().add(first);
    NotificationService::instance().add(second);
    ASSERT_TRUE(spinUntil([&] { return cardsRest(2); }));
    // The pages keep the whole window.
    EXPECT_EQ(pages->geometry(), window->rect());
    EXPECT_EQ(window->contentsMargins(), QMargins());
    // The first card and its close button stand below the title bar, at the right edge.
    auto* card = notificator->overlayEntry()->cards().front();
    const QRect cardArea(card->card()->mapTo(window.get(), QPoint(0, 0)), card->card()->size());
    const QRect closeArea(card->closeButton()->mapTo(window.get(), QPoint(0, 0)), card->closeButton()->size());
    EXPECT_GE(closeArea.top(), AppPage::kTitleBarHeight);
    // The close button sits between the title bar's bottom and one vertical margin below it.
    EXPECT_LE(closeArea.top(), AppPage::kTitleBarHeight + AppNotificationRenderer::kVerticalMargin);
    // The right edge may be short of the window's edge only by the side margin, the frame's shadow
    // and the one pixel of QRect::right().
    EXPECT_GE(cardArea.right(), 1000 - AppNotificationRenderer::kSideMargin - NotificationCardFrame::kShadow - 1);
    NotificationService::instance().remove(first);
    NotificationService::instance().remove(second);
    EXPECT_TRUE(spinUntil([&] { return notificator->overlayEntry() == nullptr; }));
    EXPECT_EQ(pages->geometry(), window->rect());
}

TEST_F(NotificationColumnTest, TheOrdinaryCardsFitThePlacesThePagesKeepClear) {
    // A window high enough for places of the full height.
    window->resize(1000, 800);
    ASSERT_TRUE(spinUntil([&] { return window->height() == 800; }));
    ASSERT_EQ(CardPlaces::placeHeight(window->height()), CardPlaces::kPlaceHeight);
    // The tallest texts of each ordinary kind: results of the task with the
    // longest name, the processing card of a task not started yet, the
    // detailed card of a firmware update three miners at a time.
    const QString name = QStringLiteral("Reset Autotune profiles");
    const QString withErrors = name + QStringLiteral(" task where completed with errors\nSuccess: 10000\n"
                                                     "Errors: 10000\nError rate: 100%");
    // This task is never started, so its processing card shows the queued text; the update runs 10
    // steps, with steps 0 to 2 set to half.
    auto task = TaskBase::create<GatedMinersTask>(minersMap(2), false);
    auto update = TaskBase::create<GatedMinersTask>(minersMap(10), true);
    auto running = update->start();
    for (int step : {0, 1, 2}) update->setIterationProgress(step, 0.5);
    const std::vector<std::shared_ptr<AppNotification>> cards{
        std::make_shared<SuccessNotification>(QStringLiteral("Task successfully completed"),
                                              name + QStringLiteral(" task where completed")),
        std::make_shared<SuccessNotification>(QStringLiteral("Task completed with errors"), withErrors),
        std::make_shared<WarningNotification>(QStringLiteral("Task completed with errors"), withErrors),
        std::make_shared<ErrorNotification>(QStringLiteral("Task completed with errors"), withErrors),
    };
    // The tasks posted their own processing cards when they were built.
    ASSERT_TRUE(spinUntil([&] { return cardsRest(2); }));
    // Index 1 is the update's card because that task was built second.
    auto* detailed = notificator->overlayEntry()->cards().at(1);
    ASSERT_TRUE(spinUntil([&] {
        const auto bars = detailed->findChildren<ThinProgressBar*>();
        // The overall bar and one per running step.
        return std::count_if(bars.begin(), bars.end(), [](auto* bar) { return bar->isVisible(); }) == 4;
    }));
    const int place = CardPlaces::placeHeight(window->height());
    auto checkHeights = [&] {
        for (auto* card : notificator->overlayEntry()->cards()) {
            SCOPED_TRACE(card->notification()->message.toStdString());
            EXPECT_LE(card->height(), place);
            // A visible vertical scroll bar would mean the text did not fit its place.
            EXPECT_FALSE(card->findChild<QScrollArea*>()->verticalScrollBar()->isVisible());
        }
    };
    checkHeights();
    // The processing cards closed by hand, the results two at a time.
    for (auto* card : notificator->overlayEntry()->cards()) card->remove();
    // The four result cards go in pairs, i = 0 and 2, so each pair fills both places.
    for (std::size_t i = 0; i < cards.size(); i += 2) {
        NotificationService::instance().add(cards[i]);
        NotificationService::instance().add(cards[i + 1]);
        ASSERT_TRUE(spinUntil([&] { return cardsRest(2); }));
        checkHeights();
        NotificationService::instance().remove(cards[i]);
        NotificationService::instance().remove(cards[i + 1]);
    }
    // Opening all ten gates and waiting for finished() lets the update end inside the test.
    for (int step = 0; step < 10; ++step) update->gates[step].complete();
    ASSERT_TRUE(spinUntil([&] { return update->finished().has_value(); }));
}

TEST_F(NotificationColumnTest, NoMoreCardsShowThanThereArePlacesTheRestWait) {
    // Cards without a time, at sizes down to the smallest window.
    std::vector<std::shared_ptr<AppNotification>> posted;
    // Twenty-five warnings with no time-out, more than the places can hold.
    for (int i = 0; i < 25; ++i) {
        posted.push_back(std::make_shared<WarningNotification>(QStringLiteral("Warning %1").arg(i),
                                                               QStringLiteral("Message %1").arg(i)));
        NotificationService::instance().add(posted.back());
    }
    for (QSize size : {QSize(1280, 800), QSize(640, 480)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        ASSERT_TRUE(spinUntil([&] { return window->size() == size && cardsRest(2); }));
        const QRect places = CardPlaces::rect(window->size());
        int shown = 0;
        // findChildren also returns hidden renderers, so only the visible ones are counted and
        // checked against the places.
        for (auto* card : window->findChildren<AppNotificationRenderer*>()) {
            if (!card->isVisible()) continue;
            ++shown;
            const QRect area(card->card()->mapTo(window.get(), QPoint()), card->card()->size());
            EXPECT_TRUE(places.contains(area)) << area.y() << " " << area.bottom();
        }
        EXPECT_EQ(shown, 2);
        // The oldest take the places; the last shown counts the others.
        auto* layer = notificator->overlayEntry();
        EXPECT_EQ(layer->cards().front()->notification(), posted[0]);
        EXPECT_EQ(layer->cards().back()->notification(), posted[1]);
        // 23 is 25 posted minus the 2 shown; the last shown card also shows it as "+23".
        EXPECT_EQ(layer->waitingCount(), 23);
        auto* more = layer->cards().back()->findChild<QLabel*>(QStringLiteral("notificationMore"));
        ASSERT_NE(more, nullptr);
        EXPECT_TRUE(more->isVisible());
        EXPECT_EQ(more->text(), QStringLiteral("+23"));
        EXPECT_FALSE(more->accessibleName().isEmpty());
    }
    // Closing a card gives its place to the next one waiting.
    click(notificator->overlayEntry()->cards().front()->closeButton());
    ASSERT_TRUE(spinUntil([&] {
        auto* layer = notificator->overlayEntry();
        return cardsRest(2) && layer->cards().back()->notification() == posted[2];
    }));
    EXPECT_EQ(notificator->overlayEntry()->waitingCount(), 22);
    for (const auto& n : posted) NotificationService::instance().remove(n);
    EXPECT_TRUE(spinUntil([&] { return notificator->overlayEntry() == nullptr; }));
}

TEST_F(NotificationColumnTest, APanelShownBeforeOrAfterTheCardsCoversThem) {
    auto* host = OverlayHost::of(window.get());
    // Runs once with the cards posted before the panel is inserted and once after, so the panel's
    // position over the cards does not depend on order.
    for (bool cardsFirst : {true, false}) {
        SCOPED_TRACE(cardsFirst);
        auto notification = std::make_shared<ErrorNotification>(std::nullopt, QStringLiteral("E"));
        auto* panel = new Backdrop;
        if (cardsFirst) NotificationService::instance().add(notification);
        host->insert(panel);
        if (!cardsFirst) NotificationService::instance().add(notification);
        ASSERT_TRUE(spinUntil([&] { return cardsRest(1); }));
        auto* card = notificator->overlayEntry()->cards().front()->card();
        // The widget found at the card's centre is the panel, so the panel lies above the card.
        EXPECT_EQ(window->childAt(card->mapTo(window.get(), card->rect().center())), panel);
        host->remove(panel);
        NotificationService::instance().remove(notification);
        ASSERT_TRUE(spinUntil([&] { return notificator->overlayEntry() == nullptr; }));
    }
}

TEST_F(NotificationColumnTest, WhatIsBelowTheCardsIsRepaintedWhenItChanges) {
    NotificationService::instance().add(std::make_shared<ErrorNotification>(std::nullopt, QStringLiteral("E")));
    ASSERT_TRUE(spinUntil([&] { return cardsRest(1); }));
    EXPECT_TRUE(spinUntil([&] { return showsWhatItRenders(); }));
    // Switching to the other colour changes what lies below the card; the spin passes once the
    // screen matches a fresh render.
    pages->setCurrentIndex(1);
    EXPECT_TRUE(spinUntil([&] { return showsWhatItRenders(); }));
}

}  // namespace
