/*
 * Handles a stock-firmware Antminer built on Cgminer. The cgminer-API statistics come from the
 * base class, while a web repository supplies the miner type, configuration, system information,
 * pool changes and reboot. The web repository is built with the settings current at construction
 * and is then kept in step by a settings subscription that dispose cancels. A forced refresh fills
 * _minerType, _conf and _systemInfoType, and platform, unlocked, model and pools are answered from
 * them; changePools needs a configuration to have been read first.
 */
#include "toolkit_services/models/miners/implementations/antminer.h"

#include <QRegularExpression>

#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/services/settings_service/settings_service.h"

namespace {

// Without a settings service, the app timeouts and unlock settings are passed as absent, and the
// range's timeouts are the only ones given.
AntminerRepository makeRepository(const QString& ip, const NetworkRange& range, SettingsService* settingsService) {
    std::optional<NetworkTimeoutSettings> timeouts;
    std::optional<UnlockSettings> unlock;
    if (settingsService) {
        timeouts = settingsService->currentSettings().timeouts;
        unlock = settingsService->currentSettings().unlock;
    }
    return AntminerRepository(ip, {range.timeouts(), timeouts}, unlock);
}

}  // namespace

Antminer::Antminer(QString ip, NetworkRange networkRange, SettingsService* settingsService)
    : Cgminer(ip, networkRange, settingsService, MinerTypeEnum::stockAntminer),
      _webRepository(makeRepository(ip, networkRange, settingsService)) {
    if (settingsService) {
        // The lambda captures this, so dispose must cancel the subscription before the miner goes
        // away.
        _webSettingsSubscription = settingsService->settings().listen(
            [this](const AppSettings& settings) { _webSettingsListener(settings); });
    }
}

Antminer::~Antminer() = default;

void Antminer::_webSettingsListener(const AppSettings& settings) {
    _webRepository.setTimeoutSettings({networkRange().timeouts(), settings.timeouts});
    _webRepository.setUnlockSettings(settings.unlock);
}

// Cancels the web subscription first, then the base class cancels its cgminer subscription.
void Antminer::dispose() {
    _webSettingsSubscription.cancel();
    Cgminer::dispose();
}

QCoro::Task<void> Antminer::updateStatisticsInfo(bool force) {
    // Keeps the miner alive while its reads are in flight.
    const auto self = weak_from_this().lock();
    // Every read is started before the first await, so the cgminer refresh and the forced web
    // reads overlap.
    auto cgminerRefresh = Cgminer::updateStatisticsInfo(force);
    std::optional<QCoro::Task<std::optional<AntminerSystemInfoDto>>> systemInfoTask;
    std::optional<QCoro::Task<std::optional<AntminerConfDto>>> confTask;
    std::optional<QCoro::Task<std::optional<MinerTypeDto>>> minerTypeTask;
    if (force) {
        systemInfoTask.emplace(_webRepository.getSystemInfo());
        confTask.emplace(_webRepository.getMinerConfig());
        minerTypeTask.emplace(_webRepository.minerType());
    }
    co_await cgminerRefresh;
    if (force) {
        // Each result is applied only when present, so a failed read keeps the previously held
        // value.
        const std::optional<AntminerSystemInfoDto> systemInfo = co_await *systemInfoTask;
        const std::optional<AntminerConfDto> conf = co_await *confTask;
        const std::optional<MinerTypeDto> type = co_await *minerTypeTask;
        if (type) _minerType = type;
        if (conf) _conf = conf;
        if (systemInfo) _systemInfoType = systemInfo->minertype;
    }
    // Recomputed on every refresh from the held miner type; it stays none until a type has been
    // read, or when platformOf knows no match.
    _platform = _minerType ? platformOf(_minerType->subtype) : std::nullopt;
}

QCoro::Task<void> Antminer::reboot() {
    const auto self = weak_from_this().lock();
    co_await _webRepository.reboot();
}

// The word boundary is built from lookarounds on letters and digits: "OK" and "ok." match, while
// "token" and "ok1" don't.
bool Antminer::isFormAccepted(const QString& answer) {
    static const QRegularExpression word(QStringLiteral("(?<![\\p{L}\\p{N}])ok(?![\\p{L}\\p{N}])"),
                                         QRegularExpression::CaseInsensitiveOption);
    return word.match(answer).hasMatch();
}

QCoro::Task<MinerRestartResponse> Antminer::changePools(std::vector<std::optional<MinerPool>> pools) {
    const auto self = weak_from_this().lock();
    // Throws before any request while no configuration is held, that is, before the first
    // successful forced refresh.
    if (!_conf) throw AppException(QStringLiteral("Can not change pools. Initial miner configuration is not received"));
    std::vector<std::optional<AntminerPoolDto>> chosen;
    for (std::size_t slot = 0; slot < pools.size(); ++slot) {
        // For each slot, a given pool replaces the slot, an absent one keeps the held pool at that
        // index, and one past the held list stays empty. For example, held [A, B] with input [X,
        // none, none] gives [X, B]; held [A] with input [none, none, none, Y] gives [A, empty,
        // empty, Y].
        if (pools[slot]) {
            chosen.push_back(AntminerPoolDto::fromMinerPool(*pools[slot]));
        } else if (slot < _conf->pools.size()) {
            chosen.push_back(_conf->pools[slot]);
        } else {
            chosen.push_back(std::nullopt);
        }
    }
    // Slots left empty at the end are dropped; one before a later pool goes
    // as an empty pool, so that every pool keeps its position.
    while (!chosen.empty() && !chosen.back()) chosen.pop_back();
    std::vector<AntminerPoolDto> list;
    // A gap before a later pool becomes a default-constructed pool DTO.
    for (const auto& slot : chosen) list.push_back(slot.value_or(AntminerPoolDto{}));
    const AntminerConfDto changed = _conf->copyWith(std::move(list));
    // The form is submitted first; the JSON endpoint is used only when the form answer lacks the
    // word ok.
    const QString answer = co_await _webRepository.setMinerConfigForm(changed);
    if (!isFormAccepted(answer)) {
        const AntminerConfigResponseDto response = co_await _webRepository.setMinerConfig(changed);
        // Only a stats text containing "error", in any letter case, fails the change, and its msg
        // becomes the exception text.
        if (response.stats.toLower().contains(QStringLiteral("error"))) throw AppException(response.msg);
    }
    // Re-reads the configuration so pools() shows what the device holds. A re-read that gives
    // nothing clears _conf, and changePools then throws until a forced refresh reads it again.
    _conf = co_await _webRepository.getMinerConfig();
    // Equal to MinerRestartResponse::none().
    co_return MinerRestartResponse(false, false);
}

bool Antminer::unlocked() const { return _systemInfoType.has_value(); }

std::optional<QString> Antminer::model() const {
    if (_systemInfoType) return QStringLiteral("[Stock] ") + *_systemInfoType;
    return Cgminer::model();
}

std::optional<std::vector<MinerPool>> Antminer::pools() const {
    if (!_conf) return std::nullopt;
    std::vector<MinerPool> out;
    out.reserve(_conf->pools.size());
    for (const auto& pool : _conf->pools) out.push_back(pool.toMinerPool());
    return out;
}

std::optional<QString> Antminer::platform() const { return _platform; }

bool Antminer::isCvitek() const {
    // Case-insensitive, unlike platformOf, which matches "CVCtrl" case-sensitively.
    return _minerType && _minerType->subtype.toLower().contains(QStringLiteral("cvctrl"));
}

// The first match wins in this order; for example, a subtype containing both "AMLCtrl" and
// "CVCtrl" gives "aml".
std::optional<QString> Antminer::platformOf(const QString& subtype) {
    if (subtype.contains(QStringLiteral("AMLCtrl"))) return QStringLiteral("aml");
    if (subtype.contains(QStringLiteral("BBCtrl"))) return QStringLiteral("bb");
    if (subtype.contains(QStringLiteral("CVCtrl"))) return QStringLiteral("cv");
    if (subtype.contains(QStringLiteral("zynq7007"))) return QStringLiteral("xil");
    return std::nullopt;
}
