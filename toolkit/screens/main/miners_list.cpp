#include "toolkit/screens/main/miners_list.h"

#include <QScrollBar>
#include <QStackedLayout>

#include "toolkit/bloc/miner_list_settings_cubit.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/screens/main/miners_empty_view.h"
#include "toolkit/view/component/orderable_table/orderable_table.h"

MinersList::MinersList(std::shared_ptr<MinersCubit> miners, std::shared_ptr<MinerListSettingsCubit> uiSettingsCubit,
                       std::shared_ptr<MinersTaskService> tasks, QWidget* parent)
    : QWidget(parent), _miners(std::move(miners)), _uiSettingsCubit(std::move(uiSettingsCubit)) {
    setObjectName(QStringLiteral("minersList"));
    _stack = new QStackedLayout(this);
    _emptyView = new MinersEmptyView(std::move(tasks));
    _stack->addWidget(_emptyView);
    if (_miners) {
        showState(_miners->state());
        _subscription = _miners->listen([this](const MinersCubitState& state) { showState(state); });
    }
}

MinersList::~MinersList() { _subscription.cancel(); }

void MinersList::setBottomOverlap(int height) {
    _bottomOverlap = height;
    if (_table) _table->setBottomOverlap(height);
}

void MinersList::showState(const MinersCubitState& state) {
    if (state.miners.empty()) {
        if (_table) {
            _horizontalScroll = _table->horizontalScrollBar()->value();
            _stack->removeWidget(_table);
            _table->deleteLater();
            _table = nullptr;
            _model = nullptr;
        }
        _stack->setCurrentWidget(_emptyView);
        return;
    }
    if (!_table) {
        _model = new MinersTableModel(MinersListDescription::descriptions());
        std::weak_ptr<MinersCubit> weakMiners = _miners;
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
        table->setShowGrid(true);
        table->setCellPadding(5);
        table->setColumnWidthRules(QHeaderView::ResizeToContents);
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        table->setBottomOverlap(_bottomOverlap);
        _table = table;
        _stack->addWidget(table);
        _stack->setCurrentWidget(table);
        table->horizontalScrollBar()->setValue(_horizontalScroll);
        return;
    }
    _model->setItems(state.miners, state.comparator);
}
