/*
 * Tests TcpConnection against scripted devices from the device simulator and against loopback
 * peers. It covers a one-shot exchange that writes a request and reads until the peer closes, the
 * failure kind each misbehaving peer produces, cancelling a read that is waiting, and the deadline
 * of each phase while bytes keep arriving. tcpDevice builds a scripted device with one TCP port in
 * the api role and installs the handler that answers each request. Fault rules added to a device
 * then shape how it misbehaves. Every exchange runs through runTask bounded by kExchangeBound, and
 * slowOptions sets each phase's own timeout above that bound.
 */
#include <gtest/gtest.h>

#include <QCoroTask>

#include <memory>
#include <optional>

#include "tests/support/test_support.h"
#include "tests/toolkit_services/http_client/loopback_peers.h"
#include "toolkit_services/repositories/base/tcp_connection.h"
#include "toolkit_services/util/cancel_signal.h"
#include "tools/device_simulator/device_simulator.h"
#include "tools/device_simulator/scripted_family.h"

using namespace std::chrono_literals;
using device_simulator::DeviceSimulator;
using device_simulator::FaultRule;
using device_simulator::ScriptedFamily;
using device_simulator::TcpReply;
using Json = nlohmann::ordered_json;

namespace {

// The outer bound for each runTask here. It is half of the 120 s phase timeouts from slowOptions,
// so a phase deadline can only end an exchange first if a case shortens that phase on purpose.
constexpr auto kExchangeBound = 60s;

// Adds a device of the scripted family whose single port has the api role, tcp protocol and port
// 0, and installs handler on its family. The static_cast assumes the family behind a "scripted"
// device is a ScriptedFamily.
std::shared_ptr<device_simulator::SimulatedDevice> tcpDevice(DeviceSimulator& sim, ScriptedFamily::TcpHandler handler) {
    auto dev = sim.addDevice(QStringLiteral("scripted"),
                             {{"ports", Json::array({{{"role", "api"}, {"port", 0}, {"protocol", "tcp"}}})}});
    dev->withFamily([&](device_simulator::DeviceFamily& f) {
        static_cast<ScriptedFamily&>(f).setTcpHandler(std::move(handler));
    });
    return dev;
}

// Starts every phase at 120 s, so each case below changes only the phase it means to test.
TcpExchangeOptions slowOptions() {
    TcpExchangeOptions o;
    o.connectTimeout = o.sendTimeout = o.receiveTimeout = 120s;  // a wait-out breaks the call bound
    return o;
}

// Runs one stats exchange and returns the exception it threw. If the exchange succeeds, the test
// is marked failed, and a placeholder of kind other is returned, so the caller's kind check fails
// too unless the case expects other.
TcpConnectionException exchangeFailure(const QString& host, quint16 port, TcpExchangeOptions options,
                                       std::shared_ptr<CancelSignal> cancel = nullptr) {
    try {
        test_support::runTask(TcpConnection::exchange(host, port, R"({"command":"stats"})", options, cancel), kExchangeBound);
    } catch (const TcpConnectionException& e) {
        return e;
    }
    ADD_FAILURE() << "the exchange did not fail";
    return TcpConnectionException(TcpConnectionException::other, QStringLiteral("no failure"));
}

}  // namespace

TEST(TcpConnection, ExchangeSendsExactBytesAndReadsUntilThePeerCloses) {
    DeviceSimulator sim;
    // The reply ends in a NUL byte and must come back unchanged: the exchange returns the raw
    // bytes up to the close and strips nothing.
    const QByteArray reply = QByteArray(R"({"STATUS":[{"STATUS":"S"}],"STATS":[]})") + '\0';
    // Answers every request with the same reply and the true flag, which the other cases pair with
    // a peer that closes.
    const auto dev = tcpDevice(sim, [reply](const QString&, const QByteArray&) { return TcpReply{reply, true}; });
    const QByteArray got = test_support::runTask(
        TcpConnection::exchange(dev->addressText(), dev->port(QStringLiteral("api")), R"({"command":"stats"})",
                                slowOptions()),
        kExchangeBound);
    EXPECT_EQ(got, reply);
    // Exactly one logged request whose body is the command as given, so it was sent once and byte
    // for byte.
    const auto log = dev->log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].body, R"({"command":"stats"})");  // no newline, no NUL
}

TEST(TcpConnection, FailuresHaveTheirKind) {
    DeviceSimulator sim;
    // A 3 MiB reply, three times the 1 MiB maxBytes that the "too large" case sets, so the size
    // limit is crossed well before the peer closes.
    const auto big = tcpDevice(sim, [](const QString&, const QByteArray&) {
        return TcpReply{QByteArray(3 * 1024 * 1024, 'x'), true};
    });
    // Answers {} but keeps the connection open, so only the receive timeout can end the read.
    const auto neverCloses = tcpDevice(sim, [](const QString&, const QByteArray&) { return TcpReply{"{}", false}; });
    // No handler: the fault rule added next alone decides how this device behaves.
    const auto silent = tcpDevice(sim, {});
    silent->addFault(FaultRule::make(FaultRule::silent));
    const auto closes = tcpDevice(sim, {});
    closes->addFault(FaultRule::make(FaultRule::closeWithoutReply));
    // Sends the start of a JSON reply, then the reset fault breaks the connection. This must
    // surface as socketError, not as a short reply.
    const auto resets = tcpDevice(sim, [](const QString&, const QByteArray&) { return TcpReply{"{\"STATUS\":[", true}; });
    resets->addFault(FaultRule::make(FaultRule::reset));
    loopback_peers::BlackHoleListener blackHole;
    const auto refused = loopback_peers::refusingEndpoint();

    struct Case {
        const char* name;
        QString host;
        quint16 port;
        TcpExchangeOptions options;
        TcpConnectionException::Kind kind;
    };
    // Starts from slowOptions and applies one change, so a case shortens only the phase it expects
    // to fail.
    auto with = [](auto change) {
        TcpExchangeOptions o = slowOptions();
        change(o);
        return o;
    };
    // Each timeout case sets its one phase to 200 ms while the rest stay at 120 s, so the kind
    // shows which phase's deadline fired.
    const std::vector<Case> cases = {
        {"refused", refused.address.toString(), refused.port, slowOptions(), TcpConnectionException::connectionRefused},
        {"black hole", blackHole.endpoint().address.toString(), blackHole.endpoint().port,
         with([](auto& o) { o.connectTimeout = 200ms; }), TcpConnectionException::connectTimeout},
        {"silent", silent->addressText(), silent->port(QStringLiteral("api")),
         with([](auto& o) { o.receiveTimeout = 200ms; }), TcpConnectionException::receiveTimeout},
        {"answers but never closes", neverCloses->addressText(), neverCloses->port(QStringLiteral("api")),
         with([](auto& o) { o.receiveTimeout = 200ms; }), TcpConnectionException::receiveTimeout},
        {"too large", big->addressText(), big->port(QStringLiteral("api")),
         with([](auto& o) { o.maxBytes = 1024 * 1024; }), TcpConnectionException::tooLarge},
        {"reset after part of the reply", resets->addressText(), resets->port(QStringLiteral("api")), slowOptions(),
         TcpConnectionException::socketError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exchangeFailure(c.host, c.port, c.options).kind(), c.kind);
    }
    // A peer that closes without a word gives an empty reply, not a failure.
    EXPECT_EQ(test_support::runTask(TcpConnection::exchange(closes->addressText(), closes->port(QStringLiteral("api")),
                                                            "{}", slowOptions()),
                                    kExchangeBound),
              QByteArray());
}

TEST(TcpConnection, CancelAbortsAWaitingRead) {
    DeviceSimulator sim;
    const auto silent = tcpDevice(sim, {});
    silent->addFault(FaultRule::make(FaultRule::silent));
    auto cancel = CancelSignal::create();
    std::optional<TcpConnectionException::Kind> kind;
    auto task = [](QString host, quint16 port, std::shared_ptr<CancelSignal> cancel,
                   std::optional<TcpConnectionException::Kind>& out) -> QCoro::Task<void> {
        try {
            co_await TcpConnection::exchange(host, port, "{}", slowOptions(), cancel);
        } catch (const TcpConnectionException& e) {
            out = e.kind();
        }
    }(silent->addressText(), silent->port(QStringLiteral("api")), cancel, kind);
    // Waits until the device has logged the request, so the cancel lands while the exchange waits
    // to read rather than while it connects or sends.
    ASSERT_TRUE(test_support::spinUntil([&] { return !silent->log().empty(); }, kExchangeBound));
    cancel->cancel();
    ASSERT_TRUE(test_support::spinUntil([&] { return kind.has_value(); }, kExchangeBound));
    // A cancel must be reported as cancelled, not as a timeout or a socket error.
    EXPECT_EQ(*kind, TcpConnectionException::cancelled);
}

TEST(TcpConnection, EveryPhaseEndsAtItsDeadlineWhileBytesKeepArriving) {
    DeviceSimulator sim;
    const auto flooding = tcpDevice(sim, {});
    // The flood keeps bytes coming, so the reading loop below never runs out of data and only the
    // deadline can stop it.
    flooding->addFault(FaultRule::make(FaultRule::flood));
    // Sending meets a slower flood, which stays far below the receive limit
    // however late a busy machine notices the deadline.
    const auto trickling = tcpDevice(sim, {});
    FaultRule slow = FaultRule::make(FaultRule::flood);
    slow.delayMs = 10;
    trickling->addFault(slow);
    auto read = [](QString host, quint16 port) -> QCoro::Task<void> {
        auto conn = co_await TcpConnection::connect(host, port, 30s);
        co_await conn->writeAll("{}", 30s);
        // A fixed deadline 300 ms after the write. Consuming the whole buffer on each wake keeps
        // memory flat, so the loop ends only when waitForData throws receiveTimeout at the
        // deadline; a plain false would leave kind unset and fail the test.
        const auto deadline = std::chrono::steady_clock::now() + 300ms;
        while (co_await conn->waitForData(deadline)) conn->consume(conn->buffer().size());
    };
    // Sending to a peer that sends without end and never reads.
    auto send = [](QString host, quint16 port) -> QCoro::Task<void> {
        auto conn = co_await TcpConnection::connect(host, port, 30s);
        co_await conn->writeAll("{}", 30s);
        // 64 MiB with a 300 ms send deadline to a peer that never reads. The socket buffers fill,
        // the write cannot finish, and only sendTimeout can end it.
        co_await conn->writeAll(QByteArray(64 * 1024 * 1024, 'x'), 300ms);
    };
    // Receiving runs first against the fast flood, then sending against the slow one. Each must
    // end with the timeout kind of its own phase.
    for (const bool sending : {false, true}) {
        SCOPED_TRACE(sending ? "sending" : "receiving");
        std::optional<TcpConnectionException::Kind> kind;
        const auto& peer = sending ? trickling : flooding;
        try {
            const QString host = peer->addressText();
            const quint16 port = peer->port(QStringLiteral("api"));
            test_support::runTask(sending ? send(host, port) : read(host, port), kExchangeBound);
        } catch (const TcpConnectionException& e) {
            kind = e.kind();
        }
        ASSERT_TRUE(kind.has_value());
        EXPECT_EQ(*kind, sending ? TcpConnectionException::sendTimeout : TcpConnectionException::receiveTimeout);
    }
}
