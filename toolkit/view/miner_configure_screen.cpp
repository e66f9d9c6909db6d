/*
 * Shows the "Configure miners" page: a list of miners that can be filtered and ticked, a top row
 * of filter boxes and a selection count, and an action bar whose actions apply to the miners that
 * are both ticked and visible. `SelectedMinersCubit` owns the filters and the ticks. Every change
 * it publishes runs `showState()`, which syncs the filter boxes, the model rows and the count,
 * while the task service's history feeds the model the latest task. Each action reads the
 * selection when it is clicked, asks through a dialog or a pushed page, and then detaches the
 * matching `MinersService` call. A floating refresh button is placed over the list by hand
 * whenever the list or its viewport moves or resizes.
 */
#include "toolkit/view/miner_configure_screen.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "toolkit/app/app_colors.h"
#include "toolkit/app/app_theme.h"
#include "toolkit/screens/task_history/tasks_progress.h"
#include "toolkit/util/app_icons.h"
#include "toolkit/util/navigator.h"
#include "toolkit/util/subscription_holder.h"
#include "toolkit/view/clone_settings/settings_to_clone_screen.h"
#include "toolkit/view/component/flow_layout.h"
#include "toolkit/view/dialog/dialog_add_api_key.h"
#include "toolkit/view/dialog/dialog_confirm.h"
#include "toolkit/view/dialog/dialog_message.h"
#include "toolkit/view/dialog/dialog_password_change.h"
#include "toolkit/view/dialog/dialog_remove_api_key.h"
#include "toolkit/view/install_firmware/install_firmware_screen.h"
#include "toolkit/view/miner_list_view.h"
#include "toolkit/view/miner_settings_delegate.h"
#include "toolkit/view/miner_settings_model.h"
#include "toolkit/view/pool_settings/pool_settings_page.h"
#include "toolkit/view/update_firmware/update_firmware_screen.h"
#include "toolkit_services/dto/miner/quorrel/settings/antminer_cloneable_settings_mixin.h"
#include "toolkit_services/extensions/string_extension.h"
#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/models/miners/implementations/antminer.h"
#include "toolkit_services/services/miners_service/miners_service.h"
#include "toolkit_services/util/detach.h"

namespace {

// The floating refresh button: its size and its distance from the list's bottom.
constexpr int kRefreshSize = 56;
constexpr int kRefreshBottom = 16;
// Between the refresh button and the clone buttons' column.
constexpr int kRefreshGap = 8;

// The box's width follows a minimum of 12 characters plus an icon rather than its longest item, so
// long option texts do not widen the filter row.
QComboBox* filterBox(const QString& objectName, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(objectName);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(12);
    return box;
}

}  // namespace

// Construction order matters: the top row reads the cubit's state to fill the filters, and
// `_filters` must exist before the first `showState()` call further down.
MinerConfigureScreen::MinerConfigureScreen(std::vector<std::shared_ptr<Miner>> miners,
                                           std::shared_ptr<FileDialogs> fileDialogs, QWidget* parent)
    : AppPage(QStringLiteral("Configure miners"), true, parent),
      _cubit(std::make_unique<SelectedMinersCubit>(std::move(miners))),
      _fileDialogs(std::move(fileDialogs)) {
    setObjectName(QStringLiteral("minerConfigureScreen"));
    addTitleBarWidget(new TasksProgress);

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(buildTopRow());

    _model = new MinerSettingsModel(this);
    // A tick in a row goes to the cubit. The cubit publishes, and `showState()` then resets the
    // model from the new state, so the model never changes its own ticks.
    _model->setSelectionAction(
        [this](const Miner& miner, bool ticked) { _cubit->changeMinerSelection(miner, ticked); });
    _delegate = new MinerSettingsDelegate(this);
    auto* list = new MinerListView(body);
    _list = list;
    _list->setObjectName(QStringLiteral("minerList"));
    _list->setAccessibleName(QStringLiteral("Miners"));
    _list->setModel(_model);
    _list->setItemDelegate(_delegate);
    _list->setUniformItemSizes(true);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setMouseTracking(true);
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list and its viewport are watched separately, because the viewport can narrow when the
    // scroll bar appears without the list itself changing size.
    _list->installEventFilter(this);
    _listViewport = _list->viewport();
    _listViewport->installEventFilter(this);
    // The list signals when its clone buttons shift, and the refresh button follows them.
    connect(list, &MinerListView::cloneButtonsMoved, this, &MinerConfigureScreen::placeRefreshButton);
    connect(_delegate, &MinerSettingsDelegate::cloneRequested, this, [this](int row) {
        // The row is resolved to a miner when the click happens; a row with no miner does nothing.
        if (auto miner = _model->minerAt(row)) detach(cloneFrom(miner), QStringLiteral("Clone settings"));
    });
    layout->addWidget(_list, 1);
    layout->addWidget(buildActions());
    setBody(body);

    // Parented to the body but kept out of its layout, so it floats over the list. Its position
    // comes only from `placeRefreshButton()`.
    _refresh = new QToolButton(body);
    _refresh->setObjectName(QStringLiteral("refreshButton"));
    _refresh->setIcon(AppIcons::icon(QStringLiteral("refresh"), Qt::white));
    _refresh->setIconSize(QSize(24, 24));
    _refresh->setFixedSize(kRefreshSize, kRefreshSize);
    _refresh->setToolTip(QStringLiteral("Refresh"));
    _refresh->setAccessibleName(QStringLiteral("Refresh"));
    _refresh->setCursor(Qt::PointingHandCursor);
    _refresh->setStyleSheet(QStringLiteral("QToolButton { background: #607D8B; border-radius: 16px; border: none; }"
                                           "QToolButton:hover { background: #546E7A; }"));
    connect(_refresh, &QToolButton::clicked, this, &MinerConfigureScreen::refresh);

    // Without a task service the model is never given a task. With one, the current history is
    // shown first, then every later history change; the listener is tied to this page through
    // `SubscriptionHolder`.
    if (auto tasks = MinersTaskService::instance()) {
        showHistory(tasks->taskHistory());
        SubscriptionHolder::listen(this, tasks->taskHistoryStream(),
                                   [this](const MinersTaskService::History& history) { showHistory(history); });
    }
    // The first state is shown before listening, and the listener ignores its argument and rereads
    // `_cubit->state()`.
    showState(_cubit->state());
    _stateSubscription = _cubit->listen([this](const MinerGroupState&) { showState(_cubit->state()); });
}

MinerConfigureScreen::~MinerConfigureScreen() = default;

// A none option shows the filter's "any" label. For example, none with "Any platform" shows "Any
// platform", and "hive" with capitalization on shows "Hive".
QString MinerConfigureScreen::optionLabel(const QString& anyLabel, const MinerGroupState::Option& option,
                                          bool capitalized) {
    if (!option) return anyLabel;
    return capitalized ? StringExtension::capitalize(*option) : *option;
}

// Builds the six filter boxes, the selection count and the select-all and select-none buttons. The
// filters' order here must match the two arrays in `showState()`, because `_filters[i]` is paired
// with them by position.
QWidget* MinerConfigureScreen::buildTopRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    // The filters wrap onto more lines in a narrow window.
    auto* filterArea = new QWidget(row);
    auto* flow = new FlowLayout(filterArea, 8, 8);
    QSizePolicy wrapping(QSizePolicy::Preferred, QSizePolicy::Preferred);
    wrapping.setHeightForWidth(true);
    filterArea->setSizePolicy(wrapping);

    const MinerGroupState& state = _cubit->state();
    struct Filter {
        const char* name;
        const char* accessibleName;
        const char* anyLabel;
        const MinerGroupState::Options* options;
        bool capitalized;
        void (SelectedMinersCubit::*setter)(std::optional<QString>);
    };
    // Each entry pairs a box's object name and labels with the state's option list and the cubit
    // setter that applies a choice.
    const Filter filters[] = {
        {"filterMinerType", "Miner type filter", "Any miner type", &state.minerTypes, false,
         &SelectedMinersCubit::setMinerTypeFilter},
        {"filterInstallType", "Install type filter", "Any install", &state.installTypes, true,
         &SelectedMinersCubit::setInstallTypeFilter},
        {"filterPlatform", "Platform filter", "Any platform", &state.platforms, true,
         &SelectedMinersCubit::setPlatformFilter},
        {"filterFirmware", "Firmware filter", "Any firmware", &state.fwVersions, false,
         &SelectedMinersCubit::setFirmwareFilter},
        {"filterProfile", "Profile filter", "Any profile", &state.profiles, false,
         &SelectedMinersCubit::setProfileFilter},
        {"filterStatus", "Status filter", "Any status", &state.statuses, false, &SelectedMinersCubit::setStatusFilter},
    };
    for (const Filter& filter : filters) {
        auto* box = filterBox(QLatin1String(filter.name), filterArea);
        box->setAccessibleName(QLatin1String(filter.accessibleName));
        // The options never change while the page is open.
        const MinerGroupState::Options options = *filter.options;
        for (const auto& option : options) {
            box->addItem(optionLabel(QLatin1String(filter.anyLabel), option, filter.capitalized));
        }
        const auto setter = filter.setter;
        connect(box, &QComboBox::currentIndexChanged, this, [this, options, setter](int index) {
            // Index -1, which a box reports when it has no current item, and any stale index are
            // ignored.
            if (index < 0 || index >= static_cast<int>(options.size())) return;
            ((*_cubit).*setter)(options[static_cast<std::size_t>(index)]);
            // A new filter shows its matches from the top.
            _list->scrollToTop();
        });
        flow->addWidget(box);
        _filters.push_back(box);
    }
    layout->addWidget(filterArea, 1);

    _count = new QLabel(row);
    _count->setObjectName(QStringLiteral("selectionCount"));
    _count->setFont(AppTheme::titleMedium());
    layout->addWidget(_count, 0, Qt::AlignTop);

    // Makes a flat 24-pixel icon button with the given object and accessible names, parented to
    // the row.
    auto iconButton = [row](const QString& icon, const QString& name, const QString& accessible) {
        auto* button = new QToolButton(row);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setIcon(AppIcons::icon(icon, AppColors::of(AppColors::blueGrey800)));
        button->setIconSize(QSize(24, 24));
        button->setAccessibleName(accessible);
        return button;
    };
    auto* all = iconButton(QStringLiteral("check_box"), QStringLiteral("selectAll"), QStringLiteral("Select all"));
    auto* none = iconButton(QStringLiteral("check_box_outline_blank"), QStringLiteral("selectNone"),
                            QStringLiteral("Select none"));
    // Ticks or unticks the group in one call; the new count arrives through `showState()`.
    connect(all, &QToolButton::clicked, this, [this] { _cubit->changeMinerGroupSelection(true); });
    connect(none, &QToolButton::clicked, this, [this] { _cubit->changeMinerGroupSelection(false); });
    layout->addWidget(all, 0, Qt::AlignTop);
    layout->addWidget(none, 0, Qt::AlignTop);
    // The count stands level with the two buttons.
    _count->setAlignment(Qt::AlignVCenter);
    // Sets the count's minimum height to the select-all button's preferred height, so the
    // vertically centred text lines up with both buttons.
    _count->setMinimumHeight(all->sizeHint().height());
    return row;
}

// Requires `bar` to already have a layout; `buildActions()` gives it a flow layout before any
// button is added.
QPushButton* MinerConfigureScreen::addAction(QWidget* bar, const QString& text, const QString& objectName) {
    auto* button = new QPushButton(text, bar);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    bar->layout()->addWidget(button);
    return button;
}

// The flow layout is installed on `bar` through its constructor, so the buttons wrap in a narrow
// window.
QWidget* MinerConfigureScreen::buildActions() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("actionBar"));
    new FlowLayout(bar, 8, 8);

    // Registers a button whose click runs `runConfirmed()` with its own copy of `operation`. The
    // question text is before + count + after, for example "Reboot 5 miners?".
    auto confirmed = [this, bar](const QString& text, const QString& name, ConfirmedOperation operation) {
        connect(addAction(bar, text, name), &QPushButton::clicked, this, [this, operation] {
            detach(runConfirmed(operation), operation.title);
        });
    };
    // Update firmware opens its page directly, without a confirmation.
    auto* update = addAction(bar, QStringLiteral("Update firmware"), QStringLiteral("actionUpdateFirmware"));
    connect(update, &QPushButton::clicked, this, &MinerConfigureScreen::updateFirmware);
    connect(addAction(bar, QStringLiteral("Install firmware"), QStringLiteral("actionInstallFirmware")),
            &QPushButton::clicked, this, [this] { detach(installFirmware(), QStringLiteral("Install firmware")); });
    confirmed(QStringLiteral("Remove firmware"), QStringLiteral("actionRemoveFirmware"),
              {QStringLiteral("Remove firmware"), QStringLiteral("Remove firmware for "), QStringLiteral(" miners?"),
               [](MinersService& service, std::vector<QString> ips) {
                   return service.removeFirmware(std::move(ips));
               }});
    connect(addAction(bar, QStringLiteral("Change password"), QStringLiteral("actionChangePassword")),
            &QPushButton::clicked, this, [this] { detach(changePassword(), QStringLiteral("Change password")); });
    connect(addAction(bar, QStringLiteral("Add Api Key"), QStringLiteral("actionAddApiKey")), &QPushButton::clicked,
            this, [this] { detach(addApiKey(), QStringLiteral("Add Api Key")); });
    connect(addAction(bar, QStringLiteral("Remove Api Key"), QStringLiteral("actionRemoveApiKey")),
            &QPushButton::clicked, this, [this] { detach(removeApiKey(), QStringLiteral("Remove Api Key")); });
    auto* pools = addAction(bar, QStringLiteral("Change Pools"), QStringLiteral("actionChangePools"));
    connect(pools, &QPushButton::clicked, this, [this] { detach(changePools(), QStringLiteral("Change Pools")); });
    confirmed(QStringLiteral("Pause"), QStringLiteral("actionPause"),
              {QStringLiteral("Mining pause"), QStringLiteral("Pause mining for "), QStringLiteral(" miners?"),
               [](MinersService& service, std::vector<QString> ips) { return service.stop(std::move(ips)); }});
    confirmed(QStringLiteral("Resume"), QStringLiteral("actionResume"),
              {QStringLiteral("Mining resume"), QStringLiteral("Resume mining for "), QStringLiteral(" miners?"),
               [](MinersService& service, std::vector<QString> ips) { return service.start(std::move(ips)); }});
    confirmed(QStringLiteral("Restart"), QStringLiteral("actionRestart"),
              {QStringLiteral("Mining restart"), QStringLiteral("Restart mining for "), QStringLiteral(" miners?"),
               [](MinersService& service, std::vector<QString> ips) { return service.restart(std::move(ips)); }});
    confirmed(QStringLiteral("Reboot"), QStringLiteral("actionReboot"),
              {QStringLiteral("Reboot miner"), QStringLiteral("Reboot "), QStringLiteral(" miners?"),
               [](MinersService& service, std::vector<QString> ips) { return service.reboot(std::move(ips)); }});
    confirmed(QStringLiteral("Find miner start"), QStringLiteral("actionFindMinerStart"),
              {QStringLiteral("Enable find miner"), QStringLiteral("Find "), QStringLiteral(" miners?"),
               [](MinersService& service, std::vector<QString> ips) {
                   return service.toggleFindMiner(std::move(ips), true);
               }});
    confirmed(QStringLiteral("Find miner stop"), QStringLiteral("actionFindMinerStop"),
              {QStringLiteral("Disable find miner"), QStringLiteral("Stop finding "), QStringLiteral(" miners?"),
               [](MinersService& service, std::vector<QString> ips) {
                   return service.toggleFindMiner(std::move(ips), false);
               }});
    confirmed(QStringLiteral("Reset autotune profiles"), QStringLiteral("actionResetAutotune"),
              {QStringLiteral("Reset autotune"),
               QStringLiteral("Are you sure you want ot reset autotune profiles on "), QStringLiteral(" miners?"),
               [](MinersService& service, std::vector<QString> ips) {
                   return service.resetAutotuneProfiles(std::move(ips));
               }});
    return bar;
}

// Runs on every cubit change. The filter boxes are synced first, then the rows and the count are
// derived from the same state.
void MinerConfigureScreen::showState(const MinerGroupState& state) {
    const MinerGroupState::Option* values[] = {&state.minerTypeFilter, &state.installTypeFilter,
                                               &state.platformFilter,  &state.fwVersionFilter,
                                               &state.profileFilter,   &state.statusFilter};
    const MinerGroupState::Options* options[] = {&state.minerTypes, &state.installTypes, &state.platforms,
                                                 &state.fwVersions, &state.profiles,     &state.statuses};
    // For each filter, the box index is the position of the current value among its options. If
    // the value is missing, the index falls back to 0, and if it occurs more than once, the last
    // match wins.
    for (std::size_t i = 0; i < _filters.size(); ++i) {
        int current = 0;
        for (std::size_t k = 0; k < options[i]->size(); ++k) {
            if ((*options[i])[k] == *values[i]) current = static_cast<int>(k);
        }
        // Blocking the box's signals stops this programmatic change from calling the cubit setter
        // again, which would publish and loop back here.
        const QSignalBlocker blocker(_filters[i]);
        _filters[i]->setCurrentIndex(current);
    }
    // One pass of the filters for the rows and the count.
    std::vector<std::shared_ptr<Miner>> rows = state.filteredMiners();
    std::size_t ticked = 0;
    // Counts ticks only among the visible rows, against the total number of miners. For example, 3
    // ticked visible rows out of 10 miners shows "3 / 10"; ticked miners hidden by a filter are
    // not counted.
    for (const auto& miner : rows) ticked += state.isSelected(*miner) ? 1 : 0;
    _model->setState(state, std::move(rows));
    _count->setText(QStringLiteral("%1 / %2").arg(ticked).arg(state.miners.size()));
    _count->setAccessibleName(QStringLiteral("Selected miners: ") + _count->text());
}

// The model is given only the newest task. An empty history, or a newest entry that is not a
// `MinersTaskBase`, gives it none.
void MinerConfigureScreen::showHistory(const MinersTaskService::History& history) {
    std::shared_ptr<MinersTaskBase> task;
    if (!history.empty()) task = std::dynamic_pointer_cast<MinersTaskBase>(history.back());
    _model->setTask(std::move(task));
}

// Never consumes the event: the base filter's answer is returned after the button is placed.
bool MinerConfigureScreen::eventFilter(QObject* watched, QEvent* event) {
    const bool placed = event->type() == QEvent::Resize || event->type() == QEvent::Move;
    // The viewport narrows when the scroll bar shows.
    if ((watched == _list && placed) || (watched == _listViewport && event->type() == QEvent::Resize)) {
        placeRefreshButton();
    }
    return AppPage::eventFilter(watched, event);
}

// Positions are in the coordinates of the list's parent, which is also the refresh button's
// parent. A rectangle shaped like one row, starting at the viewport's origin, is used to ask the
// delegate where the clone buttons begin.
void MinerConfigureScreen::placeRefreshButton() {
    // Over the lower right of the list, left of the rows' clone buttons: rows
    // pass under it, their clone buttons never do.
    const QRect list = _list->geometry();
    const QPoint viewport = _list->viewport()->mapTo(_list->parentWidget(), QPoint(0, 0));
    const QRect row(viewport, QSize(_list->viewport()->width(), kRefreshSize));
    const int cloneLeft = _delegate->cloneButtonRect(row).left();
    // For example, with the clone buttons starting at x 500, the button's 56-pixel width and the
    // 8-pixel gap put its left edge at x 436. Its bottom sits 16 pixels above the list's bottom.
    _refresh->move(cloneLeft - kRefreshGap - _refresh->width(), list.bottom() - _refresh->height() - kRefreshBottom);
    // Brings the button back above the list, which comes later in the body's child order.
    _refresh->raise();
}

// Only miners that are both ticked and visible under the current filters.
std::vector<std::shared_ptr<Miner>> MinerConfigureScreen::selectedMiners() const {
    return _cubit->state().selectedFilteredMiners();
}

std::vector<QString> MinerConfigureScreen::ipsOf(const std::vector<std::shared_ptr<Miner>>& miners) {
    std::vector<QString> ips;
    ips.reserve(miners.size());
    for (const auto& miner : miners) ips.push_back(miner->ip());
    return ips;
}

// Uses the first miner's model as the line for the whole group; an empty group gives an empty
// string.
QString MinerConfigureScreen::modelLine(const std::vector<std::shared_ptr<Miner>>& miners) {
    if (miners.empty()) return {};
    return miners.front()->description(MinerFieldEnum::model).displayValue();
}

// The selection is read before the dialog, so the operation targets the miners ticked at the
// click, even if the ticks change while the question is open.
QCoro::Task<void> MinerConfigureScreen::runConfirmed(ConfirmedOperation operation) {
    const std::vector<QString> ips = ipsOf(selectedMiners());
    // Never an empty list: the miners service would take it as every known miner.
    if (ips.empty()) co_return;
    // The guard pointer lets the code skip the service call when the page was destroyed while the
    // dialog was open.
    QPointer<MinerConfigureScreen> self(this);
    const bool confirmed = co_await dialogConfirm(
        this, operation.before + QString::number(ips.size()) + operation.after, operation.title);
    if (!self || !confirmed) co_return;
    if (auto service = MinersService::instance()) detach(operation.run(*service, ips), operation.title);
}

// Like the other dialog actions, this reads the selection first and returns without a dialog when
// it is empty. It then checks that the page still exists before calling the service with the
// addresses read at the click.
QCoro::Task<void> MinerConfigureScreen::changePassword() {
    const auto miners = selectedMiners();
    if (miners.empty()) co_return;
    QPointer<MinerConfigureScreen> self(this);
    // The dialog's answer carries the current password and the new one, and it is empty when
    // cancelled.
    const auto change = co_await dialogPasswordChange(this, static_cast<int64_t>(miners.size()), modelLine(miners));
    if (!self || !change) co_return;
    if (auto service = MinersService::instance()) {
        detach(service->changePassword(change->current, ipsOf(miners), change->pw),
               QStringLiteral("Change password"));
    }
}

// The answer holds the new key and its description, and it is empty when cancelled.
QCoro::Task<void> MinerConfigureScreen::addApiKey() {
    const auto miners = selectedMiners();
    if (miners.empty()) co_return;
    QPointer<MinerConfigureScreen> self(this);
    const auto key = co_await dialogAddApiKey(this, static_cast<int64_t>(miners.size()), modelLine(miners));
    if (!self || !key) co_return;
    if (auto service = MinersService::instance()) {
        detach(service->addApiKey(key->key, key->description, ipsOf(miners)), QStringLiteral("Add Api Key"));
    }
}

// Only the key is passed on; an empty answer means cancelled.
QCoro::Task<void> MinerConfigureScreen::removeApiKey() {
    const auto miners = selectedMiners();
    if (miners.empty()) co_return;
    QPointer<MinerConfigureScreen> self(this);
    const auto key = co_await dialogRemoveApiKey(this, static_cast<int64_t>(miners.size()), modelLine(miners));
    if (!self || !key) co_return;
    if (auto service = MinersService::instance()) {
        detach(service->removeApiKey(key->key, ipsOf(miners)), QStringLiteral("Remove Api Key"));
    }
}

// Only selected miners that are `Antminer` objects go to the install page. If there are none, a
// message explains why and nothing is pushed.
QCoro::Task<void> MinerConfigureScreen::installFirmware() {
    std::vector<std::shared_ptr<Miner>> antminers;
    for (const auto& miner : selectedMiners()) {
        if (dynamic_cast<const Antminer*>(miner.get()) != nullptr) antminers.push_back(miner);
    }
    if (antminers.empty()) {
        co_await dialogMessage(this, QStringLiteral("dialogCantInstall"), QStringLiteral("Can't install software"),
                               QStringLiteral("No stock Antminers selected.\n"
                                              "Please make sure there are some stock miners in selection"),
                               QStringLiteral("Cancel"));
        co_return;
    }
    // The page gets this page's file dialogs, or none, in which case it builds the platform's own.
    if (auto* navigator = Navigator::of(this)) navigator->push(new InstallFirmwareScreen(antminers, _fileDialogs));
}

// Pushes the update page for the current selection; an empty selection does nothing.
void MinerConfigureScreen::updateFirmware() {
    auto miners = selectedMiners();
    if (miners.empty()) return;
    if (auto* navigator = Navigator::of(this)) {
        navigator->push(new UpdateFirmwareScreen(std::move(miners), _fileDialogs));
    }
}

// Needs both a non-empty selection and a navigator. The selection is read before the pools page
// opens and is reused for the service call.
QCoro::Task<void> MinerConfigureScreen::changePools() {
    const auto miners = selectedMiners();
    if (miners.empty()) co_return;
    Navigator* navigator = Navigator::of(this);
    if (navigator == nullptr) co_return;
    // The pools of the one selected miner prefill the page.
    std::optional<std::vector<MinerPool>> pools;
    // Prefilling happens only for exactly one selected miner; with two or more the page opens
    // empty.
    if (miners.size() == 1) pools = miners.front()->pools();
    const std::optional<ChangePoolsTarget> target =
        co_await PoolSettingsPage::open(navigator, static_cast<int>(miners.size()), modelLine(miners), pools);
    if (!target) co_return;
    if (auto service = MinersService::instance()) {
        detach(service->changePools(ipsOf(miners), target->toList()), QStringLiteral("Change Pools"));
    }
}

// Clones the source miner's cached settings onto the selected miners. Nothing happens when the
// source has no settings or empty ones, when no miner is selected, or when no navigator is found.
QCoro::Task<void> MinerConfigureScreen::cloneFrom(std::shared_ptr<Miner> source) {
    const std::vector<std::shared_ptr<Miner>> targets = selectedMiners();
    const nlohmann::ordered_json* settings = source ? MinerGroupState::quorrelSettings(*source) : nullptr;
    if (settings == nullptr || settings->empty() || targets.empty()) co_return;
    Navigator* navigator = Navigator::of(this);
    if (navigator == nullptr) co_return;
    // Copies: the source's cached settings stay as they are.
    nlohmann::ordered_json cloneable = AntminerCloneableSettingsMixin::createCloneableSettingsMap(*settings);
    std::optional<nlohmann::ordered_json> layout;
    // The source's layout goes along only when it is a JSON object; otherwise the clone page gets
    // none.
    if (auto it = settings->find("layout"); it != settings->end() && it->is_object()) layout = *it;
    _cubit->refresh();

    // An absent model counts as a value of its own.
    const std::optional<QString> sourceModel = source->model();
    bool modelMismatch = false;
    QStringList ips;
    for (const auto& target : targets) {
        // Flags a mismatch when any target's model differs from the source's, with two absent
        // models counting as equal. For example, source model A with targets A and none gives
        // true.
        modelMismatch = modelMismatch || target->model() != sourceModel;
        ips << target->ip();
    }
    const std::optional<nlohmann::ordered_json> chosen = co_await SettingsToCloneScreen::open(
        navigator, std::move(cloneable), std::move(layout), modelMismatch, ips);
    if (!chosen) co_return;
    if (auto service = MinersService::instance()) {
        // The targets' addresses are gathered before the page opens, so later changes to the
        // selection do not affect this call.
        detach(service->cloneSettings(std::vector<QString>(ips.begin(), ips.end()), *chosen),
               QStringLiteral("Clone settings"));
    }
}

// Does nothing when no miners service instance exists.
void MinerConfigureScreen::refresh() {
    if (auto service = MinersService::instance()) detach(service->updateSettings(false), QStringLiteral("Refresh"));
}
