#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit_services/dto/miner/common/fan_dto.h"
#include "toolkit_services/dto/miner/common/temp_range_dto.h"
#include "toolkit_services/models/common/miner_type_enum.h"
#include "toolkit_services/models/common/unlock_method.h"
#include "toolkit_services/models/miners/base/auth_header.h"
#include "toolkit_services/models/miners/base/chain_state_enum.h"
#include "toolkit_services/models/miners/base/hr_measure_enum.h"
#include "toolkit_services/models/miners/base/miner_field_description.h"
#include "toolkit_services/models/miners/base/miner_field_enum.h"
#include "toolkit_services/models/miners/base/miner_hotel_fee.h"
#include "toolkit_services/models/miners/base/miner_pool.h"
#include "toolkit_services/models/miners/base/miner_readings.h"
#include "toolkit_services/models/miners/base/miner_restart_response.h"
#include "toolkit_services/models/miners/base/miner_state_enum.h"
#include "toolkit_services/models/network_range/network_range.h"

// One device at one address, holding the readings its driver last read and the operations
// an operator can run on it. Abstract: each firmware family is a subclass. Always held by
// std::shared_ptr; two miners are equal only when they are the same object. Not copyable
// (field descriptions refer to the object).
//
// Readings: every one absent in the base, `unlocked` false. Uptime is whole seconds.
// Operations: the base versions are not coroutines; they throw at the call an AppException
// (logged at trace level) "[<ip>]: <operation> is not supported for <family display name>".
class Miner : public std::enable_shared_from_this<Miner> {
public:
    // Throws the ValidationException of IpHelper when an octet exceeds 255
    // (std::invalid_argument for an address that is not four numbers).
    Miner(QString ip, NetworkRange networkRange, MinerTypeEnum type);
    Miner(const Miner&) = delete;
    Miner& operator=(const Miner&) = delete;
    Miner(Miner&&) = delete;
    Miner& operator=(Miner&&) = delete;
    virtual ~Miner();

    // The address as discovered, with ":port" when the range named ports.
    const QString& ip() const { return _ip; }
    MinerTypeEnum type() const { return _type; }
    const NetworkRange& networkRange() const { return _networkRange; }
    // The address as a 32-bit number, first octet highest; the port is ignored.
    int64_t ipCode() const { return _ipCode; }

    // Consecutive failed statistics refreshes.
    int64_t failedUpdates = 0;
    // An unlock or login session has been attempted.
    bool unlockAttempted = false;

    // The field's description from the table, bound to this miner (valid while it lives);
    // `MinerFieldDescription::empty` for a missing one.
    MinerFieldDescription operator[](MinerFieldEnum field) const;
    // The same.
    MinerFieldDescription description(MinerFieldEnum field) const;

    // Readings.
    virtual bool unlocked() const;
    virtual std::optional<QString> model() const;
    virtual std::optional<QString> host() const;
    virtual std::optional<std::chrono::seconds> uptime() const;
    virtual std::optional<double> hashrate() const;
    virtual std::optional<HrMeasureEnum> hashrateMeasure() const;
    virtual std::optional<QString> platform() const;
    virtual std::optional<QString> installType() const;
    virtual std::optional<QString> firmware() const;
    virtual std::optional<int64_t> power() const;
    virtual std::optional<TempRangeDto> chipTemp() const;
    virtual std::optional<TempRangeDto> boardTemp() const;
    virtual std::optional<std::vector<FanDto>> fanSpeed() const;
    virtual std::optional<std::vector<MinerPool>> pools() const;
    virtual std::optional<std::vector<ChainStateEnum>> chainState() const;
    virtual std::optional<MinerStateEnum> minerStatus() const;
    virtual std::optional<QString> minerPreset() const;
    virtual std::optional<MinerHotelFee> hotelFee() const;
    virtual std::optional<QString> topPreset() const;

    // The 19 readings as one plain record that copies of the miner share.
    // Held from the last takeReadings(); taken at the first call when never
    // taken. The tasks take them when a miner's turn ends (a refresh, a
    // discovery, an operation), while the driver's records are at hand, so a
    // copy of a large fleet reads no driver record. Main thread.
    virtual std::shared_ptr<const MinerReadings> readingsRecord() const;
    // Takes the readings from the driver's records again.
    void takeReadings();

    // Operations.
    // A full read when force is true. Overrides keep the same default.
    virtual QCoro::Task<void> updateStatisticsInfo(bool force = false);
    virtual QCoro::Task<void> reboot();
    // Restarts the mining process.
    virtual QCoro::Task<void> restart();
    // Starts or resumes mining.
    virtual QCoro::Task<void> start();
    // Pauses mining.
    virtual QCoro::Task<void> stop();
    virtual QCoro::Task<void> toggleFindMiner(bool on);
    // A driver that unlocks fails with UnlockRefusedException when the device
    // refused the method's credentials; any other failure means it could not be asked.
    virtual QCoro::Task<void> unlock(UnlockMethod method);
    virtual QCoro::Task<MinerRestartResponse> changePassword(QString currentPassword, QString newPassword);
    // Three slots; nullopt leaves a slot unchanged, MinerPool::empty() clears it.
    virtual QCoro::Task<MinerRestartResponse> changePools(std::vector<std::optional<MinerPool>> pools);
    // onProgress receives a fraction from 0 to 1.
    virtual QCoro::Task<MinerRestartResponse> updateFirmware(QString firmwareFilePath,
                                                             std::function<void(double)> onProgress);
    virtual QCoro::Task<MinerRestartResponse> removeFirmware();
    virtual QCoro::Task<void> resetAutotuneProfiles();
    virtual QCoro::Task<void> addApiKey(QString key, QString description);
    virtual QCoro::Task<void> deleteApiKey(QString key);

    // Releases what the miner holds; the base holds nothing.
    virtual void dispose();

protected:
    // A miner whose address code is known (a copy of another miner's): the
    // address is not read again.
    Miner(QString ip, int64_t ipCode, NetworkRange networkRange, MinerTypeEnum type);

    // Throws the failure of a base operation; `operation` is its text ("Reboot").
    [[noreturn]] void throwNotSupported(const QString& operation) const;
    // A new record of the readings as the driver's records give them now.
    std::shared_ptr<const MinerReadings> currentReadings() const;

private:
    QString _ip;
    MinerTypeEnum _type;
    NetworkRange _networkRange;
    int64_t _ipCode = 0;
    mutable std::shared_ptr<const MinerReadings> _readingsRecord;
};
