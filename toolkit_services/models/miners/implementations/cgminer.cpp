/*
 * Reads a miner through the cgminer API. A repository fetches stats, summary and device details,
 * and each reading is derived from them, preferring the stats part, then the summary or the device
 * details, then the first stats status description. The repository's timeouts combine the range's
 * timeouts with the app settings and are updated through a subscription that dispose cancels.
 * updateStatisticsInfo merges new stats and summaries into the held ones and counts consecutive
 * refreshes that got no stats.
 */
#include "toolkit_services/models/miners/implementations/cgminer.h"

#include "toolkit_services/extensions/string_extension.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/services/settings_service/settings_service.h"

namespace {

// The range's timeouts paired with the app's, which are absent without a settings service.
Repository::TimeoutList initialTimeouts(const NetworkRange& range, SettingsService* settingsService) {
    std::optional<NetworkTimeoutSettings> app;
    if (settingsService) app = settingsService->currentSettings().timeouts;
    return {range.timeouts(), app};
}

}  // namespace

Cgminer::Cgminer(QString ip, NetworkRange networkRange, SettingsService* settingsService,
                 std::optional<MinerTypeEnum> overrideType)
    : Miner(ip, networkRange, overrideType.value_or(MinerTypeEnum::unknown)),
      _repository(ip, initialTimeouts(networkRange, settingsService)) {
    if (settingsService) {
        // The subject hands the current settings to its first listener at once.
        _settingsSubscription =
            settingsService->settings().listen([this](const AppSettings& settings) { _settingsListener(settings); });
    }
}

Cgminer::~Cgminer() = default;

// Keeps the range's timeouts and swaps in the new app timeouts.
void Cgminer::_settingsListener(const AppSettings& settings) {
    _repository.setTimeoutSettings({networkRange().timeouts(), settings.timeouts});
}

// Only stops settings updates; the repository is left as it is.
void Cgminer::dispose() { _settingsSubscription.cancel(); }

QCoro::Task<void> Cgminer::updateStatisticsInfo(bool force) {
    // Keeps the miner alive while its reads are in flight.
    const auto self = weak_from_this().lock();
    // The summary is read when forced, on the first refresh, or while no stats part has arrived,
    // so a device whose stats reply lacks the common part keeps its summary polled.
    const bool readSummary = force || !_stats || !_stats->stats;

    // Every read is started before the first await, so the reads overlap.
    auto statsTask = _repository.stats();
    std::optional<QCoro::Task<std::optional<CgminerSummaryDto>>> summaryTask;
    if (readSummary) summaryTask.emplace(_repository.summary());
    std::optional<QCoro::Task<std::optional<CgminerDevDetailsDto>>> devDetailsTask;
    if (force) devDetailsTask.emplace(_repository.devDetails());

    const std::optional<CgminerStatsDto> newStats = co_await statsTask;
    // An absent reply keeps the held stats; a present one is merged through copyNonNullsFrom, or
    // taken whole the first time.
    if (newStats) _stats = _stats ? _stats->copyNonNullsFrom(*newStats) : *newStats;

    if (summaryTask) {
        const std::optional<CgminerSummaryDto> newSummary = co_await *summaryTask;
        if (newSummary) _summary = _summary ? _summary->copyNonNullsFrom(*newSummary) : *newSummary;
    }
    // Device details are replaced outright, so a forced read that gives nothing clears them.
    if (devDetailsTask) _devDetails = co_await *devDetailsTask;

    // Counts consecutive refreshes without stats, ignoring summary and device-detail failures;
    // three stats failures followed by one success give 1, 2, 3, 0.
    failedUpdates = newStats ? 0 : failedUpdates + 1;
}

// Points into _stats, so the pointer is valid only until a refresh changes it.
const CgminerCommonStatsDto* Cgminer::statsPart() const {
    return _stats && _stats->stats ? &*_stats->stats : nullptr;
}

const CgminerCommonSummaryDto* Cgminer::summaryPart() const {
    return _summary && _summary->summary ? &*_summary->summary : nullptr;
}

// The description of the first status entry, which is the last fallback for model and firmware.
std::optional<QString> Cgminer::statsStatusDescription() const {
    if (!_stats || _stats->status.empty()) return std::nullopt;
    return _stats->status.front().description;
}

std::optional<std::chrono::seconds> Cgminer::uptime() const {
    const auto* s = statsPart();
    return s ? s->elapsed() : std::nullopt;
}

std::optional<double> Cgminer::hashrate() const {
    // The stats average is used first, and the summary average only when the stats part lacks one.
    if (const auto* s = statsPart(); s && s->hashrateAvg()) return s->hashrateAvg();
    const auto* summary = summaryPart();
    return summary ? summary->hashrateAvg() : std::nullopt;
}

std::optional<HrMeasureEnum> Cgminer::hashrateMeasure() const {
    // Uses the same stats-then-summary test as hashrate, so the unit always belongs to the source
    // the value came from.
    if (const auto* s = statsPart(); s && s->hashrateAvg()) return s->hashrateUnits();
    const auto* summary = summaryPart();
    return summary ? summary->hashrateUnits() : std::nullopt;
}

std::optional<int64_t> Cgminer::power() const {
    const auto* s = statsPart();
    return s ? s->totalConsumption() : std::nullopt;
}

std::optional<TempRangeDto> Cgminer::chipTemp() const {
    // The stats chip temperature is used first, then the summary's.
    if (const auto* s = statsPart(); s && s->chipTemp()) return s->chipTemp();
    const auto* summary = summaryPart();
    return summary ? summary->chipTemp() : std::nullopt;
}

std::optional<TempRangeDto> Cgminer::boardTemp() const {
    const auto* s = statsPart();
    return s ? s->pcbTemp() : std::nullopt;
}

std::optional<std::vector<FanDto>> Cgminer::fanSpeed() const {
    const auto* s = statsPart();
    return s ? s->fans() : std::nullopt;
}

std::optional<QString> Cgminer::firmware() const {
    if (const auto* s = statsPart(); s && s->firmware()) return s->firmware();
    return statsStatusDescription();
}

std::optional<QString> Cgminer::model() const {
    std::optional<QString> text;
    if (const auto* s = statsPart(); s && s->type()) {
        text = s->type();
    } else if (_devDetails && _devDetails->devdetails && !_devDetails->devdetails->empty()) {
        const auto& first = _devDetails->devdetails->front();
        // The device name and model are joined by a single space.
        text = first.name + u' ' + first.model;
    } else {
        text = statsStatusDescription();
    }
    if (!text) return std::nullopt;
    // Every source gets the "[CG] " prefix in front of the capitalized text; with no source the
    // model is none.
    return QStringLiteral("[CG] ") + StringExtension::capitalize(*text);
}

MinerTypeEnum Cgminer::detectedType() const {
    // The stats part's detected type is used first, then the first device detail's, otherwise
    // unknown.
    if (const auto* s = statsPart(); s && s->detectedType()) return *s->detectedType();
    if (_devDetails && _devDetails->devdetails && !_devDetails->devdetails->empty()) {
        return _devDetails->devdetails->front().detectedType;
    }
    return MinerTypeEnum::unknown;
}
