#include "toolkit/view/component/orderable_table/orderable_table_model_base.h"

#include <algorithm>

OrderableTableModelBase::OrderableTableModelBase(int descriptionCount, QObject* parent)
    : QAbstractTableModel(parent),
      _descriptionCount(descriptionCount),
      _columns(ItemConfigurationList::defaults(descriptionCount)),
      _visible(ItemConfigurationList::visibleIndexes(_columns)) {}

void OrderableTableModelBase::setColumnSettings(const ItemConfigurations& columns) {
    auto normalized = ItemConfigurationList::normalized(columns, _descriptionCount);
    if (ItemConfigurationList::equal(normalized, _columns)) return;
    beginResetModel();
    _columns = std::move(normalized);
    _visible = ItemConfigurationList::visibleIndexes(_columns);
    endResetModel();
    emit columnSettingsApplied();
}

int OrderableTableModelBase::descriptionAt(int column) const {
    return column >= 0 && column < static_cast<int>(_visible.size()) ? _visible[column] : -1;
}

int OrderableTableModelBase::columnOf(int descriptionIndex) const {
    auto it = std::find(_visible.begin(), _visible.end(), descriptionIndex);
    return it == _visible.end() ? -1 : static_cast<int>(it - _visible.begin());
}

int OrderableTableModelBase::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : itemCount();
}

int OrderableTableModelBase::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(_visible.size());
}

QVariant OrderableTableModelBase::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    return cellData(index.row(), descriptionAt(index.column()), role);
}

QVariant OrderableTableModelBase::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return QAbstractTableModel::headerData(section, orientation, role);
    const int description = descriptionAt(section);
    if (description < 0) return {};
    switch (role) {
        case Qt::DisplayRole:
            return headerText(description);
        case SortStateRole:
            return static_cast<int>(sortState(description));
        case SortableRole:
            return isSortable(description);
        default:
            return {};
    }
}
