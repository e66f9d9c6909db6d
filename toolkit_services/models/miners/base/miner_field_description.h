#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "toolkit_services/models/miners/base/miner_field_enum.h"

class Miner;

// One field of one miner: its display text and how it compares with the same field of another
// miner. The getter and the comparison read the miner's readings when called. A description
// bound to a miner (bound()) holds only the field and the miner: a copy costs nothing, and no
// miner carries a table of functions.
class MinerFieldDescription {
public:
    using ValueGetter = std::function<std::optional<QString>()>;
    // Negative, zero or positive as this miner sorts before, with or after `other`.
    using Comparison = std::function<int(const Miner& other)>;

    MinerFieldDescription(MinerFieldEnum field, ValueGetter valueGetter, Comparison comparison = nullptr);

    // Text "no data", no comparison.
    static MinerFieldDescription empty(MinerFieldEnum field);
    // The field's text and order from the field table, read from `miner` (which must outlive it).
    static MinerFieldDescription bound(MinerFieldEnum field, const Miner& miner);

    MinerFieldEnum field() const { return _field; }
    ValueGetter valueGetter() const;
    bool hasComparison() const;

    // The getter's text, or "no data".
    QString displayValue() const;
    // The own comparison, else the display texts compared by code units.
    int compareTo(const Miner& other) const;
    // displayValue.
    QString toString() const { return displayValue(); }

    static QString noDataText();

private:
    MinerFieldEnum _field;
    const Miner* _miner = nullptr;  // set for a bound description
    ValueGetter _valueGetter;
    Comparison _comparison;
};
