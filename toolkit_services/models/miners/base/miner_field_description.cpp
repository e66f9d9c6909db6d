#include "toolkit_services/models/miners/base/miner_field_description.h"

#include "toolkit_services/models/miners/base/miner.h"

MinerFieldDescription::MinerFieldDescription(MinerFieldEnum field, ValueGetter valueGetter, Comparison comparison)
    : _field(field), _valueGetter(std::move(valueGetter)), _comparison(std::move(comparison)) {}

MinerFieldDescription MinerFieldDescription::empty(MinerFieldEnum field) {
    return MinerFieldDescription(field, nullptr, nullptr);
}

QString MinerFieldDescription::noDataText() { return QStringLiteral("no data"); }

QString MinerFieldDescription::displayValue() const {
    if (!_valueGetter) return noDataText();
    std::optional<QString> value = _valueGetter();
    return value ? *value : noDataText();
}

int MinerFieldDescription::compareTo(const Miner& other) const {
    if (_comparison) return _comparison(other);
    const int result = QString::compare(displayValue(), other.description(_field).displayValue(), Qt::CaseSensitive);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}
