/*
 * Runs the network ranges page: a range entry bar, the ranges table and a bar of actions, all
 * wired to the shared ranges cubit. Ticks made in the table are not sent to the cubit at once.
 * They gather in the selectionStates subject, which is copied into the model's extra value so the
 * Usage column redraws, and only applyChanges writes them into the cubit's list as rebuilt ranges.
 * Cubit states come back through onState into the model and the controls. An event filter on the
 * table viewport delays tooltips until one second of hovering, and onRangeEdit opens no new panel
 * while one is open.
 */
#include "toolkit/screens/network_ranges/network_ranges_screen.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolTip>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "toolkit/screens/common/yes_no_dialog.h"
#include "toolkit/screens/network_ranges/edit_network_range.h"
#include "toolkit/screens/network_ranges/network_ranges_controls.h"
#include "toolkit/screens/network_ranges/range_input.h"
#include "toolkit/screens/task_history/tasks_progress.h"
#include "toolkit/util/navigator.h"
#include "toolkit/util/subscription_holder.h"
#include "toolkit/view/component/orderable_table/item_list_configuration_overlay.h"
#include "toolkit/view/component/orderable_table/orderable_header_view.h"
#include "toolkit/view/component/orderable_table/orderable_table.h"
#include "toolkit_services/util/detach.h"

NetworkRangesScreen::NetworkRangesScreen(std::shared_ptr<NetworkRangesCubit> networkRangeCubit, QWidget* parent)
    : AppPage(QStringLiteral("Network ranges"), true, parent),
      selectionStates(RangeSelectionStates{}),
      selectedRange(std::nullopt),
      _cubit(std::move(networkRangeCubit)) {
    setObjectName(QStringLiteral("networkRangesScreen"));
    addTitleBarWidget(new TasksProgress);

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    NetworkRangesCubit* cubit = _cubit.get();
    _rangeInput = new RangeInput([cubit](NetworkRange range) { cubit->addNetwork(std::move(range)); }, body);
    layout->addWidget(_rangeInput);

    _model = new NetworkRangesTableModel(NetworkRangesListDescription::networkRangesListDescriptionGetter(
        [this](const NetworkRangePtr& range) { onRangeEdit(range); },
        [this](const NetworkRangePtr& range, bool isSelected) { onRangeSelectionStateChanged(range, isSelected); }));
    // A header sort choice goes to the cubit, and the sorted list comes back through onState,
    // which calls setItems with the state's comparator.
    _model->onComparatorChanged = [cubit](NetworkRangeComparator comparator) { cubit->setComparator(comparator); };
    _table = new OrderableTable(_model, std::nullopt, {}, body);
    _table->setObjectName(QStringLiteral("networkRangesTable"));
    _table->setAccessibleName(QStringLiteral("Network ranges"));
    // Enter on any cell opens the range's panel; Space on a Usage cell ticks it.
    _table->setRowAction([this](int row) {
        const auto& items = _model->items();
        // Rows outside the model's current items are ignored.
        if (row >= 0 && row < static_cast<int>(items.size())) onRangeEdit(items[static_cast<std::size_t>(row)]);
    });
    _table->setShowGrid(false);
    // Columns not listed stretch, while Usage, IP range and Edit button size to their content, so
    // Description takes the remaining width.
    _table->setColumnWidthRules(
        QHeaderView::Stretch,
        {{0, QHeaderView::ResizeToContents}, {1, QHeaderView::ResizeToContents}, {2, QHeaderView::ResizeToContents}});
    layout->addWidget(_table, 1);
    _table->viewport()->setMouseTracking(true);
    // Mouse tracking makes the viewport send MouseMove without a pressed button, which the filter
    // needs to follow the hovered cell.
    _table->viewport()->installEventFilter(this);
    _toolTipTimer = new QTimer(this);
    _toolTipTimer->setSingleShot(true);
    connect(_toolTipTimer, &QTimer::timeout, this, [this] {
        // The persistent index turns invalid if its row went away before the timer fired, and then
        // no tooltip shows.
        if (!_hovered.isValid()) return;
        const QRect cell = _table->visualRect(_hovered);
        // Shows the tooltip at the cell's bottom-left corner in global coordinates. Passing the
        // cell rectangle hides it once the cursor leaves that cell.
        QToolTip::showText(_table->viewport()->mapToGlobal(cell.bottomLeft()),
                           _hovered.data(Qt::ToolTipRole).toString(), _table->viewport(), cell);
    });

    _controls = new NetworkRangesControls(
        NetworkRangesControls::Actions{
            [this] { applyChanges(); },
            [this] { setAllRangesSelection(true); },
            [this] { setAllRangesSelection(false); },
            [this] { detach(deletePrompt(), QStringLiteral("Deleting the selected network ranges")); },
            [cubit] { detach(cubit->importRanges(), QStringLiteral("Importing network ranges")); },
            [cubit] { detach(cubit->exportRanges(), QStringLiteral("Exporting network ranges")); },
        },
        body);
    layout->addWidget(_controls);
    setBody(body);

    // Each new tick map is set as the model's extra value, which the Usage column reads.
    SubscriptionHolder::listen(this, selectionStates,
                               [this](const RangeSelectionStates& states) { _model->setExtra(states); });
    // The QPointer lets the cubit listener drop any state that arrives after the page is
    // destroyed.
    QPointer<NetworkRangesScreen> self(this);
    SubscriptionHolder::of(this)->keep(_cubit->listen([self](const NetworkRangesCubitState& state) {
        if (self) self->onState(state);
    }));
    // Fills the table and controls from the current state before the first emission.
    onState(_cubit->state());
}

NetworkRangesScreen::~NetworkRangesScreen() {
    // Closes any open panel before closing the subjects. The panel's closed handler checks
    // isClosed before writing to selectedRange.
    if (_editPanel) _editPanel->closePanel();
    selectionStates.close();
    selectedRange.close();
}

EditNetworkRange* NetworkRangesScreen::editPanel() const { return _editPanel; }

bool NetworkRangesScreen::eventFilter(QObject* watched, QEvent* event) {
    // Events for any other object pass to the base filter unchanged.
    if (_table == nullptr || watched != _table->viewport()) return AppPage::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseMove: {
            const QModelIndex at = _table->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            // Moving onto another cell restarts the hover clock, cancels a pending tooltip and
            // hides one already shown.
            if (at != QModelIndex(_hovered)) {
                _hovered = at;
                _hoveredSince.start();
                _toolTipTimer->stop();
                QToolTip::hideText();
            }
            break;
        }
        case QEvent::Leave:
            // Leaving the viewport forgets the cell and cancels any pending tooltip.
            _hovered = QPersistentModelIndex();
            _toolTipTimer->stop();
            break;
        case QEvent::ToolTip: {
            const QModelIndex at = _table->indexAt(static_cast<QHelpEvent*>(event)->pos());
            // The tooltip event is swallowed in every case, so Qt never shows its own immediate
            // tooltip, and cells with no tooltip text show nothing.
            if (!at.isValid() || at.data(Qt::ToolTipRole).toString().isEmpty()) return true;
            if (at != QModelIndex(_hovered)) {
                _hovered = at;
                _hoveredSince.start();
            }
            // Example: the cursor entered the cell 300 ms ago, so the timer waits 1000 - 300 = 700
            // ms. After 1000 ms or more it waits 0 ms.
            const qint64 waited = _hoveredSince.isValid() ? _hoveredSince.elapsed() : 0;
            _toolTipTimer->start(static_cast<int>(std::max<qint64>(0, 1000 - waited)));
            return true;
        }
        default:
            break;
    }
    return AppPage::eventFilter(watched, event);
}

void NetworkRangesScreen::onState(const NetworkRangesCubitState& state) {
    // The state's ranges replace the model's items and are sorted with its comparator, and the
    // controls learn whether any range exists.
    _model->setItems(state.ranges, state.comparator);
    _controls->setHasRanges(!state.ranges.empty());
}

void NetworkRangesScreen::onRangeSelectionStateChanged(const NetworkRangePtr& range, bool isSelected) {
    // Changes a copy and pushes it as the new value, so subscribers receive a new map.
    // insert_or_assign means a later click on the same range overwrites the earlier tick.
    RangeSelectionStates states = selectionStates.value();
    states.insert_or_assign(range, isSelected);
    selectionStates.add(std::move(states));
}

void NetworkRangesScreen::setAllRangesSelection(bool isSelected) {
    RangeSelectionStates states = selectionStates.value();
    // Ticks every range in the cubit's latest list. Ticks for ranges no longer in that list stay
    // in the map.
    for (const auto& range : _cubit->latestRanges()) states.insert_or_assign(range, isSelected);
    selectionStates.add(std::move(states));
}

void NetworkRangesScreen::applyChanges() {
    const RangeSelectionStates states = selectionStates.value();
    // Ranges with no tick, or whose tick equals the stored flag, keep the same pointer. Every
    // other range is replaced by a new NetworkRange that copies all fields except the flag.
    _cubit->refresh([&states](NetworkRangesCubit::RangeList& list) {
        for (auto& range : list) {
            const auto it = states.find(range);
            if (it == states.end() || it->second == range->isSelected()) continue;
            range = std::make_shared<const NetworkRange>(range->query(), range->description(), it->second,
                                                         range->timeouts(), range->unlock());
        }
    });
    // The signal is emitted whether or not any range changed, and the page is then popped from its
    // navigator when one is found.
    emit selectionApplied();
    if (auto* navigator = Navigator::of(this)) navigator->pop();
}

QCoro::Task<void> NetworkRangesScreen::deletePrompt() {
    // The page can be destroyed while the dialog waits, so self is checked before any member is
    // used. `yes != true` covers both "no" and a dismissed dialog (nullopt).
    QPointer<NetworkRangesScreen> self(this);
    const std::optional<bool> yes =
        co_await YesNoDialog::ask(this, QStringLiteral("Are you sure you want to delete selected ranges?"));
    if (!self || yes != true) co_return;
    NetworkRangesCubit::RangeList ticked;
    const auto& latest = _cubit->latestRanges();
    // Deletes only ticked ranges that are still in the latest list, matched by pointer, in the
    // map's insertion order. If none qualify, no delete is sent.
    for (const auto& [range, isSelected] : selectionStates.value()) {
        if (isSelected && std::find(latest.begin(), latest.end(), range) != latest.end()) ticked.push_back(range);
    }
    if (!ticked.empty()) _cubit->deleteNetworks(ticked);
}

void NetworkRangesScreen::onRangeEdit(const NetworkRangePtr& range) {
    // A second edit request while a panel is open is ignored.
    if (_editPanel) return;
    selectedRange.add(range);
    QPointer<NetworkRangesScreen> self(this);
    auto* panel =
        new EditNetworkRange(_cubit, range, [self](const NetworkRangePtr& old, const NetworkRangePtr& edited) {
            if (self) self->onRangeEdited(old, edited);
        });
    // On close, _editPanel is cleared only if it still points to this panel, and nullopt is posted
    // unless the destructor has already closed the subject.
    connect(panel, &EditNetworkRange::closed, this, [this, panel] {
        if (_editPanel == panel) _editPanel = nullptr;
        if (!selectedRange.isClosed()) selectedRange.add(std::nullopt);
    });
    _editPanel = panel;
    panel->open(this);
}

void NetworkRangesScreen::onRangeEdited(const NetworkRangePtr& old, const NetworkRangePtr& edited) {
    // The tick of the old range follows the range to its new form.
    RangeSelectionStates states = selectionStates.value();
    // With no tick recorded for old there is nothing to carry over.
    const auto it = states.find(old);
    if (it == states.end()) return;
    const bool isSelected = it->second;
    // Erasing and then inserting puts the edited range at the end of the insertion order.
    states.erase(old);
    states.insert_or_assign(edited, isSelected);
    selectionStates.add(std::move(states));
}
