#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "toolkit_services/dto/miner/quorrel/info/antminer_info_dto.h"
#include "toolkit_services/dto/miner/quorrel/status/antminer_status_dto.h"
#include "toolkit_services/dto/miner/quorrel/summary/quorrel_miner_summary_dto.h"
#include "toolkit_services/models/miners/base/auth_header.h"
#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/repositories/quorrel/quorrel_repository.h"
#include "toolkit_services/util/stream_subscription.h"

class SettingsService;
struct AppSettings;

// A miner running the product family's own firmware. Keeps the last good
// record of each read endpoint and derives every reading from them. All state
// is touched on the main thread; requests run on the worker pool. Every
// coroutine keeps the miner alive until it ends, so create it with
// std::make_shared.
class Quorrel : public Miner {
public:
    // Builds the repository with [the range's timeouts, the current
    // application timeouts] and follows later settings changes. Without a
    // settings service the application defaults are used.
    Quorrel(QString ip, NetworkRange networkRange, SettingsService* settingsService);
    ~Quorrel() override;

    // The records the readings come from.
    QuorrelRepository& repository() { return _repository; }
    const QuorrelRepository& repository() const { return _repository; }
    const std::optional<QuorrelMinerSummaryDto>& summary() const { return _summary; }
    const std::optional<AntminerInfoDto>& info() const { return _info; }
    const std::optional<AntminerStatusDto>& status() const { return _status; }
    // The last GET "/settings" answer with the key "layout" added.
    const std::optional<nlohmann::ordered_json>& settings() const { return _settings; }
    const std::optional<MinerHotelFee>& settingsHotelFee() const { return _settingsHotelFee; }
    const std::optional<AuthHeader>& authHeader() const { return _authHeader; }
    // The new password of the last password change the device took through
    // this driver (also when the unlock after it failed).
    const std::optional<QString>& takenPassword() const { return _takenPassword; }

    // Readings.
    bool unlocked() const override;
    std::optional<QString> model() const override;
    std::optional<QString> host() const override;
    std::optional<std::chrono::seconds> uptime() const override;
    std::optional<double> hashrate() const override;
    std::optional<HrMeasureEnum> hashrateMeasure() const override;
    std::optional<QString> platform() const override;
    std::optional<QString> installType() const override;
    std::optional<QString> firmware() const override;
    std::optional<int64_t> power() const override;
    std::optional<TempRangeDto> chipTemp() const override;
    std::optional<TempRangeDto> boardTemp() const override;
    std::optional<std::vector<FanDto>> fanSpeed() const override;
    std::optional<std::vector<MinerPool>> pools() const override;
    std::optional<std::vector<ChainStateEnum>> chainState() const override;
    std::optional<MinerStateEnum> minerStatus() const override;
    std::optional<QString> minerPreset() const override;
    std::optional<MinerHotelFee> hotelFee() const override;
    std::optional<QString> topPreset() const override;

    // Quick refresh: the summary only (plus the settings while an unlocked
    // miner has none). Forced: summary, status and info at once, then the
    // settings and the layout. updateStatus adds the status read. Never raises.
    QCoro::Task<void> updateStatisticsInfo(bool force = false) override;
    QCoro::Task<void> updateStatisticsInfo(bool force, bool updateStatus);
    // Reads the settings and the layout while the status says unlocked.
    QCoro::Task<void> updateSettingsInfo();

    // Password (a token request) or API key (no request), then a status check.
    // Fails with UnlockRefusedException when the device refused the
    // credentials; with another error when it could not be asked (a token
    // request that got no answer fails at once, without the status check).
    QCoro::Task<void> unlock(UnlockMethod method) override;
    // Sends the password, then unlocks with the new one.
    QCoro::Task<MinerRestartResponse> changePassword(QString currentPassword, QString newPassword) override;
    // A slot left empty keeps the device's pool at that position, read from
    // the settings (which are read first when none are held). Once the device
    // has taken them, the held settings hold the pools sent, so that a later
    // change does not write back pools read before this one.
    QCoro::Task<MinerRestartResponse> changePools(std::vector<std::optional<MinerPool>> pools) override;
    // Sends the raw settings map unchanged. Once the device has taken it, the
    // held settings hold what was sent, merged key by key into them.
    QCoro::Task<MinerRestartResponse> updateSettings(nlohmann::ordered_json settings);
    QCoro::Task<MinerRestartResponse> updateFirmware(QString firmwareFilePath,
                                                     std::function<void(double)> onProgress) override;
    QCoro::Task<MinerRestartResponse> removeFirmware() override;
    QCoro::Task<void> reboot() override;
    QCoro::Task<void> restart() override;
    QCoro::Task<void> start() override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> resetAutotuneProfiles() override;
    QCoro::Task<void> toggleFindMiner(bool on) override;
    QCoro::Task<void> addApiKey(QString key, QString description) override;
    QCoro::Task<void> deleteApiKey(QString key) override;

    void dispose() override;

    // The address, " | " and the model (or "null").
    QString toString() const;

    // A status read: the record, or the failure of the read.
    struct StatusRead {
        std::optional<AntminerStatusDto> record;
        std::exception_ptr failure;
    };

private:
    std::shared_ptr<Quorrel> self();
    QuorrelRepository::Headers _requestHeaders() const;
    void _settingsListener(const AppSettings& settings);
    void _storeSummary(const std::optional<AntminerSummaryDto>& reply);
    // updateStatisticsInfo, giving its status read (nothing when none was asked).
    QCoro::Task<StatusRead> _refresh(bool force, bool updateStatus);
    // GET "/settings" then GET "/layout", stored; no status check.
    QCoro::Task<void> _readSettings();
    // After a pools write the device accepted: the held settings' miner "pools".
    void _storeSentPools(nlohmann::ordered_json pools);
    // After a settings write the device accepted: the sent map merged into the held settings.
    void _storeSentSettings(const nlohmann::ordered_json& sent);
    // The readings taken from the held settings (host, pools, presets, hotel
    // fee), worked out once after each change of them: a table copy of the
    // miner reads them as plain values.
    void _storeSettingsReadings();
    const nlohmann::ordered_json* _settingsPath(std::initializer_list<const char*> keys) const;

    QuorrelRepository _repository;
    StreamSubscription _settingsSubscription;
    std::optional<QuorrelMinerSummaryDto> _summary;
    std::optional<AntminerInfoDto> _info;
    std::optional<AntminerStatusDto> _status;
    std::optional<nlohmann::ordered_json> _settings;
    std::optional<MinerHotelFee> _settingsHotelFee;
    std::optional<QString> _settingsHost;
    std::optional<std::vector<MinerPool>> _settingsPools;
    std::optional<QString> _settingsPreset;
    std::optional<QString> _settingsTopPreset;
    std::optional<AuthHeader> _authHeader;
    std::optional<QString> _takenPassword;
};
