/*
 * Describes one field of one miner in two modes. A bound description stores only the miner pointer
 * and defers both text and order to the field table. An unbound one carries its own getter and
 * comparison, either of which may be null.
 */
#include "toolkit_services/models/miners/base/miner_field_description.h"

#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/models/miners/base/miner_fields_description_mixin.h"

MinerFieldDescription::MinerFieldDescription(MinerFieldEnum field, ValueGetter valueGetter, Comparison comparison)
    : _field(field), _valueGetter(std::move(valueGetter)), _comparison(std::move(comparison)) {}

MinerFieldDescription MinerFieldDescription::empty(MinerFieldEnum field) {
    return MinerFieldDescription(field, nullptr, nullptr);
}

MinerFieldDescription MinerFieldDescription::bound(MinerFieldEnum field, const Miner& miner) {
    MinerFieldDescription description(field, nullptr, nullptr);
    description._miner = &miner;
    return description;
}

// For a bound description, builds a getter that captures the raw miner pointer, so the getter is
// valid only while that miner lives.
MinerFieldDescription::ValueGetter MinerFieldDescription::valueGetter() const {
    if (!_miner) return _valueGetter;
    return [miner = _miner, field = _field] { return MinerFieldsDescriptionMixin::fieldText(field, *miner); };
}

bool MinerFieldDescription::hasComparison() const {
    return _miner ? MinerFieldsDescriptionMixin::hasOwnOrder(_field) : static_cast<bool>(_comparison);
}

QString MinerFieldDescription::noDataText() { return QStringLiteral("no data"); }

QString MinerFieldDescription::displayValue() const {
    std::optional<QString> value;
    if (_miner) {
        value = MinerFieldsDescriptionMixin::fieldText(_field, *_miner);
    } else if (_valueGetter) {
        value = _valueGetter();
    }
    return value ? *value : noDataText();
}

// Tries in order: the table's field order for a bound field that has one, then the own comparison,
// then a case-sensitive text comparison against other's description of the same field, clamped to
// -1, 0 or 1.
int MinerFieldDescription::compareTo(const Miner& other) const {
    if (_miner && MinerFieldsDescriptionMixin::hasOwnOrder(_field)) {
        return MinerFieldsDescriptionMixin::compareField(_field, *_miner, other);
    }
    if (_comparison) return _comparison(other);
    const int result = QString::compare(displayValue(), other.description(_field).displayValue(), Qt::CaseSensitive);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}
