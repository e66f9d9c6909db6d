#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

#include "toolkit_services/dto/miner/cgminer/cgminer_dev_details_dto.h"
#include "toolkit_services/dto/miner/cgminer/cgminer_stats_dto.h"
#include "toolkit_services/dto/miner/cgminer/cgminer_summary_dto.h"
#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/repositories/cgminer/cgminer_repository.h"
#include "toolkit_services/util/stream_subscription.h"

class SettingsService;
struct AppSettings;

// The miner of any device that answers the cgminer API: reads "stats",
// "summary" and "devdetails", keeps the last known answers and derives its
// readings from them. Subclasses (families with their own web interface)
// pass their own type and extend the refresh and the readings.
class Cgminer : public Miner {
public:
    // Without overrideType the type is unknown. The repository's timeouts come
    // from [the range's, the application's] and follow every settings change.
    Cgminer(QString ip, NetworkRange networkRange, SettingsService* settingsService,
            std::optional<MinerTypeEnum> overrideType = std::nullopt);
    ~Cgminer() override;

    // Refreshes the answers; never fails. Only a missing "stats" answer counts
    // as a failed refresh.
    QCoro::Task<void> updateStatisticsInfo(bool force = false) override;
    // Cancels the settings subscription; a refresh in flight still completes.
    void dispose() override;

    std::optional<QString> model() const override;
    std::optional<std::chrono::seconds> uptime() const override;
    std::optional<double> hashrate() const override;
    std::optional<HrMeasureEnum> hashrateMeasure() const override;
    std::optional<int64_t> power() const override;
    std::optional<TempRangeDto> chipTemp() const override;
    std::optional<TempRangeDto> boardTemp() const override;
    std::optional<std::vector<FanDto>> fanSpeed() const override;
    std::optional<QString> firmware() const override;

    // The family that the answers reveal (read by discovery after a forced refresh).
    virtual MinerTypeEnum detectedType() const;

    const CgminerRepository& repository() const { return _repository; }
    const std::optional<CgminerStatsDto>& stats() const { return _stats; }
    const std::optional<CgminerSummaryDto>& summary() const { return _summary; }
    const std::optional<CgminerDevDetailsDto>& devDetails() const { return _devDetails; }

protected:
    // The stats part of the held stats answer, or none.
    const CgminerCommonStatsDto* statsPart() const;
    // The summary part of the held summary answer, or none.
    const CgminerCommonSummaryDto* summaryPart() const;
    // The "Description" of the first "STATUS" entry of the held stats answer.
    std::optional<QString> statsStatusDescription() const;

    // Applies new application settings to the cgminer client. Not virtual: a
    // subclass listener of the same name never replaces this one.
    void _settingsListener(const AppSettings& settings);

    CgminerRepository _repository;
    StreamSubscription _settingsSubscription;
    std::optional<CgminerStatsDto> _stats;
    std::optional<CgminerDevDetailsDto> _devDetails;
    std::optional<CgminerSummaryDto> _summary;
};
