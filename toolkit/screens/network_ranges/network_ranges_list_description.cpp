/*
 * Builds the four column descriptions of the ranges table and the comparators they sort by. Each
 * column pairs a role-keyed data lambda with optional ascending and descending comparators, a
 * label and an optional click action. The Usage column reads the table's extra value as a
 * RangeSelectionStates and uses an empty map when the extra value holds anything else. Clicks only
 * call onEdit or onSelectionChanged, so the screen that supplies them owns every state change and
 * these columns only read.
 */
#include "toolkit/screens/network_ranges/network_ranges_list_description.h"

#include <QColor>

#include "toolkit/app/app_colors.h"
#include "toolkit/util/app_icons.h"

namespace {

// Reduces a QString::compare result of any size to -1, 0 or 1, so -7 becomes -1, and the
// description comparators return the same three values as the others.
int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

}  // namespace

// A tick recorded for this exact pointer wins over the stored flag, and a range missing from the
// map shows range->isSelected(). The lookup is by pointer, so a rebuilt range with the same text
// is a different key.
bool NetworkRangesListDescription::isTicked(const NetworkRangePtr& range, const RangeSelectionStates& states) {
    const auto it = states.find(range);
    return it != states.end() ? it->second : range->isSelected();
}

// Uses only the stored flag: an unselected a against a selected b gives 0 - 1 = -1, so unselected
// ranges sort first.
int NetworkRangesListDescription::usageAscComparator(const NetworkRange& a, const NetworkRange& b) {
    return (a.isSelected() ? 1 : 0) - (b.isSelected() ? 1 : 0);
}

int NetworkRangesListDescription::usageDescComparator(const NetworkRange& a, const NetworkRange& b) {
    return (b.isSelected() ? 1 : 0) - (a.isSelected() ? 1 : 0);
}

// Swapping the operands of compareTo reverses the ascending order without a second rule.
int NetworkRangesListDescription::ipRangeDescComparator(const NetworkRange& a, const NetworkRange& b) {
    return b.compareTo(a);
}

int NetworkRangesListDescription::descriptionAscComparator(const NetworkRange& a, const NetworkRange& b) {
    return sign(QString::compare(a.description(), b.description(), Qt::CaseSensitive));
}

int NetworkRangesListDescription::descriptionDescComparator(const NetworkRange& a, const NetworkRange& b) {
    return sign(QString::compare(b.description(), a.description(), Qt::CaseSensitive));
}

std::vector<NetworkRangesTableModel::Description> NetworkRangesListDescription::networkRangesListDescriptionGetter(
    OnEdit onEdit, OnSelectionChanged onSelectionChanged) {
    using Description = NetworkRangesTableModel::Description;
    // any_cast on a pointer returns null instead of throwing when extra is empty or holds another
    // type, and the callers then use an empty map.
    auto statesOf = [](const std::any& extra) -> const RangeSelectionStates* {
        return std::any_cast<RangeSelectionStates>(&extra);
    };
    std::vector<Description> columns;
    columns.push_back(Description::withExtra(
        QStringLiteral("Usage state"),
        [statesOf](const NetworkRangePtr& range, const std::any& extra, int role) -> QVariant {
            if (role == Qt::AccessibleTextRole) return QStringLiteral("Use ") + range->query();
            if (role != Qt::CheckStateRole) return {};
            // The function-local empty map gives isTicked a reference to bind to when extra holds
            // no states.
            static const RangeSelectionStates none;
            const auto* states = statesOf(extra);
            return isTicked(range, states ? *states : none) ? Qt::Checked : Qt::Unchecked;
        },
        &usageAscComparator, &usageDescComparator, QStringLiteral("Usage"),
        [statesOf, onSelectionChanged](const NetworkRangePtr& range, const std::any& extra) {
            static const RangeSelectionStates none;
            const auto* states = statesOf(extra);
            // Sends the opposite of what the box shows now, so each click toggles it. With no
            // callback the click does nothing.
            if (onSelectionChanged) onSelectionChanged(range, !isTicked(range, states ? *states : none));
        }));
    columns.emplace_back(
        QStringLiteral("IP range"),
        [](const NetworkRangePtr& range, int role) -> QVariant {
            // Only the display role gives text, and every other role yields an invalid QVariant.
            return role == Qt::DisplayRole ? QVariant(range->query()) : QVariant();
        },
        &NetworkRangesCubitState::ipRangeAscComparator, &ipRangeDescComparator, QStringLiteral("IP range"));
    // This column has null comparators, and its only action is the click that forwards the range
    // to onEdit when a callback is set.
    columns.emplace_back(
        QStringLiteral("Edit button"),
        [](const NetworkRangePtr& range, int role) -> QVariant {
            if (role == Qt::DecorationRole) {
                return QIcon(AppIcons::pixmap(QStringLiteral("edit"), AppColors::of(AppColors::blueGrey600), 20));
            }
            if (role == Qt::ToolTipRole) return QStringLiteral("Edit range");
            if (role == Qt::AccessibleTextRole) return QStringLiteral("Edit range ") + range->query();
            return {};
        },
        nullptr, nullptr, std::nullopt,
        [onEdit](const NetworkRangePtr& range, const std::any&) {
            if (onEdit) onEdit(range);
        });
    columns.emplace_back(
        QStringLiteral("Description"),
        [](const NetworkRangePtr& range, int role) -> QVariant {
            return role == Qt::DisplayRole ? QVariant(range->description()) : QVariant();
        },
        &descriptionAscComparator, &descriptionDescComparator, QStringLiteral("Description"));
    return columns;
}
