/*
 * Base miner: holds the address, its numeric code, the range and the family, answers every reading
 * as absent, and fails every operation at the call with an AppException naming the operation, the
 * address and the family. readingsRecord caches one immutable snapshot of the nineteen virtual
 * readings until takeReadings replaces it, and description() hands out field descriptions that
 * point back at this object.
 */
#include "toolkit_services/models/miners/base/miner.h"

#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/util/ip_helper.h"

Miner::Miner(QString ip, NetworkRange networkRange, MinerTypeEnum type)
    : _ip(std::move(ip)), _type(type), _networkRange(std::move(networkRange)) {
    // Computed in the body after _ip has been moved in, so parsing reads the member; a malformed
    // address throws and no miner is made.
    _ipCode = IpHelper::intFromString(_ip);
}

// Takes the code as given and does no parsing of the address.
Miner::Miner(QString ip, int64_t ipCode, NetworkRange networkRange, MinerTypeEnum type)
    : _ip(std::move(ip)), _type(type), _networkRange(std::move(networkRange)), _ipCode(ipCode) {}

Miner::~Miner() = default;

// Lazy: the first call without a record builds one from the virtual getters. Later calls share
// that same pointer until takeReadings replaces it, so holders of an older record keep their
// snapshot.
std::shared_ptr<const MinerReadings> Miner::readingsRecord() const {
    if (!_readingsRecord) _readingsRecord = currentReadings();
    return _readingsRecord;
}

void Miner::takeReadings() { _readingsRecord = currentReadings(); }

// The aggregate initializer fills MinerReadings in member order, so these calls must stay in the
// order of its fields; each getter is virtual, so a subclass's values are the ones read.
std::shared_ptr<const MinerReadings> Miner::currentReadings() const {
    return std::make_shared<const MinerReadings>(MinerReadings{
        unlocked(), model(), host(), uptime(), hashrate(), hashrateMeasure(), platform(), installType(), firmware(),
        power(), chipTemp(), boardTemp(), fanSpeed(), pools(), chainState(), minerStatus(), minerPreset(), hotelFee(),
        topPreset()});
}

MinerFieldDescription Miner::description(MinerFieldEnum field) const {
    const int index = static_cast<int>(field);
    // A value cast from outside the 26 fields gets an empty description ("no data", no comparison)
    // instead of a bound one.
    if (index < 0 || index >= kMinerFieldCount) return MinerFieldDescription::empty(field);
    // The getters read the virtual readings only when called.
    return MinerFieldDescription::bound(field, *this);
}

MinerFieldDescription Miner::operator[](MinerFieldEnum field) const { return description(field); }

void Miner::throwNotSupported(const QString& operation) const {
    throw AppException(QStringLiteral("[") + _ip + QStringLiteral("]: ") + operation +
                           QStringLiteral(" is not supported for ") + getStringValue(_type),
                       nullptr, true);
}

// Base readings: locked, and every optional absent, so the field texts show "no data" and the
// numeric orders use their defaults for absent values.
bool Miner::unlocked() const { return false; }
std::optional<QString> Miner::model() const { return std::nullopt; }
std::optional<QString> Miner::host() const { return std::nullopt; }
std::optional<std::chrono::seconds> Miner::uptime() const { return std::nullopt; }
std::optional<double> Miner::hashrate() const { return std::nullopt; }
std::optional<HrMeasureEnum> Miner::hashrateMeasure() const { return std::nullopt; }
std::optional<QString> Miner::platform() const { return std::nullopt; }
std::optional<QString> Miner::installType() const { return std::nullopt; }
std::optional<QString> Miner::firmware() const { return std::nullopt; }
std::optional<int64_t> Miner::power() const { return std::nullopt; }
std::optional<TempRangeDto> Miner::chipTemp() const { return std::nullopt; }
std::optional<TempRangeDto> Miner::boardTemp() const { return std::nullopt; }
std::optional<std::vector<FanDto>> Miner::fanSpeed() const { return std::nullopt; }
std::optional<std::vector<MinerPool>> Miner::pools() const { return std::nullopt; }
std::optional<std::vector<ChainStateEnum>> Miner::chainState() const { return std::nullopt; }
std::optional<MinerStateEnum> Miner::minerStatus() const { return std::nullopt; }
std::optional<QString> Miner::minerPreset() const { return std::nullopt; }
std::optional<MinerHotelFee> Miner::hotelFee() const { return std::nullopt; }
std::optional<QString> Miner::topPreset() const { return std::nullopt; }

// The base operations are plain functions, not coroutines: they fail at the call.
QCoro::Task<void> Miner::updateStatisticsInfo(bool) { throwNotSupported(QStringLiteral("Statistics update")); }
QCoro::Task<void> Miner::reboot() { throwNotSupported(QStringLiteral("Reboot")); }
QCoro::Task<void> Miner::restart() { throwNotSupported(QStringLiteral("Restart")); }
QCoro::Task<void> Miner::start() { throwNotSupported(QStringLiteral("Start")); }
QCoro::Task<void> Miner::stop() { throwNotSupported(QStringLiteral("Stop")); }
QCoro::Task<void> Miner::toggleFindMiner(bool) { throwNotSupported(QStringLiteral("Find miner")); }
QCoro::Task<void> Miner::unlock(UnlockMethod) { throwNotSupported(QStringLiteral("Unlock")); }

// No return statement is needed: throwNotSupported is [[noreturn]], so control never reaches the
// end.
QCoro::Task<MinerRestartResponse> Miner::changePassword(QString, QString) {
    throwNotSupported(QStringLiteral("Change password"));
}

QCoro::Task<MinerRestartResponse> Miner::changePools(std::vector<std::optional<MinerPool>>) {
    throwNotSupported(QStringLiteral("Change pools"));
}

QCoro::Task<MinerRestartResponse> Miner::updateFirmware(QString, std::function<void(double)>) {
    throwNotSupported(QStringLiteral("Update firmware"));
}

QCoro::Task<MinerRestartResponse> Miner::removeFirmware() {
    throwNotSupported(QStringLiteral("Remove firmware"));
}

QCoro::Task<void> Miner::resetAutotuneProfiles() { throwNotSupported(QStringLiteral("Reset autotune")); }

QCoro::Task<void> Miner::addApiKey(QString, QString) {
    throwNotSupported(QStringLiteral("Api key authentication (add)"));
}

QCoro::Task<void> Miner::deleteApiKey(QString) {
    throwNotSupported(QStringLiteral("Api key authentication (remove)"));
}

void Miner::dispose() {}
