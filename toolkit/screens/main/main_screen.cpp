/*
 * Assembles the home page from its holders and the task service, and routes every button to a
 * method. Each method either opens a page through the navigator or calls one of the
 * MainScreenActions. Coroutine actions, drawer callbacks and the notification tap hold the screen
 * through a QPointer and stop if it is gone. Pages that find no navigator are deleted. The
 * floating button row reports where it was placed, so the miners list can leave scroll room under
 * its last rows.
 */
#include "toolkit/screens/main/main_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "toolkit/app/app_colors.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/screens/logs/logs_screen.h"
#include "toolkit/screens/main/drawer_menu.h"
#include "toolkit/screens/main/ip_ranges_info.h"
#include "toolkit/screens/main/miners_list.h"
#include "toolkit/screens/main/unlock_counter.h"
#include "toolkit/screens/task_history/task_history_screen.h"
#include "toolkit/screens/task_history/tasks_progress.h"
#include "toolkit/services/ui_notificator/ui_notificator.h"
#include "toolkit/util/app_icons.h"
#include "toolkit/util/navigator.h"
#include "toolkit/view/dialog/dialog_none_unlocked.h"
#include "toolkit/view/dialog/dialog_unlock.h"
#include "toolkit_services/services/notification_service/notification_service.h"
#include "toolkit_services/util/detach.h"

namespace {

// A 56-pixel rounded tool button with a white icon. The tool tip and the accessible name both
// carry the button's name.
QToolButton* floatingButton(const QString& icon, const QString& name, const char* objectName) {
    auto* button = new QToolButton;
    button->setObjectName(QLatin1String(objectName));
    button->setIcon(AppIcons::icon(icon, Qt::white));
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(56, 56);
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { background: #607D8B; border-radius: 16px; border: none; }"
                                         "QToolButton:hover { background: #546E7A; }"));
    return button;
}

}  // namespace

MainScreen::MainScreen(Holders holders, std::shared_ptr<MinersTaskService> tasks, MainScreenActions actions,
                       QWidget* parent)
    : AppPage(QStringLiteral("Toolkit"), false, parent),
      _holders(std::move(holders)),
      _tasks(std::move(tasks)),
      _actions(std::move(actions)) {
    setObjectName(QStringLiteral("mainScreen"));

    // The notification service keeps the first presenter it is given.
    QPointer<MainScreen> self(this);
    // The tap callback holds only a QPointer, so a tap after the screen is gone does nothing. It
    // fetches the task service through MinersTaskService::instance() rather than through _tasks.
    NotificationService::initialize(std::make_shared<UiNotificator>(this, [self] {
        if (!self) return;
        if (auto service = MinersTaskService::instance()) self->pushPage(new TaskHistoryScreen(service));
    }));

    auto* menu = new QToolButton;
    menu->setObjectName(QStringLiteral("drawerButton"));
    menu->setAutoRaise(true);
    menu->setIcon(AppIcons::icon(QStringLiteral("menu"), Qt::white));
    menu->setIconSize(QSize(24, 24));
    menu->setToolTip(QStringLiteral("Open navigation menu"));
    menu->setAccessibleName(QStringLiteral("Open navigation menu"));
    setLeadingWidget(menu);
    // The drawer is built anew on each click, with fresh callbacks.
    connect(menu, &QToolButton::clicked, this, &MainScreen::openDrawer);

    _unlockCounter = new UnlockCounter(_holders.miners);
    addTitleBarWidget(_unlockCounter);
    auto* unlockButton = new QPushButton(AppIcons::icon(QStringLiteral("lock_open"), Qt::black),
                                         QStringLiteral("Unlock"));
    unlockButton->setObjectName(QStringLiteral("unlockButton"));
    unlockButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: #E7AF4A; color: black; border: none; border-radius: 4px; padding: 6px 12px; }"));
    addTitleBarWidget(unlockButton);
    // The coroutine is handed to detach with a label rather than awaited inside the slot.
    connect(unlockButton, &QPushButton::clicked, this, [this] { detach(unlock(), QStringLiteral("Unlock")); });
    addTitleBarWidget(new TasksProgress);

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("mainBody"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The strip and the list get the same task service as this screen.
    _ipRangesInfo = new IpRangesInfo(_holders.networkRanges, _tasks);
    layout->addWidget(_ipRangesInfo);
    _minersList = new MinersList(_holders.miners, _holders.minerListSettings, _tasks);
    layout->addWidget(_minersList, 1);
    setBody(body);

    auto* floating = new QWidget;
    floating->setObjectName(QStringLiteral("floatingButtons"));
    auto* row = new QHBoxLayout(floating);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* configure = floatingButton(QStringLiteral("settings"), QStringLiteral("Configure miners"),
                                     "configureMinersButton");
    auto* rescanButton = floatingButton(QStringLiteral("refresh"), QStringLiteral("Re-scan network"), "rescanButton");
    auto* ranges = floatingButton(QStringLiteral("network_tree"), QStringLiteral("Network ranges"),
                                  "networkRangesButton");
    row->addWidget(configure);
    row->addWidget(rescanButton);
    row->addWidget(ranges);
    connect(configure, &QToolButton::clicked, this,
            [this] { detach(configureMiners(), QStringLiteral("Configure miners")); });
    connect(rescanButton, &QToolButton::clicked, this, &MainScreen::rescan);
    connect(ranges, &QToolButton::clicked, this, &MainScreen::openNetworkRanges);
    // The table's last rows can scroll up above the buttons (8 units clear of them).
    connect(this, &AppPage::floatingWidgetPlaced, this, [this](QRect placed) {
        // The overlap is the body height less the row's top, plus 8. For example, a body of 600
        // with the row's top at 520 gives 600 - 520 + 8 = 88 pixels.
        if (AppPage::body() != nullptr) _minersList->setBottomOverlap(AppPage::body()->height() - placed.y() + 8);
    });
    setFloatingWidget(floating);
}

std::optional<QString> MainScreen::nonBlank(const QString& text) {
    // For example, "  " gives none, while " key " is returned as typed, untrimmed.
    if (text.trimmed().isEmpty()) return std::nullopt;
    return text;
}

QCoro::Task<void> MainScreen::unlock() {
    QPointer<MainScreen> self(this);
    const auto answer = co_await dialogUnlock(this);
    // The dialog is awaited, so the screen can be destroyed meanwhile. self is checked after the
    // await, and an empty answer does nothing.
    if (!self || !answer) co_return;
    if (auto unlockMiners = self->_actions.unlockMiners) {
        // A blank key or password goes to the action as nullopt, not as an empty string.
        unlockMiners(nonBlank(answer->apiKey), nonBlank(answer->password), answer->skipUnlocked);
    }
}

void MainScreen::rescan() {
    if (auto rediscover = _actions.rediscover) rediscover();
}

QCoro::Task<void> MainScreen::configureMiners() {
    std::vector<std::shared_ptr<Miner>> unlocked;
    // A null miners holder counts as no unlocked miners, so the "none unlocked" dialog is shown.
    if (_holders.miners) {
        for (const auto& miner : _holders.miners->state().miners) {
            // Null entries and locked miners are skipped; the rest keep the holder's order.
            if (miner && miner->unlocked()) unlocked.push_back(miner);
        }
    }
    if (unlocked.empty()) {
        co_await dialogNoneUnlocked(this);
        co_return;
    }
    // An unset page action leaves the button opening nothing, even when miners are unlocked.
    if (auto page = _actions.configureMinersPage) pushPage(page(std::move(unlocked)));
}

void MainScreen::openNetworkRanges() {
    if (auto page = _actions.networkRangesPage) pushPage(page());
}

void MainScreen::openDrawer() {
    QPointer<MainScreen> self(this);
    DrawerMenu::Actions actions;
    // Each drawer callback checks self, because it can run after this screen is gone.
    actions.exportMinersList = [self] {
        if (self && self->_actions.exportMinersList) self->_actions.exportMinersList(self);
    };
    actions.openLogs = [self] {
        if (self) self->pushPage(new LogsScreen);
    };
    actions.openSettings = [self] {
        if (self && self->_actions.settingsPage) self->pushPage(self->_actions.settingsPage());
    };
    DrawerMenu::open(this, std::move(actions));
}

void MainScreen::pushPage(QWidget* page) {
    // A null page, for example from an action that returned none, is ignored.
    if (page == nullptr) return;
    if (auto* navigator = Navigator::of(this)) {
        navigator->push(page);
    } else {
        // Without a navigator the page would have no owner, so it is deleted here.
        delete page;
    }
}
