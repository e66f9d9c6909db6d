/*
 * Handles an Avalon miner built on Cgminer: statistics come from the base class, while miner
 * information and the pool configuration come from a web repository. The web repository takes only
 * the timeouts current at construction and has no settings subscription, so disposal is the base
 * class's alone. A forced refresh fills _minerInfo and _cgConf. model, firmware and pools read
 * these fields and fall back to Cgminer.
 */
#include "toolkit_services/models/miners/implementations/avalon.h"

#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/services/settings_service/settings_service.h"

namespace {

// Without a settings service, the app timeouts are passed as absent.
AvalonRepository makeAvalonRepository(const QString& ip, const NetworkRange& range, SettingsService* settingsService) {
    std::optional<NetworkTimeoutSettings> timeouts;
    if (settingsService) timeouts = settingsService->currentSettings().timeouts;
    return AvalonRepository(ip, {range.timeouts(), timeouts});
}

}  // namespace

Avalon::Avalon(QString ip, NetworkRange networkRange, SettingsService* settingsService)
    : Cgminer(ip, networkRange, settingsService, MinerTypeEnum::avalon),
      _webRepository(makeAvalonRepository(ip, networkRange, settingsService)) {}

Avalon::~Avalon() = default;

QCoro::Task<void> Avalon::updateStatisticsInfo(bool force) {
    // Keeps the miner alive while its reads are in flight.
    const auto self = weak_from_this().lock();
    // As in the base class, every read is started before any is awaited, so the reads overlap.
    auto cgminerRefresh = Cgminer::updateStatisticsInfo(force);
    std::optional<QCoro::Task<std::optional<AvalonMinerInfoDto>>> minerInfoTask;
    std::optional<QCoro::Task<std::optional<AvalonCgConfigDto>>> cgConfTask;
    if (force) {
        minerInfoTask.emplace(_webRepository.getMinerInfo());
        cgConfTask.emplace(_webRepository.getCgConf());
    }
    co_await cgminerRefresh;
    if (force) {
        const std::optional<AvalonMinerInfoDto> info = co_await *minerInfoTask;
        const std::optional<AvalonCgConfigDto> conf = co_await *cgConfTask;
        if (info) _minerInfo = info;
        if (conf) _cgConf = conf;
    }
}

QCoro::Task<void> Avalon::reboot() {
    const auto self = weak_from_this().lock();
    co_await _webRepository.reboot();
    // Dropping the configuration makes changePools throw and pools() give none until a forced
    // refresh reads it again.
    _cgConf.reset();
}

QCoro::Task<MinerRestartResponse> Avalon::changePools(std::vector<std::optional<MinerPool>> pools) {
    const auto self = weak_from_this().lock();
    if (!_cgConf) throw AppException(QStringLiteral("Can not change pools. Initial miner configuration is not received"));
    // For each slot, a given pool replaces the slot, an absent one keeps the held pool at that
    // index, and one past the held list is skipped, so later pools move down. For example, held
    // [A] with input [none, none, Z] gives [A, Z].
    const std::vector<MinerPool> current = _cgConf->toMinerPoolsList();
    std::vector<MinerPool> list;
    for (std::size_t slot = 0; slot < pools.size(); ++slot) {
        if (pools[slot]) {
            list.push_back(*pools[slot]);
        } else if (slot < current.size()) {
            list.push_back(current[slot]);
        }
    }
    // The held mode is sent back unchanged together with the new list.
    co_await _webRepository.setCgConf(AvalonCgConfigDto::fromMinersList(_cgConf->mode, list));
    // A re-read that gives nothing keeps the previous configuration.
    if (auto reread = co_await _webRepository.getCgConf()) _cgConf = std::move(reread);
    // Equal to withReboot().
    co_return MinerRestartResponse(true, false);
}

bool Avalon::unlocked() const { return true; }

std::optional<QString> Avalon::model() const {
    if (_minerInfo) return QStringLiteral("[Stock] ") + _minerInfo->hwtype;
    return Cgminer::model();
}

std::optional<QString> Avalon::firmware() const {
    if (_minerInfo) return _minerInfo->version;
    return Cgminer::firmware();
}

std::optional<std::vector<MinerPool>> Avalon::pools() const {
    if (!_cgConf) return std::nullopt;
    return _cgConf->toMinerPoolsList();
}
