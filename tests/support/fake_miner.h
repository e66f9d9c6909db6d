/*
 * A scriptable Miner double. Each getter returns the matching field of readings. Each operation
 * first appends its name to calls, then returns the task from its hook when one is set, or the
 * base Miner's task when none is. Tests set readings and hooks directly between calls, then
 * inspect calls and disposeCount to see what the code under test did. dispose is the one operation
 * kept out of calls: it only counts and runs onDispose.
 */
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/models/network_range/network_range.h"

// A miner for tests: every reading is settable through `readings`, and each operation runs
// its hook when one is set, else fails as the base does. Calls are recorded by name.
class FakeMiner : public Miner {
public:
    // Every field starts empty, and unlocked starts false, so a fresh fake reports nothing until a
    // test fills it in.
    struct Readings {
        bool unlocked = false;
        std::optional<QString> model;
        std::optional<QString> host;
        std::optional<std::chrono::seconds> uptime;
        std::optional<double> hashrate;
        std::optional<HrMeasureEnum> hashrateMeasure;
        std::optional<QString> platform;
        std::optional<QString> installType;
        std::optional<QString> firmware;
        std::optional<int64_t> power;
        std::optional<TempRangeDto> chipTemp;
        std::optional<TempRangeDto> boardTemp;
        std::optional<std::vector<FanDto>> fanSpeed;
        std::optional<std::vector<MinerPool>> pools;
        std::optional<std::vector<ChainStateEnum>> chainState;
        std::optional<MinerStateEnum> minerStatus;
        std::optional<QString> minerPreset;
        std::optional<MinerHotelFee> hotelFee;
        std::optional<QString> topPreset;
    };

    explicit FakeMiner(QString ip, MinerTypeEnum type = MinerTypeEnum::unknown,
                       std::optional<NetworkRange> range = std::nullopt)
        : Miner(std::move(ip), range ? std::move(*range) : NetworkRange(QStringLiteral("127.0.0.1")), type) {}

    // The same constructor behind a shared_ptr, for code that holds miners through shared
    // pointers.
    static std::shared_ptr<FakeMiner> create(QString ip, MinerTypeEnum type = MinerTypeEnum::unknown,
                                             std::optional<NetworkRange> range = std::nullopt) {
        return std::make_shared<FakeMiner>(std::move(ip), type, std::move(range));
    }

    // This field is public and read on every getter call, so a test may change it at any point,
    // with no task.
    Readings readings;

    // Operation hooks.
    std::function<QCoro::Task<void>(bool force)> onUpdateStatisticsInfo;
    std::function<QCoro::Task<void>()> onReboot;
    std::function<QCoro::Task<void>()> onRestart;
    std::function<QCoro::Task<void>()> onStart;
    std::function<QCoro::Task<void>()> onStop;
    std::function<QCoro::Task<void>(bool on)> onToggleFindMiner;
    std::function<QCoro::Task<void>(UnlockMethod)> onUnlock;
    // The hook receives the current password first, then the next one.
    std::function<QCoro::Task<MinerRestartResponse>(QString, QString)> onChangePassword;
    std::function<QCoro::Task<MinerRestartResponse>(std::vector<std::optional<MinerPool>>)> onChangePools;
    // The progress callback is handed to the hook as given; progress is reported only if the hook
    // calls it.
    std::function<QCoro::Task<MinerRestartResponse>(QString, std::function<void(double)>)> onUpdateFirmware;
    std::function<QCoro::Task<MinerRestartResponse>()> onRemoveFirmware;
    std::function<QCoro::Task<void>()> onResetAutotuneProfiles;
    std::function<QCoro::Task<void>(QString, QString)> onAddApiKey;
    std::function<QCoro::Task<void>(QString)> onDeleteApiKey;
    // This hook runs synchronously inside dispose, after disposeCount has been raised.
    std::function<void()> onDispose;

    // Operation names in call order ("updateStatisticsInfo", "reboot", ...).
    std::vector<QString> calls;
    // Repeated disposals are seen only here, since dispose never appends to calls.
    int disposeCount = 0;

    // The getters read fields directly, with no copy and no cache, so an edit to readings shows on
    // the next call.
    bool unlocked() const override { return readings.unlocked; }
    std::optional<QString> model() const override { return readings.model; }
    std::optional<QString> host() const override { return readings.host; }
    std::optional<std::chrono::seconds> uptime() const override { return readings.uptime; }
    std::optional<double> hashrate() const override { return readings.hashrate; }
    std::optional<HrMeasureEnum> hashrateMeasure() const override { return readings.hashrateMeasure; }
    std::optional<QString> platform() const override { return readings.platform; }
    std::optional<QString> installType() const override { return readings.installType; }
    std::optional<QString> firmware() const override { return readings.firmware; }
    std::optional<int64_t> power() const override { return readings.power; }
    std::optional<TempRangeDto> chipTemp() const override { return readings.chipTemp; }
    std::optional<TempRangeDto> boardTemp() const override { return readings.boardTemp; }
    std::optional<std::vector<FanDto>> fanSpeed() const override { return readings.fanSpeed; }
    std::optional<std::vector<MinerPool>> pools() const override { return readings.pools; }
    std::optional<std::vector<ChainStateEnum>> chainState() const override { return readings.chainState; }
    std::optional<MinerStateEnum> minerStatus() const override { return readings.minerStatus; }
    std::optional<QString> minerPreset() const override { return readings.minerPreset; }
    std::optional<MinerHotelFee> hotelFee() const override { return readings.hotelFee; }
    std::optional<QString> topPreset() const override { return readings.topPreset; }
    // Always as `readings` stands now: tests change them without a task.
    std::shared_ptr<const MinerReadings> readingsRecord() const override { return currentReadings(); }

    // The name is recorded before the hook or base runs, so the call is logged even when its task
    // fails or is never awaited.
    QCoro::Task<void> updateStatisticsInfo(bool force = false) override {
        calls.push_back(QStringLiteral("updateStatisticsInfo"));
        // force is passed unchanged to whichever of the two runs.
        return onUpdateStatisticsInfo ? onUpdateStatisticsInfo(force) : Miner::updateStatisticsInfo(force);
    }
    QCoro::Task<void> reboot() override {
        calls.push_back(QStringLiteral("reboot"));
        return onReboot ? onReboot() : Miner::reboot();
    }
    QCoro::Task<void> restart() override {
        calls.push_back(QStringLiteral("restart"));
        return onRestart ? onRestart() : Miner::restart();
    }
    QCoro::Task<void> start() override {
        calls.push_back(QStringLiteral("start"));
        return onStart ? onStart() : Miner::start();
    }
    QCoro::Task<void> stop() override {
        calls.push_back(QStringLiteral("stop"));
        return onStop ? onStop() : Miner::stop();
    }
    QCoro::Task<void> toggleFindMiner(bool on) override {
        calls.push_back(QStringLiteral("toggleFindMiner"));
        return onToggleFindMiner ? onToggleFindMiner(on) : Miner::toggleFindMiner(on);
    }
    QCoro::Task<void> unlock(UnlockMethod method) override {
        calls.push_back(QStringLiteral("unlock"));
        // method is moved into the hook or into the base, never both, since only one branch runs.
        return onUnlock ? onUnlock(std::move(method)) : Miner::unlock(std::move(method));
    }
    QCoro::Task<MinerRestartResponse> changePassword(QString current, QString next) override {
        calls.push_back(QStringLiteral("changePassword"));
        return onChangePassword ? onChangePassword(std::move(current), std::move(next))
                                : Miner::changePassword(std::move(current), std::move(next));
    }
    QCoro::Task<MinerRestartResponse> changePools(std::vector<std::optional<MinerPool>> pools) override {
        calls.push_back(QStringLiteral("changePools"));
        // The pool list, empty entries included, goes through as given; the fake never inspects
        // it.
        return onChangePools ? onChangePools(std::move(pools)) : Miner::changePools(std::move(pools));
    }
    QCoro::Task<MinerRestartResponse> updateFirmware(QString path, std::function<void(double)> onProgress) override {
        calls.push_back(QStringLiteral("updateFirmware"));
        return onUpdateFirmware ? onUpdateFirmware(std::move(path), std::move(onProgress))
                                : Miner::updateFirmware(std::move(path), std::move(onProgress));
    }
    QCoro::Task<MinerRestartResponse> removeFirmware() override {
        calls.push_back(QStringLiteral("removeFirmware"));
        return onRemoveFirmware ? onRemoveFirmware() : Miner::removeFirmware();
    }
    QCoro::Task<void> resetAutotuneProfiles() override {
        calls.push_back(QStringLiteral("resetAutotuneProfiles"));
        return onResetAutotuneProfiles ? onResetAutotuneProfiles() : Miner::resetAutotuneProfiles();
    }
    QCoro::Task<void> addApiKey(QString key, QString description) override {
        calls.push_back(QStringLiteral("addApiKey"));
        return onAddApiKey ? onAddApiKey(std::move(key), std::move(description))
                           : Miner::addApiKey(std::move(key), std::move(description));
    }
    QCoro::Task<void> deleteApiKey(QString key) override {
        calls.push_back(QStringLiteral("deleteApiKey"));
        return onDeleteApiKey ? onDeleteApiKey(std::move(key)) : Miner::deleteApiKey(std::move(key));
    }
    // Unlike the operations, dispose has no base fallback: without a hook it does nothing beyond
    // counting.
    void dispose() override {
        ++disposeCount;
        if (onDispose) onDispose();
    }
};
