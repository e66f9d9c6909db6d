#pragma once

#include <QColor>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/view/component/orderable_table/orderable_table_model.h"
#include "toolkit_services/models/miners/base/base_miner_comparators_mixin.h"

class Miner;

using MinerRow = std::shared_ptr<Miner>;
// Rows known by the miner's ip.
using MinersTableModel = OrderableTableModel<MinerRow, MinerComparator, QString>;

// The 26 columns of the miners table; a column's position is its
// configurationIndex: 0 "Lock state" (a lock icon), 1 "IP" (a tap opens
// "http://" + the address in the browser), 2 to 25 the miner fields of the
// same index. Text is in the miner's text colour; every column sorts by its
// comparator pair.
class MinersListDescription {
public:
    static const std::vector<MinersTableModel::Description>& descriptions();
    // A model of the miners table over these columns, its rows known by ip.
    static MinersTableModel* newModel();

    // Field bits (by MinerFieldEnum index) as description bits (by column
    // position): the two differ only in the first two.
    static std::uint32_t descriptionBits(std::uint32_t fieldBits);

    // The text of a miner's cell in a column (by description index); none
    // for the "Lock state" icon. Any thread, for a miner that no other thread
    // changes meanwhile (a sort's plain copy).
    static std::optional<QString> displayText(const Miner& miner, int descriptionIndex);
    // The size of the "Lock state" icon.
    static constexpr int kLockIconSize = 18;

    // By consecutive failed refreshes: 0 black, 1 yellow 800, 2 yellow 900,
    // 3 orange 800, 4 orange 900, 5 red 800, any other red 700.
    static QColor getMinerTextColor(const Miner& miner);
    // The web address a tap on the IP cell opens.
    static QString minerWebAddress(const Miner& miner);
};
