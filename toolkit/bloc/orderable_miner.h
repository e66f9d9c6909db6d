#pragma once

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit_services/models/miners/base/miner.h"

// A plain copy of one miner for sorting off the main thread: built with the
// source's ip, network range, type and address code (taken as it is, not
// read from the address again), it holds the 19 readings that the
// comparators read (the source's readings record, shared: never changed) and
// the count of failed refreshes, taken at the moment of copying. Its
// operations are the base ones; it is never refreshed. Made on the source's
// thread; afterwards it is read from any thread.
class OrderableMiner final : public Miner {
public:
    using Readings = MinerReadings;

    // Copies the source's readings (on the source's thread).
    explicit OrderableMiner(const Miner& source);
    static std::unique_ptr<OrderableMiner> copyOf(const Miner& miner);

    // The copied readings, by reference.
    const Readings& readings() const { return *_readings; }
    std::shared_ptr<const MinerReadings> readingsRecord() const override { return _readings; }

    // The fields whose readings differ from another copy's, as bits by
    // MinerFieldEnum index (the count of failed refreshes aside).
    std::uint32_t fieldsDifferingFrom(const OrderableMiner& other) const;
    static constexpr std::uint32_t kAllFields = (1u << kMinerFieldCount) - 1;

    bool unlocked() const override { return _readings->unlocked; }
    std::optional<QString> model() const override { return _readings->model; }
    std::optional<QString> host() const override { return _readings->host; }
    std::optional<std::chrono::seconds> uptime() const override { return _readings->uptime; }
    std::optional<double> hashrate() const override { return _readings->hashrate; }
    std::optional<HrMeasureEnum> hashrateMeasure() const override { return _readings->hashrateMeasure; }
    std::optional<QString> platform() const override { return _readings->platform; }
    std::optional<QString> installType() const override { return _readings->installType; }
    std::optional<QString> firmware() const override { return _readings->firmware; }
    std::optional<int64_t> power() const override { return _readings->power; }
    std::optional<TempRangeDto> chipTemp() const override { return _readings->chipTemp; }
    std::optional<TempRangeDto> boardTemp() const override { return _readings->boardTemp; }
    std::optional<std::vector<FanDto>> fanSpeed() const override { return _readings->fanSpeed; }
    std::optional<std::vector<MinerPool>> pools() const override { return _readings->pools; }
    std::optional<std::vector<ChainStateEnum>> chainState() const override { return _readings->chainState; }
    std::optional<MinerStateEnum> minerStatus() const override { return _readings->minerStatus; }
    std::optional<QString> minerPreset() const override { return _readings->minerPreset; }
    std::optional<MinerHotelFee> hotelFee() const override { return _readings->hotelFee; }
    std::optional<QString> topPreset() const override { return _readings->topPreset; }

private:
    std::shared_ptr<const MinerReadings> _readings;
};
