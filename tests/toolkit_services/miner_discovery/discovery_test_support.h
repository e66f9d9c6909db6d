#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <ostream>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/test_support.h"
#include "tests/support/worker_pool_suite.h"
#include "toolkit_services/models/network_range/network_range.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/logging_service/logging_service.h"
#include "toolkit_services/services/miner_discoverer/miner_probe.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "tools/device_simulator/device_simulator.h"
#include "tools/device_simulator/loopback_allocator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>


namespace discovery_test {

using namespace std::chrono_literals;
using device_simulator::DeviceSimulator;
using device_simulator::FaultRule;
using device_simulator::SimulatedDevice;
using nlohmann::ordered_json;

// Default settings with short timeouts (a silent device costs little) and
// the ring buffer at trace level, the worker pool, and a simulator per test.
class DiscoveryTest : public test_support::WorkerPoolSuite<DiscoveryTest> {
public:
    // The defaults with the given unlock settings (std::nullopt: none at all).
    static AppSettings settings(std::optional<UnlockSettings> unlock = UnlockSettings::defaults()) {
        AppSettings s = AppSettings::defaults();
        s.timeouts = shortTimeouts();
        s.unlock = std::move(unlock);
        s.logging = s.logging.copyWith(4096, LogLevel::off, std::nullopt, LogLevel::trace);
        return s;
    }

protected:
    // One settings service for the suite: the pool and the miners follow it.
    void SetUp() override {
        LoggingService::resetForTesting();
        publish(settings());
        LoggingService::initialize(SettingsService::instance(), false);
    }
    void TearDown() override { LoggingService::resetForTesting(); }

    static NetworkTimeoutSettings shortTimeouts() { return NetworkTimeoutSettings{1.0, 1.0, 1.0, 1.0, 1.0}; }

    static UnlockSettings unlockWith(std::optional<bool> skipUnknown,
                                     std::vector<std::pair<MinerTypeEnum, std::optional<UnlockMethod>>> methods) {
        UnlockSettings unlock;
        for (auto& [type, method] : methods) unlock.minersUnlock.insert_or_assign(type, std::move(method));
        unlock.skipUnknown = skipUnknown;
        return unlock;
    }

    static void publish(AppSettings s) { SettingsService::instance()->saveSettings(std::move(s)); }

    std::shared_ptr<SimulatedDevice> addDevice(const QString& family, const ordered_json& config = ordered_json::object(),
                                               std::vector<FaultRule> faults = {}) {
        device_simulator::DeviceDescription description;
        description.family = family;
        description.config = config;
        description.faults = std::move(faults);
        return sim.addDevice(description);
    }

    std::shared_ptr<SimulatedDevice> probeDevice(const char* answer, ordered_json config = ordered_json::object()) {
        config["answer"] = answer;
        return addDevice(QStringLiteral("probe"), config);
    }

    static NetworkRange rangeFor(const QString& ip, std::optional<UnlockSettings> unlock = std::nullopt,
                                 std::optional<NetworkTimeoutSettings> timeouts = std::nullopt) {
        return NetworkRange(ip, QString(), true, std::move(timeouts), std::move(unlock));
    }

    // The probe's verdict as the discoverer gets it: on the worker pool, with
    // the current settings.
    static std::optional<MinerTypeEnum> verdictOf(const QString& ip, const NetworkRange& range) {
        const auto request = MinerProbe::requestFor(ip, range, SettingsService::instance()->currentSettings());
        if (!request) return std::nullopt;
        return test_support::runTask(
            IsolateService::instance()->runIsolated<std::optional<MinerTypeEnum>>(MinerProbe::job(*request)), 20s);
    }

    // "[tags]message" of the "minerDiscoverer" events in the ring buffer.
    static std::vector<QString> discovererLines(LogLevel level) {
        std::vector<QString> lines;
        if (auto* logging = LoggingService::instance()) {
            for (const auto& record : logging->memoryEvents()) {
                if (record.level != level) continue;
                if (!record.message.tags.contains(QStringLiteral("minerDiscoverer"))) continue;
                lines.push_back(record.message.toString());
            }
        }
        return lines;
    }

    DeviceSimulator sim;
};

// A port-80 listener on a free loopback address whose queue is held full by
// a connection that is never accepted: a connect to it never completes.
class BlackHole {
public:
    BlackHole() {
        _address = device_simulator::LoopbackAllocator::allocate(
            [this](const QHostAddress& address, QString& error) {
                const sockaddr_in peer = socketAddress(address);
                const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
                if (::bind(listener, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
                    const bool inUse = errno == EADDRINUSE;
                    error = QString::fromLatin1(std::strerror(errno));
                    ::close(listener);
                    return inUse ? device_simulator::LoopbackAllocator::BindResult::addressInUse
                                 : device_simulator::LoopbackAllocator::BindResult::failed;
                }
                ::listen(listener, 0);
                _listener = listener;
                return device_simulator::LoopbackAllocator::BindResult::ok;
            });
        const sockaddr_in peer = socketAddress(_address);
        _filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(_filler, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    }
    ~BlackHole() {
        ::close(_filler);
        ::close(_listener);
    }
    QString ip() const { return _address.toString(); }

private:
    static sockaddr_in socketAddress(const QHostAddress& address) {
        sockaddr_in out{};
        out.sin_family = AF_INET;
        out.sin_port = htons(80);
        out.sin_addr.s_addr = htonl(address.toIPv4Address());
        return out;
    }

    QHostAddress _address;
    int _listener = -1;
    int _filler = -1;
};

inline std::string verdictName(const std::optional<MinerTypeEnum>& verdict) {
    return verdict ? minerTypeJsonName(*verdict).toStdString() : std::string("none");
}

}  // namespace discovery_test
