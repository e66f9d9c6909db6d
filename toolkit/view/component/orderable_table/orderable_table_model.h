#pragma once

#include <any>
#include <functional>
#include <utility>
#include <vector>

#include "toolkit/view/component/orderable_table/orderable_table_cell_description.h"
#include "toolkit/view/component/orderable_table/orderable_table_model_base.h"

// The model of an orderable table of Item values (std::shared_ptr<Miner>,
// NetworkRange...). The owner sorts: a header click hands the comparator to
// onComparatorChanged, and the owner answers with setItems(sorted, comparator).
template <typename Item, typename Comparator>
class OrderableTableModel : public OrderableTableModelBase {
public:
    using Description = OrderableTableCellDescription<Item, Comparator>;

    explicit OrderableTableModel(std::vector<Description> descriptions, QObject* parent = nullptr)
        : OrderableTableModelBase(static_cast<int>(descriptions.size()), parent),
          _descriptions(std::move(descriptions)) {}

    // Receives the comparator chosen by a header click; without it no header sorts.
    std::function<void(Comparator)> onComparatorChanged;

    const std::vector<Description>& descriptions() const { return _descriptions; }
    const std::vector<Item>& items() const { return _items; }
    const Comparator& comparator() const { return _comparator; }
    const std::any& extra() const { return _extra; }

    // A new list and the comparator it is sorted by: one model reset.
    void setItems(std::vector<Item> items, Comparator comparator) {
        beginResetModel();
        _items = std::move(items);
        _comparator = comparator;
        endResetModel();
    }
    // The same items with new readings: one repaint per changed row, or one
    // for the whole table when most rows changed.
    void itemsChanged(const std::vector<int>& rows) {
        if (_items.empty() || columnCount() == 0) return;
        const int last = columnCount() - 1;
        if (rows.size() * 2 > _items.size()) {
            emit dataChanged(index(0, 0), index(rowCount() - 1, last));
            return;
        }
        for (int row : rows) {
            if (row >= 0 && row < rowCount()) emit dataChanged(index(row, 0), index(row, last));
        }
    }
    void setExtra(std::any extra) {
        _extra = std::move(extra);
        if (!_items.empty() && columnCount() > 0) {
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        }
    }

    QString descriptionTitle(int descriptionIndex) const override {
        return valid(descriptionIndex) ? _descriptions[descriptionIndex].title : QString();
    }
    QString headerText(int descriptionIndex) const override {
        if (!valid(descriptionIndex)) return {};
        return _descriptions[descriptionIndex].headerBuilder.value_or(QString());
    }
    bool isSortable(int descriptionIndex) const override {
        return valid(descriptionIndex) && _descriptions[descriptionIndex].hasComparators() &&
               static_cast<bool>(onComparatorChanged);
    }
    SortState sortState(int descriptionIndex) const override {
        if (!isSortable(descriptionIndex) || _comparator == Comparator{}) return SortState::none;
        const auto& d = _descriptions[descriptionIndex];
        if (_comparator == d.ascComparator) return SortState::ascending;
        if (_comparator == d.descComparator) return SortState::descending;
        return SortState::none;
    }
    void requestSort(int descriptionIndex) override {
        if (!isSortable(descriptionIndex)) return;
        const auto& d = _descriptions[descriptionIndex];
        const Comparator chosen =
            sortState(descriptionIndex) == SortState::ascending ? d.descComparator : d.ascComparator;
        auto handler = onComparatorChanged;  // the owner may replace the model's state inside
        handler(chosen);
    }
    void activate(int row, int descriptionIndex) override {
        if (row < 0 || row >= static_cast<int>(_items.size()) || !valid(descriptionIndex)) return;
        const auto& tap = _descriptions[descriptionIndex].onTap;
        if (!tap) return;
        const Item item = _items[row];  // a copy: the tap may change the list
        tap(item, _extra);
    }

protected:
    int itemCount() const override { return static_cast<int>(_items.size()); }
    QVariant cellData(int row, int descriptionIndex, int role) const override {
        if (row < 0 || row >= static_cast<int>(_items.size()) || !valid(descriptionIndex)) return {};
        const auto& builder = _descriptions[descriptionIndex].cellBuilder;
        return builder ? builder(_items[row], _extra, role) : QVariant();
    }

private:
    bool valid(int descriptionIndex) const {
        return descriptionIndex >= 0 && descriptionIndex < static_cast<int>(_descriptions.size());
    }

    std::vector<Description> _descriptions;
    std::vector<Item> _items;
    Comparator _comparator{};
    std::any _extra;
};
