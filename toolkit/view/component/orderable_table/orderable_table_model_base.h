#pragma once

#include <QAbstractTableModel>

#include "toolkit/view/component/orderable_table/item_configuration_list.h"

// The untyped part of an orderable table's model: the shown columns are the
// visible entries of the column settings list, in list order; column c shows
// the description at visibleIndexes[c]. Rows are the owner's items. Typed
// models (OrderableTableModel) answer per description. Main thread only.
class OrderableTableModelBase : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class SortState { none, ascending, descending };
    // headerData role giving the SortState (as int) of a shown column.
    static constexpr int SortStateRole = Qt::UserRole + 1;
    // headerData role: whether a click on the column's header sorts.
    static constexpr int SortableRole = Qt::UserRole + 2;

    explicit OrderableTableModelBase(int descriptionCount, QObject* parent = nullptr);

    int descriptionCount() const { return _descriptionCount; }
    const ItemConfigurations& columnSettings() const { return _columns; }
    // Shows the columns of the list (normalized first, so a damaged list
    // shows each column once): hidden columns are removed, shown ones
    // inserted and the others moved with a layout change that carries every
    // persistent index along; never a reset.
    void setColumnSettings(const ItemConfigurations& columns);
    // The description shown in a column; -1 outside.
    int descriptionAt(int column) const;
    // The column showing a description; -1 when hidden.
    int columnOf(int descriptionIndex) const;

    virtual QString descriptionTitle(int descriptionIndex) const = 0;
    virtual QString headerText(int descriptionIndex) const = 0;
    virtual bool isSortable(int descriptionIndex) const = 0;
    virtual SortState sortState(int descriptionIndex) const = 0;
    // A click on the header of a sortable column: hands the owner the
    // column's descending comparator when it is sorted ascending, else its
    // ascending one. Does nothing for a column that is not sortable.
    virtual void requestSort(int descriptionIndex) = 0;
    // A click on a body cell.
    virtual void activate(int row, int descriptionIndex) = 0;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void columnSettingsApplied();
    // Around each new list of items (setItems of the typed model).
    void itemsAboutToBeReplaced();
    void itemsReplaced();

protected:
    virtual int itemCount() const = 0;
    virtual QVariant cellData(int row, int descriptionIndex, int role) const = 0;

private:
    void showColumns(const std::vector<int>& wanted);

    int _descriptionCount;
    ItemConfigurations _columns;
    std::vector<int> _visible;
};
