/*
 * Defines the miners table's columns once: a lock-icon column, an IP column that opens the miner's
 * web address on a tap, and one text column for each remaining miner field. Every column carries
 * an ascending and a descending comparator. Text cells share textCell, so each answers the display
 * role with its text and the foreground role with a colour set by the failed-refresh count. The
 * static helpers map field bits to column bits, give a cell's text for width measuring and build
 * models whose rows are keyed by ip.
 */
#include "toolkit/screens/main/miners_list_description.h"

#include <QDesktopServices>
#include <QUrl>

#include "toolkit/app/app_colors.h"
#include "toolkit/util/app_icons.h"
#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/models/miners/base/miner_field_enum.h"

namespace {

using Description = MinersTableModel::Description;

// Every other role gets an empty QVariant, so the cell shows nothing for it.
QVariant textCell(const Miner& miner, int role, const QString& text) {
    switch (role) {
        case Qt::DisplayRole:
            return text;
        case Qt::ForegroundRole:
            return MinersListDescription::getMinerTextColor(miner);
        default:
            return {};
    }
}

std::vector<Description> build() {
    std::vector<Description> columns;
    columns.reserve(kMinerFieldCount);
    columns.emplace_back(
        getStringValue(MinerFieldEnum::lockState),
        [](const MinerRow& miner, int role) -> QVariant {
            // A null row gives an empty cell instead of being dereferenced.
            if (!miner) return {};
            // The icon has no display text, so this text names the lock state for assistive tools.
            if (role == Qt::AccessibleTextRole) {
                return miner->unlocked() ? QStringLiteral("Unlocked") : QStringLiteral("Locked");
            }
            if (role != Qt::DecorationRole) return {};
            const int size = MinersListDescription::kLockIconSize;
            return miner->unlocked() ? AppIcons::pixmap(QStringLiteral("lock_open"),
                                                        AppColors::of(AppColors::lightGreen), size)
                                     : AppIcons::pixmap(QStringLiteral("lock_closed"),
                                                        AppColors::of(AppColors::grey), size);
        },
        &BaseMinerComparatorsMixin::lockStateAscComparator, &BaseMinerComparatorsMixin::lockStateDescComparator);
    columns.emplace_back(
        getStringValue(MinerFieldEnum::ip),
        [](const MinerRow& miner, int role) -> QVariant {
            if (!miner) return {};
            return textCell(*miner, role, miner->ip());
        },
        &BaseMinerComparatorsMixin::ipAscComparator, &BaseMinerComparatorsMixin::ipDescComparator,
        getStringValue(MinerFieldEnum::ip), [](const MinerRow& miner, const std::any&) {
            if (miner) QDesktopServices::openUrl(QUrl(MinersListDescription::minerWebAddress(*miner)));
        });
    // Positions 0 and 1 are taken by the two columns above, so the loop starts at 2 and casts each
    // index to the field of the same number; column order therefore follows MinerFieldEnum order.
    for (int index = 2; index < kMinerFieldCount; ++index) {
        const auto field = static_cast<MinerFieldEnum>(index);
        columns.emplace_back(
            getStringValue(field),
            [field](const MinerRow& miner, int role) -> QVariant {
                // Only display and foreground are answered; the text is built only for display,
                // since the colour does not use it.
                if (!miner || (role != Qt::DisplayRole && role != Qt::ForegroundRole)) return {};
                return textCell(*miner, role,
                                role == Qt::DisplayRole ? miner->description(field).displayValue() : QString());
            },
            BaseMinerComparatorsMixin::comparator(field, ComparatorTypeEnum::asc),
            BaseMinerComparatorsMixin::comparator(field, ComparatorTypeEnum::desc), getStringValue(field));
    }
    return columns;
}

}  // namespace

std::optional<QString> MinersListDescription::displayText(const Miner& miner, int descriptionIndex) {
    // Index 1 reads the ip directly; index 0 (the icon) and out-of-range indices give none.
    if (descriptionIndex == 1) return miner.ip();
    if (descriptionIndex < 2 || descriptionIndex >= kMinerFieldCount) return std::nullopt;
    return miner.description(static_cast<MinerFieldEnum>(descriptionIndex)).displayValue();
}

MinersTableModel* MinersListDescription::newModel() {
    // A null row is keyed by an empty string, so all null rows share one key.
    return new MinersTableModel(descriptions(), [](const MinerRow& miner) { return miner ? miner->ip() : QString(); });
}

std::uint32_t MinersListDescription::descriptionBits(std::uint32_t fieldBits) {
    constexpr std::uint32_t ipBit = 1u << static_cast<int>(MinerFieldEnum::ip);
    constexpr std::uint32_t lockBit = 1u << static_cast<int>(MinerFieldEnum::lockState);
    // Clears the ip and lock bits and leaves every other field bit at its own position; those two
    // are then set at columns 1 and 0, whatever their enum indices.
    std::uint32_t bits = fieldBits & ~(ipBit | lockBit);
    if (fieldBits & ipBit) bits |= 1u << 1;
    if (fieldBits & lockBit) bits |= 1u << 0;
    return bits;
}

const std::vector<MinersTableModel::Description>& MinersListDescription::descriptions() {
    // C++ runs this initialiser once, on the first call, even if two threads arrive at once; every
    // model then shares the same list.
    static const std::vector<Description> columns = build();
    return columns;
}

QColor MinersListDescription::getMinerTextColor(const Miner& miner) {
    // The default branch covers any count outside 0 to 5, negatives included.
    switch (miner.failedUpdates) {
        case 0:
            return AppColors::of(AppColors::black);
        case 1:
            return AppColors::of(AppColors::yellow800);
        case 2:
            return AppColors::of(AppColors::yellow900);
        case 3:
            return AppColors::of(AppColors::orange800);
        case 4:
            return AppColors::of(AppColors::orange900);
        case 5:
            return AppColors::of(AppColors::red800);
        default:
            return AppColors::of(AppColors::red700);
    }
}

QString MinersListDescription::minerWebAddress(const Miner& miner) { return QStringLiteral("http://") + miner.ip(); }
