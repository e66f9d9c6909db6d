#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "toolkit/screens/main/miners_list_description.h"
#include "toolkit_services/util/stream_subscription.h"

class MinerListSettingsCubit;
class MinersColumnWidths;
class MinersCubit;
class MinersEmptyView;
class MinersTaskService;
#include "toolkit/view/component/orderable_table/orderable_table.h"
class QStackedLayout;
struct MinersCubitState;

// The miners of the main window: the empty view while the miners list is
// empty, else the orderable table of the miners list's state (items and
// comparator; a header click asks the miners list to sort). A table is built
// anew whenever the list turns from empty to non-empty, with the column
// holder's current list, so column edits made earlier in the session are
// kept; every column change goes to the column holder. The horizontal scroll
// position survives a new table. A new list keeps each miner in its row (the
// model knows rows by ip) and announces the cells whose readings changed.
// Each column is as wide as its widest cell over all the miners
// (MinersColumnWidths, measured off the main thread from the list's copies),
// so widths follow neither the scroll position nor the order. Object names:
// "minersList", the table "minersTable".
class MinersList : public QWidget {
    Q_OBJECT
public:
    MinersList(std::shared_ptr<MinersCubit> miners, std::shared_ptr<MinerListSettingsCubit> uiSettingsCubit,
               std::shared_ptr<MinersTaskService> tasks, QWidget* parent = nullptr);
    ~MinersList() override;

    OrderableTable* table() const { return _table; }
    MinersColumnWidths* columnWidths() const { return _columnWidths.get(); }
    MinersTableModel* model() const { return _model; }
    MinersEmptyView* emptyView() const { return _emptyView; }
    // Buttons float over the lowest `height` units of the list: every table
    // it shows lets its rows scroll up above them.
    void setBottomOverlap(int height);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showState(const MinersCubitState& state);
    void makeColumnWidths();

    std::shared_ptr<MinersCubit> _miners;
    std::shared_ptr<MinerListSettingsCubit> _uiSettingsCubit;
    QStackedLayout* _stack;
    MinersEmptyView* _emptyView;
    std::unique_ptr<MinersColumnWidths> _columnWidths;
    QPointer<OrderableTable> _table;
    MinersTableModel* _model = nullptr;
    int _horizontalScroll = 0;
    int _bottomOverlap = 0;
    StreamSubscription _subscription;
};
