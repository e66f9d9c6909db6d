#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <ostream>
#include <optional>
#include <thread>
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
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>


namespace discovery_test {

using namespace std::chrono_literals;
using device_simulator::DeviceSimulator;
using device_simulator::FaultRule;
using device_simulator::SimulatedDevice;
using nlohmann::ordered_json;

// Default settings with timeouts far above what an answering device takes
// (tests that wait for a time-out give their ranges short ones), the ring
// buffer at trace level, the worker pool, and a simulator per test.
class DiscoveryTest : public test_support::WorkerPoolSuite<DiscoveryTest> {
public:
    // The defaults with the given unlock settings (std::nullopt: none at all).
    static AppSettings settings(std::optional<UnlockSettings> unlock = UnlockSettings::defaults()) {
        AppSettings s = AppSettings::defaults();
        s.timeouts = NetworkTimeoutSettings{10.0, 10.0, 10.0, 10.0, 10.0};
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

    // For a range whose devices are expected not to answer.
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

// A peer on a free loopback address that answers the probe's request with
// given pieces and then resets the connection, for a probe that runs on the
// test's own thread: each piece but the last is read by the probe before the
// next one goes; the last one and the reset are both queued on the probe's
// socket before the probe reads again.
class ResettingPeer {
public:
    ResettingPeer() {
        _address = device_simulator::LoopbackAllocator::allocate(
            [this](const QHostAddress& address, QString& error) {
                sockaddr_in local = socketAddress(address, 0);
                const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (::bind(listener, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
                    const bool inUse = errno == EADDRINUSE;
                    error = QString::fromLatin1(std::strerror(errno));
                    ::close(listener);
                    return inUse ? device_simulator::LoopbackAllocator::BindResult::addressInUse
                                 : device_simulator::LoopbackAllocator::BindResult::failed;
                }
                socklen_t length = sizeof local;
                ::getsockname(listener, reinterpret_cast<sockaddr*>(&local), &length);
                _port = ntohs(local.sin_port);
                ::listen(listener, 4);
                _listener = listener;
                return device_simulator::LoopbackAllocator::BindResult::ok;
            });
    }
    ~ResettingPeer() {
        if (_connection >= 0) ::close(_connection);
        ::close(_listener);
    }
    ResettingPeer(const ResettingPeer&) = delete;
    ResettingPeer& operator=(const ResettingPeer&) = delete;

    QString ipText() const { return _address.toString() + u':' + QString::number(_port); }

    // Accepts the probe's connection and reads its request head.
    ::testing::AssertionResult takeRequest() {
        pollfd listening{_listener, POLLIN, 0};
        if (::poll(&listening, 1, 20000) != 1) return ::testing::AssertionFailure() << "no connection";
        _connection = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (_connection < 0) return ::testing::AssertionFailure() << "accept: " << std::strerror(errno);
        _probe = probeDescriptor();
        if (_probe < 0) return ::testing::AssertionFailure() << "the probe's socket not found";
        QByteArray request;
        const bool complete = test_support::spinUntil(
            [&] {
                char chunk[4096];
                const ssize_t n = ::recv(_connection, chunk, sizeof chunk, MSG_DONTWAIT);
                if (n > 0) request.append(chunk, n);
                return request.contains("\r\n\r\n");
            },
            20s);
        if (!complete) return ::testing::AssertionFailure() << "no request head";
        return ::testing::AssertionSuccess();
    }

    // Sends the pieces (each at most 32 KiB), then resets.
    ::testing::AssertionResult answerThenReset(const std::vector<QByteArray>& pieces) {
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (pieces[i].size() > 32 * 1024) return ::testing::AssertionFailure() << "piece too large";
            // Without the event loop: the probe must not read the last piece before the reset.
            if (!sentWithin(pieces[i], 20s)) return ::testing::AssertionFailure() << "piece " << i << " not sent";
            if (!deliveredWithin(20s)) return ::testing::AssertionFailure() << "piece " << i << " not delivered";
            if (i + 1 == pieces.size()) break;
            if (!test_support::spinUntil([this] { return unread(_probe) == 0; }, 20s)) {
                return ::testing::AssertionFailure() << "piece " << i << " not read by the probe";
            }
        }
        const linger abortive{1, 0};
        ::setsockopt(_connection, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        ::close(_connection);
        _connection = -1;
        return ::testing::AssertionSuccess();
    }

private:
    static sockaddr_in socketAddress(const QHostAddress& address, quint16 port) {
        sockaddr_in out{};
        out.sin_family = AF_INET;
        out.sin_port = htons(port);
        out.sin_addr.s_addr = htonl(address.toIPv4Address());
        return out;
    }

    static int unread(int descriptor) {
        int n = -1;
        return ::ioctl(descriptor, FIONREAD, &n) == 0 ? n : -1;
    }

    bool sentWithin(const QByteArray& data, std::chrono::milliseconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        qsizetype sent = 0;
        while (sent < data.size()) {
            const ssize_t n = ::send(_connection, data.constData() + sent, static_cast<size_t>(data.size() - sent),
                                     MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                sent += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
            if (std::chrono::steady_clock::now() > end) return false;
            pollfd writable{_connection, POLLOUT, 0};
            ::poll(&writable, 1, 100);
        }
        return true;
    }

    // Every byte sent is acknowledged, so it is on the probe's socket.
    bool deliveredWithin(std::chrono::milliseconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int queued = -1;
            if (::ioctl(_connection, TIOCOUTQ, &queued) != 0) return false;
            if (queued == 0) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::yield();
        }
    }

    // The probe's end of the accepted connection: this process's socket
    // whose own address is the connection's peer address.
    int probeDescriptor() const {
        sockaddr_in probeEnd{};
        socklen_t length = sizeof probeEnd;
        if (::getpeername(_connection, reinterpret_cast<sockaddr*>(&probeEnd), &length) != 0) return -1;
        const QStringList entries =
            QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
        for (const QString& entry : entries) {
            const int fd = entry.toInt();
            sockaddr_in own{};
            length = sizeof own;
            if (fd == _connection || ::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length) != 0) continue;
            if (length == sizeof own && own.sin_family == AF_INET && own.sin_port == probeEnd.sin_port &&
                own.sin_addr.s_addr == probeEnd.sin_addr.s_addr) {
                return fd;
            }
        }
        return -1;
    }

    QHostAddress _address;
    quint16 _port = 0;
    int _listener = -1;
    int _connection = -1;
    int _probe = -1;  // not ours: never closed here
};

inline std::string verdictName(const std::optional<MinerTypeEnum>& verdict) {
    return verdict ? minerTypeJsonName(*verdict).toStdString() : std::string("none");
}

}  // namespace discovery_test
