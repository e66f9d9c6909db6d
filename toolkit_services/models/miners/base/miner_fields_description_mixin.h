#pragma once

#include <QString>

#include <optional>
#include <vector>

#include "toolkit_services/models/miners/base/miner_field_description.h"
#include "toolkit_services/models/miners/base/miner_field_enum.h"

class Miner;

// Builds a miner's field table and offers the per-field texts and orders it is made of.
// Everything here reads only the miner's readings and address code, keeps no state and is
// safe to call from any thread on a miner that thread owns.
class MinerFieldsDescriptionMixin {
public:
    // The 26 descriptions in field order, each bound to `miner` (which must outlive them).
    // Miner::description() gives one of them without building the list.
    static std::vector<MinerFieldDescription> applyFieldGetters(const Miner& miner);

    // The text the field shows for the miner; none when the miner lacks the data.
    static std::optional<QString> fieldText(MinerFieldEnum field, const Miner& miner);
    // Whether the field has its own order (otherwise it sorts by text).
    static bool hasOwnOrder(MinerFieldEnum field);
    // The field's own order: negative, zero or positive as a sorts before, with or after b.
    // For a field without its own order, the display texts by code units.
    static int compareField(MinerFieldEnum field, const Miner& a, const Miner& b);

    // Shortest decimal form of a double that always shows a fraction ("2.0", "1.5").
    static QString doubleText(double value);
};
