/*
 * Switches the main window's miners area between the empty view and an orderable table, following
 * the miners cubit's states. Each state goes to showState. An empty list tears the table down. A
 * non-empty list is handed to MinersColumnWidths for measuring, then either builds a table or
 * updates the existing model with the changed columns. Widths reach the table through the callback
 * set in makeColumnWidths, and the measurer is replaced whenever the font or style changes.
 */
#include "toolkit/screens/main/miners_list.h"

#include <QEvent>
#include <QScrollBar>
#include <QStackedLayout>

#include "toolkit/bloc/miner_list_settings_cubit.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/screens/main/miners_column_widths.h"
#include "toolkit/screens/main/miners_empty_view.h"
#include "toolkit/view/component/orderable_table/orderable_table.h"

namespace {

// Shared by the measurer and the table, so measured widths include the same padding the table
// paints.
constexpr int kMinersCellPadding = 5;
// The rows that give a first table its widths until its list is measured.
constexpr std::size_t kFirstRowsMeasured = 40;

// The changed fields of a list as description bits per row.
std::optional<std::vector<std::uint32_t>> changedColumns(const MinersCubitState& state) {
    // Returns none rather than an empty list, so "nothing known" stays distinct from "nothing
    // changed".
    if (!state.changedFields) return std::nullopt;
    std::vector<std::uint32_t> columns;
    columns.reserve(state.changedFields->size());
    // Each row's field bits are moved to column positions: a row with the ip bit set gets bit 1,
    // and other field bits keep their places.
    for (std::uint32_t fields : *state.changedFields) columns.push_back(MinersListDescription::descriptionBits(fields));
    return columns;
}

}  // namespace

MinersList::MinersList(std::shared_ptr<MinersCubit> miners, std::shared_ptr<MinerListSettingsCubit> uiSettingsCubit,
                       std::shared_ptr<MinersTaskService> tasks, QWidget* parent)
    : QWidget(parent), _miners(std::move(miners)), _uiSettingsCubit(std::move(uiSettingsCubit)) {
    setObjectName(QStringLiteral("minersList"));
    _stack = new QStackedLayout(this);
    _emptyView = new MinersEmptyView(std::move(tasks));
    _stack->addWidget(_emptyView);
    // Without a cubit no state ever arrives, so no measurer is made and only the empty view is
    // shown; changeEvent then does nothing.
    if (_miners) {
        makeColumnWidths();
        showState(_miners->state());
        _subscription = _miners->listen([this](const MinersCubitState& state) { showState(state); });
    }
}

// Cancelled first, so no state reaches showState while the members are being destroyed.
MinersList::~MinersList() { _subscription.cancel(); }

void MinersList::makeColumnWidths() {
    // Measured as the table (a child, of this font and style) paints its cells.
    _columnWidths = std::make_unique<MinersColumnWidths>(*this, kMinersCellPadding);
    // The callback captures this; it lives inside _columnWidths, which this widget owns, and only
    // touches a table that still exists.
    _columnWidths->setOnWidths([this](const MinersColumnWidths::Widths& widths) {
        if (_table) _table->setContentWidths(widths);
    });
    // A fresh measurer has measured nothing yet, so the current list is measured again with the
    // new font.
    if (_miners) _columnWidths->measure(_miners->state().copies);
}

void MinersList::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A font or style change alters every cell's painted width, so the measurer is rebuilt rather
    // than reused.
    if (_columnWidths && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) {
        makeColumnWidths();
    }
}

void MinersList::setBottomOverlap(int height) {
    _bottomOverlap = height;
    if (_table) _table->setBottomOverlap(height);
}

void MinersList::showState(const MinersCubitState& state) {
    if (state.miners.empty()) {
        if (_table) {
            // Saved so the next table, built when miners come back, opens at the same horizontal
            // position.
            _horizontalScroll = _table->horizontalScrollBar()->value();
            _stack->removeWidget(_table);
            // Destruction is deferred to the event loop. The model pointer is cleared with the
            // table, so the next non-empty list builds both anew.
            _table->deleteLater();
            _table = nullptr;
            _model = nullptr;
        }
        _stack->setCurrentWidget(_emptyView);
        return;
    }
    // Measured on every non-empty state, before the table exists, so a later result reaches the
    // table through the callback. A list equal to the one measured or waiting adds no work.
    _columnWidths->measure(state.copies);
    if (!_table) {
        _model = MinersListDescription::newModel();
        std::weak_ptr<MinersCubit> weakMiners = _miners;
        // Weak pointers keep the model's and the table's callbacks from holding the cubits alive;
        // once a cubit is gone, its callback does nothing.
        _model->onComparatorChanged = [weakMiners](MinerComparator comparator) {
            if (auto miners = weakMiners.lock()) miners->setComparator(comparator);
        };
        _model->setItems(state.miners, state.comparator);
        std::weak_ptr<MinerListSettingsCubit> weakSettings = _uiSettingsCubit;
        std::optional<ItemConfigurations> columns;
        if (_uiSettingsCubit) columns = _uiSettingsCubit->state().columnsConfiguration;
        auto* table = new OrderableTable(_model, columns, [weakSettings](const ItemConfigurations& list) {
            if (auto settings = weakSettings.lock()) settings->setMinerListSetting(list);
        });
        table->setObjectName(QStringLiteral("minersTable"));
        table->setAccessibleName(QStringLiteral("Miners"));
        table->setShowGrid(true);
        table->setCellPadding(kMinersCellPadding);
        // The widths of the list measured last (the list before, when this
        // one is not measured yet); before any, those of the first rows.
        table->setContentWidths(_columnWidths->widths().empty()
                                    ? _columnWidths->widthsOfFirst(state.miners, kFirstRowsMeasured)
                                    : _columnWidths->widths());
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        table->setBottomOverlap(_bottomOverlap);
        _table = table;
        _stack->addWidget(table);
        _stack->setCurrentWidget(table);
        table->horizontalScrollBar()->setValue(_horizontalScroll);
        return;
    }
    // An existing table keeps its rows; only the items, the comparator and the changed columns are
    // passed on.
    _model->setItems(state.miners, state.comparator, changedColumns(state));
}
