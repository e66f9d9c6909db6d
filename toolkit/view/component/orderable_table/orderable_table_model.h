#pragma once

#include <QHash>

#include <algorithm>
#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit/view/component/orderable_table/orderable_table_cell_description.h"
#include "toolkit/view/component/orderable_table/orderable_table_model_base.h"

// The model of an orderable table of Item values (std::shared_ptr<Miner>,
// NetworkRangePtr...). The owner sorts: a header click hands the comparator to
// onComparatorChanged, and the owner answers with setItems(sorted, comparator).
//
// Rows are known by their item's key (Key, from keyOf: by default the item's
// address, for the miners their ip). A new list keeps every item in its row:
// items that left are removed, items that came are inserted, and the rows
// that stay move with a layout change that carries every persistent index
// (current cell, selection) to its item's new row; never a reset. Values that
// changed are announced with one dataChanged batch per list.
template <typename Item, typename Comparator, typename Key = const void*>
class OrderableTableModel : public OrderableTableModelBase {
public:
    using Description = OrderableTableCellDescription<Item, Comparator>;
    using KeyOf = std::function<Key(const Item& item)>;

    explicit OrderableTableModel(std::vector<Description> descriptions, KeyOf keyOf = defaultKeyOf(),
                                 QObject* parent = nullptr)
        : OrderableTableModelBase(static_cast<int>(descriptions.size()), parent),
          _descriptions(std::move(descriptions)),
          _keyOf(std::move(keyOf)) {}

    // Receives the comparator chosen by a header click; without it no header sorts.
    std::function<void(Comparator)> onComparatorChanged;

    const std::vector<Description>& descriptions() const { return _descriptions; }
    const std::vector<Item>& items() const { return _items; }
    const Comparator& comparator() const { return _comparator; }
    const std::any& extra() const { return _extra; }
    // The row of the item with a key; -1 when it is not listed.
    int rowOf(const Key& key) const {
        const auto& keys = itemOfKey();
        const auto known = keys.constFind(key);
        return known == keys.cend() ? -1 : _rowOfItem.value(known.value(), -1);
    }

    // A new list and the comparator it is sorted by. `changedColumns`, when
    // known, gives for each new item (same positions) the description indexes
    // whose values changed, as bits (bit d for description d); unknown, every
    // row that stays is taken as changed.
    void setItems(std::vector<Item> items, Comparator comparator,
                  std::optional<std::vector<std::uint32_t>> changedColumns = std::nullopt) {
        emit itemsAboutToBeReplaced();
        replaceItems(std::move(items), changedColumns);
        setComparator(comparator);
        emit itemsReplaced();
    }
    // The same items with new readings: one repaint per changed row, or one
    // for the whole table when most rows changed.
    void itemsChanged(const std::vector<int>& rows) {
        std::vector<std::uint32_t> masks(_items.size(), 0);
        for (int row : rows) {
            if (row >= 0 && row < rowCount()) masks[static_cast<std::size_t>(row)] = ~std::uint32_t{0};
        }
        announceChanges(&masks);
    }
    void setExtra(std::any extra) {
        _extra = std::move(extra);
        announceChanges(nullptr);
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
    // The header shows the chosen column's arrow at once; the rows follow
    // when the owner hands over the list sorted by it.
    void requestSort(int descriptionIndex) override {
        if (!isSortable(descriptionIndex)) return;
        const auto& d = _descriptions[descriptionIndex];
        const Comparator chosen =
            sortState(descriptionIndex) == SortState::ascending ? d.descComparator : d.ascComparator;
        setComparator(chosen);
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
    static KeyOf defaultKeyOf() {
        return [](const Item& item) { return static_cast<Key>(&*item); };
    }

    bool valid(int descriptionIndex) const {
        return descriptionIndex >= 0 && descriptionIndex < static_cast<int>(_descriptions.size());
    }

    void setComparator(Comparator comparator) {
        if (comparator == _comparator) return;
        _comparator = comparator;
        if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    }

    // Rows are found by the item object (no key is read for the items that
    // stay), and items by key only when a new object comes or one leaves.
    using ItemRows = QHash<const void*, int>;
    static const void* identity(const Item& item) { return static_cast<const void*>(&*item); }
    static ItemRows rowsOf(const std::vector<Item>& items) {
        ItemRows rows;
        rows.reserve(static_cast<qsizetype>(items.size()));
        for (std::size_t i = 0; i < items.size(); ++i) rows.insert(identity(items[i]), static_cast<int>(i));
        return rows;
    }
    // The items by key, made when first asked (a list of the same objects
    // never asks) and kept up to date from then on.
    QHash<Key, const void*>& itemOfKey() const {
        if (!_itemOfKey) {
            _itemOfKey.emplace();
            _itemOfKey->reserve(static_cast<qsizetype>(_items.size()));
            for (const Item& item : _items) {
                const Key key = _keyOf(item);
                if (!_itemOfKey->contains(key)) _itemOfKey->insert(key, identity(item));
            }
        }
        return *_itemOfKey;
    }

    // Moves every persistent index to the row `newRow` gives for its row (-1: none).
    template <typename NewRow>
    void movePersistentRows(const NewRow& newRow) {
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex& index : from) {
            const int row = newRow(index.row());
            to.append(row < 0 ? QModelIndex() : createIndex(row, index.column()));
        }
        changePersistentIndexList(from, to);
    }

    void replaceItems(std::vector<Item> items, const std::optional<std::vector<std::uint32_t>>& changedColumns) {
        if (_items.empty() && items.empty()) return;
        // The same items in the same rows (a refresh of an unchanged order).
        const bool sameRows = items.size() == _items.size() && std::equal(items.begin(), items.end(), _items.begin());
        if (sameRows) {
            _items = std::move(items);
            announceChanges(changedColumns ? &*changedColumns : nullptr);
            return;
        }
        if (items.empty()) {
            beginRemoveRows(QModelIndex(), 0, static_cast<int>(_items.size()) - 1);
            _items.clear();
            _rowOfItem.clear();
            _itemOfKey.reset();
            endRemoveRows();
            return;
        }
        ItemRows newRowOf = rowsOf(items);
        if (newRowOf.size() != static_cast<qsizetype>(items.size())) {
            // An item listed twice: no row can follow it.
            beginResetModel();
            _items = std::move(items);
            _rowOfItem = rowsOf(_items);
            _itemOfKey.reset();
            endResetModel();
            return;
        }
        if (_items.empty()) {
            beginInsertRows(QModelIndex(), 0, static_cast<int>(items.size()) - 1);
            _items = std::move(items);
            _rowOfItem = std::move(newRowOf);
            _itemOfKey.reset();
            endInsertRows();
            return;
        }

        // Items new to the table: one whose key is in the table (a new object
        // for the same miner) takes the old one's row; the others arrive.
        std::vector<bool> arrived(items.size(), false);
        std::size_t arrivals = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const void* item = identity(items[i]);
            if (_rowOfItem.contains(item)) continue;
            auto& keys = itemOfKey();
            const auto known = keys.find(_keyOf(items[i]));
            if (known != keys.end() && !newRowOf.contains(known.value())) {
                const int row = _rowOfItem.take(known.value());
                _items[static_cast<std::size_t>(row)] = items[i];
                _rowOfItem.insert(item, row);
                known.value() = item;
            } else {
                arrived[i] = true;
                ++arrivals;
            }
        }
        const std::size_t staying = items.size() - arrivals;
        if (staying < _items.size()) {
            // Departures: a layout change puts them after the rows that stay
            // (in their new order), and one removal takes them away.
            std::vector<int> stayingPlace(items.size(), -1);
            int place = 0;
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (!arrived[i]) stayingPlace[i] = place++;
            }
            std::vector<int> interimRow(_items.size(), -1);
            std::vector<Item> interim(staying);
            std::vector<Item> leaving;
            int next = static_cast<int>(staying);
            for (std::size_t row = 0; row < _items.size(); ++row) {
                const int at = newRowOf.value(identity(_items[row]), -1);
                if (at >= 0) {
                    interimRow[row] = stayingPlace[static_cast<std::size_t>(at)];
                    interim[static_cast<std::size_t>(interimRow[row])] = _items[row];
                } else {
                    interimRow[row] = next++;
                    leaving.push_back(_items[row]);
                }
            }
            interim.insert(interim.end(), leaving.begin(), leaving.end());
            emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
            movePersistentRows([&](int row) { return row >= 0 && row < int(interimRow.size()) ? interimRow[row] : -1; });
            _items = std::move(interim);
            _rowOfItem = rowsOf(_items);
            emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
            beginRemoveRows(QModelIndex(), static_cast<int>(staying), static_cast<int>(_items.size()) - 1);
            for (const Item& item : leaving) {
                _rowOfItem.remove(identity(item));
                if (!_itemOfKey) continue;
                const auto known = _itemOfKey->find(_keyOf(item));
                if (known != _itemOfKey->end() && known.value() == identity(item)) _itemOfKey->erase(known);
            }
            _items.resize(staying);
            endRemoveRows();
        }
        if (arrivals > 0) {
            // Arrivals: inserted at the end at once, put in place below.
            const int first = static_cast<int>(_items.size());
            beginInsertRows(QModelIndex(), first, first + static_cast<int>(arrivals) - 1);
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (!arrived[i]) continue;
                _rowOfItem.insert(identity(items[i]), static_cast<int>(_items.size()));
                if (_itemOfKey) {
                    const Key key = _keyOf(items[i]);
                    if (!_itemOfKey->contains(key)) _itemOfKey->insert(key, identity(items[i]));
                }
                _items.push_back(items[i]);
            }
            endInsertRows();
        }
        if (!std::equal(items.begin(), items.end(), _items.begin())) {
            emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
            movePersistentRows([&](int row) {
                return row >= 0 && row < int(_items.size()) ? newRowOf.value(identity(_items[row]), -1) : -1;
            });
            _items = std::move(items);
            _rowOfItem = std::move(newRowOf);
            emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        } else {
            _items = std::move(items);
            _rowOfItem = std::move(newRowOf);
        }
        if (changedColumns) {
            std::vector<std::uint32_t> staysChanged(*changedColumns);
            staysChanged.resize(_items.size(), 0);
            for (std::size_t i = 0; i < arrived.size(); ++i) {
                if (arrived[i]) staysChanged[i] = 0;  // inserted, not changed
            }
            announceChanges(&staysChanged);
        } else {
            announceChanges(nullptr);
        }
    }

    // One dataChanged batch: per changed row over the columns that changed
    // (rows next to each other with the same columns together), or once for
    // the whole table when more than half the rows changed. No masks: all.
    void announceChanges(const std::vector<std::uint32_t>* masks) {
        const int rows = rowCount();
        const int columns = columnCount();
        if (rows == 0 || columns == 0) return;
        if (masks == nullptr) {
            emit dataChanged(index(0, 0), index(rows - 1, columns - 1));
            return;
        }
        std::vector<std::uint32_t> columnBits(static_cast<std::size_t>(columns));
        for (int column = 0; column < columns; ++column) {
            const int description = descriptionAt(column);
            columnBits[static_cast<std::size_t>(column)] = description >= 0 && description < 32 ? 1u << description : 0;
        }
        const auto span = [&](std::uint32_t mask) {
            std::pair<int, int> range{-1, -1};
            for (int column = 0; column < columns; ++column) {
                if ((mask & columnBits[static_cast<std::size_t>(column)]) == 0) continue;
                if (range.first < 0) range.first = column;
                range.second = column;
            }
            return range;
        };
        const int count = std::min(rows, static_cast<int>(masks->size()));
        int changedRows = 0;
        for (int row = 0; row < count; ++row) changedRows += (*masks)[static_cast<std::size_t>(row)] != 0 ? 1 : 0;
        if (changedRows == 0) return;
        if (changedRows * 2 > rows) {
            emit dataChanged(index(0, 0), index(rows - 1, columns - 1));
            return;
        }
        int runStart = -1;
        std::pair<int, int> runSpan{-1, -1};
        const auto flush = [&](int endRow) {
            if (runStart >= 0 && runSpan.first >= 0) {
                emit dataChanged(index(runStart, runSpan.first), index(endRow, runSpan.second));
            }
            runStart = -1;
        };
        for (int row = 0; row < count; ++row) {
            const auto rowSpan = span((*masks)[static_cast<std::size_t>(row)]);
            if (runStart >= 0 && rowSpan == runSpan) continue;
            flush(row - 1);
            if (rowSpan.first >= 0) {
                runStart = row;
                runSpan = rowSpan;
            }
        }
        flush(count - 1);
    }

    std::vector<Description> _descriptions;
    KeyOf _keyOf;
    std::vector<Item> _items;
    ItemRows _rowOfItem;
    mutable std::optional<QHash<Key, const void*>> _itemOfKey;
    Comparator _comparator{};
    std::any _extra;
};
