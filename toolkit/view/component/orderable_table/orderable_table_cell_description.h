#pragma once

#include <QString>
#include <QVariant>

#include <any>
#include <functional>
#include <optional>

// One column of an orderable table of items of type Item. Comparator is any
// value compared by equality (a plain function pointer): the table never
// calls it, it only tells which column the owner sorts by and hands the
// owner the comparator of a clicked header.
template <typename Item, typename Comparator>
struct OrderableTableCellDescription {
    // The cell's value for one item view role (DisplayRole, ForegroundRole,
    // DecorationRole, ToolTipRole, CheckStateRole...), given the table's extra value.
    using CellBuilder = std::function<QVariant(const Item& item, const std::any& extra, int role)>;
    using RegularCellBuilder = std::function<QVariant(const Item& item, int role)>;
    // A click on the cell.
    using TapHandler = std::function<void(const Item& item, const std::any& extra)>;

    // The column's name in the configuration overlay.
    QString title;
    CellBuilder cellBuilder;
    // The header's text; none shows an empty text.
    std::optional<QString> headerBuilder;
    Comparator ascComparator{};
    Comparator descComparator{};
    TapHandler onTap;

    OrderableTableCellDescription(QString title, RegularCellBuilder builder, Comparator asc = Comparator{},
                                  Comparator desc = Comparator{}, std::optional<QString> header = std::nullopt,
                                  TapHandler tap = {})
        : title(std::move(title)),
          cellBuilder(extraToRegularConverter(std::move(builder))),
          headerBuilder(std::move(header)),
          ascComparator(asc),
          descComparator(desc),
          onTap(std::move(tap)) {}

    // A description whose builder reads the extra value.
    static OrderableTableCellDescription withExtra(QString title, CellBuilder builder, Comparator asc = Comparator{},
                                                   Comparator desc = Comparator{},
                                                   std::optional<QString> header = std::nullopt,
                                                   TapHandler tap = {}) {
        OrderableTableCellDescription description(std::move(title), RegularCellBuilder{}, asc, desc,
                                                  std::move(header), std::move(tap));
        description.cellBuilder = std::move(builder);
        return description;
    }

    bool hasComparators() const { return ascComparator != Comparator{} && descComparator != Comparator{}; }

    // Wraps a builder of (item, role) into one that ignores the extra value.
    static CellBuilder extraToRegularConverter(RegularCellBuilder builder) {
        if (!builder) return {};
        return [builder = std::move(builder)](const Item& item, const std::any&, int role) {
            return builder(item, role);
        };
    }
};
