#include <gtest/gtest.h>

#include <QCoroTask>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <optional>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/support/worker_pool_suite.h"
#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/models/network_range/network_range.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/services/miner_discoverer/miner_discoverer.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "tools/device_simulator/device_simulator.h"
#include "toolkit_services/repositories/base/http_client.h"
#include "toolkit_services/repositories/base/socket_budget.h"
#include "toolkit_services/repositories/base/tcp_connection.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/util/cancel_signal.h"

using namespace std::chrono_literals;

namespace {

// A loopback HTTP peer that holds every connection unanswered until released,
// then answers each request with a 200.
class BudgetHoldingPeer {
public:
    BudgetHoldingPeer() {
        _server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection()) {
                ++accepted;
                _held.push_back(socket);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    socket->setProperty("asked", true);
                    if (_released) answer(socket);
                });
            }
        });
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort()); }
    quint16 port() const { return _server.serverPort(); }

    void release() {
        _released = true;
        for (QTcpSocket* socket : _held) {
            if (socket->property("asked").toBool()) answer(socket);
        }
    }

    int accepted = 0;

private:
    static void answer(QTcpSocket* socket) {
        if (socket->property("answered").toBool()) return;
        socket->setProperty("answered", true);
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        socket->disconnectFromHost();
    }

    QTcpServer _server;
    std::vector<QTcpSocket*> _held;  // owned by the server
    bool _released = false;
};

struct BudgetConnectOutcome {
    std::unique_ptr<TcpConnection> connection;
    std::optional<TcpConnectionException::Kind> failure;
    bool done = false;
};

QCoro::Task<void> budgetConnectInto(quint16 port, std::shared_ptr<CancelSignal> cancel,
                              std::shared_ptr<BudgetConnectOutcome> outcome) {
    try {
        outcome->connection = co_await TcpConnection::connect(QStringLiteral("127.0.0.1"), port, 30s, cancel);
    } catch (const TcpConnectionException& e) {
        outcome->failure = e.kind();
    }
    outcome->done = true;
}

class SocketBudgetTest : public test_support::WorkerPoolSuite<SocketBudgetTest> {
protected:
    void TearDown() override { SocketBudget::instance().setCapacity(0); }
};

// Requests beyond the capacity wait for a free slot rather than open a
// socket, and all of them complete once the ones ahead are done.
TEST_F(SocketBudgetTest, RequestsBeyondTheCapacityWaitAndAllComplete) {
    SocketBudget::instance().setCapacity(3);
    BudgetHoldingPeer peer;
    HttpClientOptions options;
    options.baseUrl = peer.url();
    options.receiveTimeout = 60s;
    std::vector<QCoro::Task<int>> requests;
    for (int i = 0; i < 12; ++i) {
        requests.push_back(
            IsolateService::instance()->runIsolated<int>([client = HttpClient(options)](WorkerContext context) -> QCoro::Task<int> {
                co_return (co_await client.get(QStringLiteral("/"), {}, context.cancel)).statusCode;
            }));
    }
    ASSERT_TRUE(test_support::spinUntil(
        [&] { return SocketBudget::instance().waiting() == 9 && peer.accepted == 3; }, 30s));
    EXPECT_EQ(SocketBudget::instance().inUse(), 3);

    peer.release();
    for (auto& request : requests) EXPECT_EQ(test_support::runTask(std::move(request), 60s), 200);
    EXPECT_EQ(peer.accepted, 12);
    EXPECT_EQ(SocketBudget::instance().inUse(), 0);
    EXPECT_EQ(SocketBudget::instance().waiting(), 0u);
}

// A waiter that is cancelled leaves the queue and takes nothing; the one
// behind it gets the slot when it is given back.
TEST_F(SocketBudgetTest, ACancelledWaiterTakesNothingAndTheNextOneGetsTheSlot) {
    SocketBudget::instance().setCapacity(1);
    BudgetHoldingPeer peer;
    auto first = std::make_shared<BudgetConnectOutcome>();
    auto cancelled = std::make_shared<BudgetConnectOutcome>();
    auto last = std::make_shared<BudgetConnectOutcome>();
    auto cancel = CancelSignal::create();
    auto a = budgetConnectInto(peer.port(), nullptr, first);
    ASSERT_TRUE(test_support::spinUntil([&] { return first->done; }, 30s));
    ASSERT_TRUE(first->connection);
    auto b = budgetConnectInto(peer.port(), cancel, cancelled);
    auto c = budgetConnectInto(peer.port(), nullptr, last);
    EXPECT_EQ(SocketBudget::instance().waiting(), 2u);

    cancel->cancel();
    ASSERT_TRUE(test_support::spinUntil([&] { return cancelled->done; }, 30s));
    EXPECT_EQ(cancelled->failure, TcpConnectionException::cancelled);
    EXPECT_FALSE(cancelled->connection);
    EXPECT_EQ(SocketBudget::instance().waiting(), 1u);
    EXPECT_EQ(SocketBudget::instance().inUse(), 1);

    first->connection.reset();
    ASSERT_TRUE(test_support::spinUntil([&] { return last->done; }, 30s));
    EXPECT_TRUE(last->connection);
    EXPECT_EQ(SocketBudget::instance().inUse(), 1);
    last->connection.reset();
    EXPECT_EQ(SocketBudget::instance().inUse(), 0);
    // The cancelled one never connected.
    EXPECT_TRUE(test_support::spinUntil([&] { return peer.accepted >= 2; }, 30s));
    EXPECT_EQ(peer.accepted, 2);
}

QCoro::Task<void> budgetConnectTwiceInto(quint16 port, std::shared_ptr<CancelSignal> cancel,
                                         std::shared_ptr<BudgetConnectOutcome> first,
                                         std::shared_ptr<BudgetConnectOutcome> second) {
    co_await budgetConnectInto(port, cancel, first);
    // While the first is held, under the same cancel signal (the same request).
    co_await budgetConnectInto(port, cancel, second);
}

// A holder that asks for a second grant while it holds one is refused at
// once, even with slots free, and keeps the one it holds: holders waiting
// for each other would never give anything back. Another request gets its
// slot as usual.
TEST_F(SocketBudgetTest, AHolderAskingForASecondGrantIsRefusedAtOnce) {
    SocketBudget::instance().setCapacity(4);
    BudgetHoldingPeer peer;
    auto cancel = CancelSignal::create();
    auto first = std::make_shared<BudgetConnectOutcome>();
    auto second = std::make_shared<BudgetConnectOutcome>();
    auto run = budgetConnectTwiceInto(peer.port(), cancel, first, second);
    ASSERT_TRUE(test_support::spinUntil([&] { return second->done; }, 30s));
    EXPECT_TRUE(first->connection);
    EXPECT_EQ(second->failure, TcpConnectionException::descriptorLimit);
    EXPECT_EQ(SocketBudget::instance().inUse(), 1);
    EXPECT_EQ(SocketBudget::instance().waiting(), 0u);

    auto other = std::make_shared<BudgetConnectOutcome>();
    auto third = budgetConnectInto(peer.port(), CancelSignal::create(), other);
    ASSERT_TRUE(test_support::spinUntil([&] { return other->done; }, 30s));
    EXPECT_TRUE(other->connection);
    first->connection.reset();
    other->connection.reset();
    EXPECT_EQ(SocketBudget::instance().inUse(), 0);
    // Once it holds nothing, the same request may ask again.
    auto again = std::make_shared<BudgetConnectOutcome>();
    auto fourth = budgetConnectInto(peer.port(), cancel, again);
    ASSERT_TRUE(test_support::spinUntil([&] { return again->done; }, 30s));
    EXPECT_TRUE(again->connection);
}

// A wait for a slot ends at its own deadline with a text naming the limit,
// long before the worker pool's task time-out; the queue goes on without it.
TEST_F(SocketBudgetTest, AWaitEndsAtItsOwnDeadlineNamingTheLimit) {
    const auto saved = SocketBudget::waitTimeout();
    SocketBudget::setWaitTimeout(300ms);
    SocketBudget::instance().setCapacity(1);
    BudgetHoldingPeer peer;
    auto holder = std::make_shared<BudgetConnectOutcome>();
    auto a = budgetConnectInto(peer.port(), nullptr, holder);
    ASSERT_TRUE(test_support::spinUntil([&] { return holder->done; }, 30s));
    ASSERT_TRUE(holder->connection);

    HttpClientOptions options;
    options.baseUrl = peer.url();
    QString failure;
    try {
        test_support::runTask(IsolateService::instance()->runIsolated<int>(
                                  [client = HttpClient(options)](WorkerContext context) -> QCoro::Task<int> {
                                      co_return (co_await client.get(QStringLiteral("/"), {}, context.cancel))
                                          .statusCode;
                                  }),
                              60s);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    SocketBudget::setWaitTimeout(saved);
    EXPECT_EQ(failure, QStringLiteral("No descriptor came free for a socket to 127.0.0.1:%1 within 0.3 s: the open-files "
                                      "limit (%2) leaves 1 for device sockets")
                           .arg(peer.port())
                           .arg(SocketBudget::openFilesLimit()));
    EXPECT_EQ(SocketBudget::instance().waiting(), 0u);
    EXPECT_EQ(SocketBudget::instance().inUse(), 1);
    holder->connection.reset();
    EXPECT_EQ(SocketBudget::instance().inUse(), 0);
}

class OneSlotBudgetTest : public test_support::WorkerPoolSuite<OneSlotBudgetTest> {
public:
    static AppSettings settings() {
        return AppSettings::defaults().copyWith(std::nullopt, UnlockSettings::defaults().copyWith(false));
    }

protected:
    void SetUp() override { SocketBudget::instance().setCapacity(1); }
    void TearDown() override { SocketBudget::instance().setCapacity(0); }

    device_simulator::DeviceSimulator sim;
};

// With one slot in the whole budget, every family's discovery (the probe,
// then a full read: logins, Digest challenges, TLS pages, cgminer commands)
// completes: no path waits for a second grant while it holds one.
TEST_F(OneSlotBudgetTest, EveryFamilyIsDiscoveredAndReadInFullWithOneSlot) {
    MinerDiscoverer discoverer(SettingsService::instance());
    for (const char* family : {"quorrel", "antminer", "avalon", "whatsminer", "cgminer"}) {
        SCOPED_TRACE(family);
        const auto device = sim.addDevice(QString::fromLatin1(family));
        std::shared_ptr<Miner> miner;
        QString failure;
        try {
            miner = test_support::runTask(discoverer.discoverMiner(nullptr, device->ip(), NetworkRange(device->ip())),
                                          120s);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(failure, QString());
        ASSERT_TRUE(miner);
        EXPECT_TRUE(miner->model().has_value());
        // Reads the driver leaves running in the background end too.
        EXPECT_TRUE(test_support::spinUntil([] { return SocketBudget::instance().inUse() == 0; }, 60s));
        miner->dispose();
    }
}

}  // namespace
