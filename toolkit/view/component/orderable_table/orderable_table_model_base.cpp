/*
 * Keeps the mapping from shown columns to description indexes, turns a new column settings list
 * into column removals, moves and insertions, and answers Qt's table queries through that mapping.
 * setColumnSettings normalizes the list and hands its visible indexes, in list order, to
 * showColumns. showColumns removes columns that are no longer wanted, reorders the remaining ones
 * with a layout change, then inserts new ones, so views get exact signals and never a reset. data
 * and headerData turn a view column into a description index with descriptionAt and pass it to the
 * typed model's cellData, headerText, sortState and isSortable.
 */
#include "toolkit/view/component/orderable_table/orderable_table_model_base.h"

#include <algorithm>

// _visible is built from _columns, which works because the header declares _columns before
// _visible, so _columns is initialized first.
OrderableTableModelBase::OrderableTableModelBase(int descriptionCount, QObject* parent)
    : QAbstractTableModel(parent),
      _descriptionCount(descriptionCount),
      _columns(ItemConfigurationList::defaults(descriptionCount)),
      _visible(ItemConfigurationList::visibleIndexes(_columns)) {}

void OrderableTableModelBase::setColumnSettings(const ItemConfigurations& columns) {
    auto normalized = ItemConfigurationList::normalized(columns, _descriptionCount);
    // An equal list returns before any signal, so columnSettingsApplied fires only when the
    // settings really changed.
    if (ItemConfigurationList::equal(normalized, _columns)) return;
    const std::vector<int> wanted = ItemConfigurationList::visibleIndexes(normalized);
    _columns = std::move(normalized);
    showColumns(wanted);
    emit columnSettingsApplied();
}

void OrderableTableModelBase::showColumns(const std::vector<int>& wanted) {
    const auto shownIn = [](const std::vector<int>& list, int description) {
        return std::find(list.begin(), list.end(), description) != list.end();
    };
    // Hidden columns leave, right to left.
    for (int column = static_cast<int>(_visible.size()) - 1; column >= 0; --column) {
        // Walking from the right keeps the indexes of columns not yet checked valid after each
        // erase; e.g. visible [0,2,5] with wanted [5,0] removes column 1 (description 2) and keeps
        // [0,5].
        if (shownIn(wanted, _visible[static_cast<std::size_t>(column)])) continue;
        beginRemoveColumns(QModelIndex(), column, column);
        _visible.erase(_visible.begin() + column);
        endRemoveColumns();
    }
    // The columns that stay take their new order.
    std::vector<int> staying;
    // staying is the wanted order limited to the descriptions still shown; in the example, wanted
    // [5,0] gives [5,0], which differs from _visible [0,5], so a layout change follows.
    for (int description : wanted) {
        if (shownIn(_visible, description)) staying.push_back(description);
    }
    if (staying != _visible) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::HorizontalSortHint);
        // Each persistent index keeps its row and moves to the column of its description in
        // staying; e.g. an index in column 0 showing description 0 goes to column 1.
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& index : from) {
            const int description = descriptionAt(index.column());
            const auto at = std::find(staying.begin(), staying.end(), description);
            to.append(at == staying.end() ? QModelIndex()
                                          : createIndex(index.row(), static_cast<int>(at - staying.begin())));
        }
        // The mapping and the persistent indexes both change between layoutAboutToBeChanged and
        // layoutChanged, so views see the new columns only once both are in place.
        _visible = staying;
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::HorizontalSortHint);
    }
    // Shown columns come in at their places, left to right.
    for (int column = 0; column < static_cast<int>(wanted.size()); ++column) {
        const int description = wanted[static_cast<std::size_t>(column)];
        // After the reorder, _visible is the wanted list with some entries missing, and each
        // missing description is inserted at its own column; e.g. wanted [5,3,0] over [5,0]
        // inserts description 3 at column 1.
        if (column < static_cast<int>(_visible.size()) && _visible[static_cast<std::size_t>(column)] == description) {
            continue;
        }
        beginInsertColumns(QModelIndex(), column, column);
        _visible.insert(_visible.begin() + column, description);
        endInsertColumns();
    }
}

int OrderableTableModelBase::descriptionAt(int column) const {
    return column >= 0 && column < static_cast<int>(_visible.size()) ? _visible[column] : -1;
}

int OrderableTableModelBase::columnOf(int descriptionIndex) const {
    auto it = std::find(_visible.begin(), _visible.end(), descriptionIndex);
    return it == _visible.end() ? -1 : static_cast<int>(it - _visible.begin());
}

int OrderableTableModelBase::rowCount(const QModelIndex& parent) const {
    // The table is flat: only the invalid root has rows.
    return parent.isValid() ? 0 : itemCount();
}

int OrderableTableModelBase::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_visible.size());
}

QVariant OrderableTableModelBase::data(const QModelIndex& index, int role) const {
    // checkIndex rejects invalid, out-of-range and foreign indexes, so cellData always gets a
    // shown column's description.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    return cellData(index.row(), descriptionAt(index.column()), role);
}

QVariant OrderableTableModelBase::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers keep the base class's row numbering.
    if (orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
    const int description = descriptionAt(section);
    if (description < 0) return {};
    switch (role) {
        case Qt::DisplayRole:
            return headerText(description);
        case SortStateRole:
            // Views read the SortState as an int: none 0, ascending 1, descending 2.
            return static_cast<int>(sortState(description));
        case SortableRole:
            return isSortable(description);
        default:
            return {};
    }
}
