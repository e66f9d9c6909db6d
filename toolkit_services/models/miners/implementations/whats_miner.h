#pragma once

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit_services/dto/miner/cgminer/cgminer_summary_dto.h"
#include "toolkit_services/dto/miner/whats_miner/whats_miner_pools.h"
#include "toolkit_services/dto/miner/whats_miner/whats_miner_stats.h"
#include "toolkit_services/dto/miner/whats_miner/whats_miner_stats_overview.h"
#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/models/settings/unlock_settings.h"
#include "toolkit_services/repositories/cgminer/cgminer_repository.h"
#include "toolkit_services/repositories/whats_miner/whats_miner_repository.h"
#include "toolkit_services/util/completer.h"
#include "toolkit_services/util/stream_subscription.h"

class SettingsService;
struct AppSettings;

// A miner of the family with a LuCI web interface over HTTPS (form login and
// session cookie) and the cgminer API. Quick refreshes read the cgminer
// summary; forced ones read the status and overview pages, and the pools page
// (the source of the form token) while none is held. Logs in with the
// configured login whenever it holds no session cookie. All state is touched
// on the main thread; create it with std::make_shared.
class WhatsMiner : public Miner {
public:
    WhatsMiner(QString ip, NetworkRange networkRange, SettingsService* settingsService);
    ~WhatsMiner() override;

    WhatsMinerRepository& webRepository() { return _webRepository; }
    const CgminerRepository& cgminerRepository() const { return _cgminerRepository; }
    // The session cookie: a secret, never logged or shown.
    const std::optional<QString>& cookie() const { return _cookie; }
    const std::optional<WhatsMinerStatsOverview>& overview() const { return _overview; }
    const std::optional<WhatsMinerStats>& webStats() const { return _webStats; }
    const std::optional<WhatsMinerPools>& webPools() const { return _webPools; }
    const std::optional<CgminerSummaryDto>& cgminerSummary() const { return _cgminerSummary; }
    const std::optional<UnlockSettings>& unlockSettings() const { return _unlockSettings; }
    // True while a background read of the pools page runs.
    bool poolsReadPending() const { return static_cast<bool>(_poolsReading); }

    // Readings.
    bool unlocked() const override;
    std::optional<QString> model() const override;
    std::optional<QString> firmware() const override;
    std::optional<std::chrono::seconds> uptime() const override;
    std::optional<double> hashrate() const override;
    std::optional<HrMeasureEnum> hashrateMeasure() const override;
    std::optional<TempRangeDto> chipTemp() const override;
    std::optional<std::vector<FanDto>> fanSpeed() const override;
    std::optional<int64_t> power() const override;
    std::optional<std::vector<MinerPool>> pools() const override;

    // Forced: the status and overview pages (and the pools page in the
    // background while none is held); otherwise the cgminer summary. Never raises.
    QCoro::Task<void> updateStatisticsInfo(bool force = false) override;
    // Posts the pools restart with the page's token; on failure requests the
    // cgminer restart page instead.
    QCoro::Task<void> restart() override;
    // Posts the reboot form, then forgets the pools page and the cookie.
    QCoro::Task<void> reboot() override;
    // An empty (nullopt) slot keeps the page's pool at that position.
    QCoro::Task<MinerRestartResponse> changePools(std::vector<std::optional<MinerPool>> pools) override;

    void dispose() override;

    // The login and password for a login: the whatsMiner method of the unlock
    // settings, field by field else the built-in defaults'; login "" when none.
    std::pair<QString, std::optional<QString>> loginCredentials() const;

private:
    std::shared_ptr<WhatsMiner> self();
    WhatsMinerRepository::Headers _requestHeaders() const;
    void _settingsListener(const AppSettings& settings);
    QCoro::Task<void> _ensureSessionInitialized();
    QCoro::Task<void> _updateCgminerSummary();
    QCoro::Task<void> _updateWhatsMinerStats();
    // Starts the background read of the pools page unless one runs.
    void _startPoolsRead();
    static QCoro::Task<void> _readPools(std::shared_ptr<WhatsMiner> miner, std::shared_ptr<Completer<void>> done,
                                        uint64_t generation, WhatsMinerRepository::Headers headers);
    // Waits for a running pools page read while no page is held.
    QCoro::Task<void> _awaitPoolsRead();
    void _setPools(std::optional<WhatsMinerPools> pools);

    WhatsMinerRepository _webRepository;
    CgminerRepository _cgminerRepository;
    std::optional<QString> _cookie;
    std::optional<WhatsMinerStatsOverview> _overview;
    std::optional<WhatsMinerStats> _webStats;
    std::optional<WhatsMinerPools> _webPools;
    std::optional<CgminerSummaryDto> _cgminerSummary;
    std::optional<UnlockSettings> _unlockSettings;
    // After everything its listener writes, so that it ends first.
    StreamSubscription _settingsSubscription;
    // The running pools page read, and a counter that stale reads compare against.
    std::shared_ptr<Completer<void>> _poolsReading;
    uint64_t _poolsGeneration = 0;
};
