#pragma once

#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/view/component/orderable_table/item_configuration_list.h"
#include "toolkit/view/component/orderable_table/orderable_table_model_base.h"
#include "toolkit_services/util/stream_subscription.h"

class OrderableHeaderView;
#include "toolkit/view/component/orderable_table/item_list_configuration_overlay.h"

// The window's sortable table with configurable columns (model/view: no
// widget per cell). The owner gives an OrderableTableModel and keeps the
// order: a header click hands it a comparator (the model's
// onComparatorChanged) and it answers with the sorted items. The column
// settings live in a subject of the table: on first show the table takes the
// given list (else the default one), subscribes, and so reports it at once to
// onColumnSettingsChanged, then every list its overlay publishes. The gear of
// a header opens that overlay above the window. Destroying the table ends its
// subscription and closes its subject; an open overlay keeps working.
//
// From the keyboard the header is one Tab stop and the body the next: in
// the header Left and Right move a framed place over the sections and their
// gears, and Space or Enter sorts by the section or opens the overlay, as a
// click does (OrderableHeaderView); the table scrolls to keep that place in
// view. In the body the arrow keys move the current cell (framed while the
// table has the focus), and Space or Enter on it does what a click on the
// cell does, unless the owner gives a row action: Enter then runs it for the
// row, whatever the cell, and Space alone does what a click does.
//
// A new list of the owner never moves the view sideways: the current cell
// and the selection stay on their items, a current row in view stays where
// it is on screen, and when the current item left, the current cell stays
// in its place, on the row that took it.
//
//   auto* model = new OrderableTableModel<Row, Cmp>(descriptions);
//   model->onComparatorChanged = [](Cmp c) { holder.setComparator(c); };
//   auto* table = new OrderableTable(model, stored, [](auto& l) { keep(l); });
class OrderableTable : public QTableView {
    Q_OBJECT
public:
    static constexpr const char* kOverlayTitle = "Toggle visibility or drag header name";

    // The table takes ownership of the model.
    OrderableTable(OrderableTableModelBase* model, std::optional<ItemConfigurations> columnSettings = std::nullopt,
                   std::function<void(const ItemConfigurations&)> onColumnSettingsChanged = {},
                   QWidget* parent = nullptr);
    ~OrderableTable() override;

    OrderableTableModelBase* tableModel() const { return _model; }
    OrderableHeaderView* header() const { return _header; }
    // The subject of the column settings (created on first show).
    std::shared_ptr<ItemConfigurationsSubject> settingsStreamController() const { return _subject; }
    // The overlay this table opened last, while it is open.
    ItemListConfigurationOverlay* configurationOverlay() const { return _overlay; }

    // Width rules by position among the shown columns, and for the others.
    void setColumnWidthRules(QHeaderView::ResizeMode defaultMode,
                             std::map<int, QHeaderView::ResizeMode> byPosition = {});
    // Replaces the width rules by widths the owner measures over all its
    // items: each shown column is as wide as the larger of its header's
    // content and the width given for its description (a missing or
    // negative one: the header's). So the widths follow neither the rows in
    // view nor the order, only the given widths and the shown columns.
    void setContentWidths(std::vector<int> byDescription);
    // The width given for a description, or -1.
    int contentWidth(int descriptionIndex) const;
    // What Enter (or Return) on any cell of a row does, in place of the cell's
    // click action; none (the default): the cell's click action.
    void setRowAction(std::function<void(int row)> action) { _rowAction = std::move(action); }
    // Padding left and right of every body cell.
    void setCellPadding(int horizontal);
    // A widget floats over the lowest `height` units of the table: the rows
    // scroll that much further up, so that at the end of the table no cell
    // lies under it.
    void setBottomOverlap(int height);

    // Opens the configuration overlay over the window with the list the table shows.
    void displayConfigurationDialog();

    // Scrolls to a cell, but not while a new list is taken on.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void updateGeometries() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Around a new list of the model's items.
    void beginItemsChange();
    void endItemsChange();
    void applyWidthRules();
    void ensureSubject();
    // Scrolls sideways so that the header's keyboard place is in view.
    void scrollToHeaderFocus();

    OrderableTableModelBase* _model;
    OrderableHeaderView* _header;
    std::optional<ItemConfigurations> _initialColumns;
    std::function<void(const ItemConfigurations&)> _onColumnSettingsChanged;
    std::function<void(int row)> _rowAction;
    std::shared_ptr<ItemConfigurationsSubject> _subject;
    StreamSubscription _settingsStreamSubscription;
    QPointer<ItemListConfigurationOverlay> _overlay;
    QHeaderView::ResizeMode _defaultMode = QHeaderView::ResizeToContents;
    std::map<int, QHeaderView::ResizeMode> _modes;
    // The owner's widths by description, once it gives them.
    std::optional<std::vector<int>> _contentWidths;
    int _cellPadding = 0;
    int _bottomOverlap = 0;
    // While a new list is taken on: the current cell, where it was, and the
    // current cell as the row to keep in its place on screen (when in view).
    bool _replacingItems = false;
    QPersistentModelIndex _current;
    int _currentRow = -1;
    int _currentColumn = -1;
    QPersistentModelIndex _anchor;
    int _anchorTop = 0;
    int _horizontalScroll = 0;
};
