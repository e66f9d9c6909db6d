/*
 * A single cgminer exchange is run against a simulated device, and each test checks which
 * exception type and text each kind of failure yields. A silent device gives a receive time-out,
 * an error status gives the device's message, and a reply over the byte bound fails while a
 * smaller one reads. A refused connection gives a connection exception. A second test shows that a
 * stats reply one byte over a mebibyte fails only the stats read of a miner refresh.
 */
#include "tests/toolkit_services/cgminer_driver/cgminer_driver_test_support.h"

#include "toolkit_services/exceptions/cgminer_socket_timeout_exception.h"
#include "toolkit_services/repositories/base/tcp_connection_exception.h"

namespace cgminer_test {

namespace {

// Time-outs for answers, which a busy machine cannot exhaust.
constexpr auto kPatient = 30s;

// One exchange on the calling (main) thread; the failure, or nullptr.
std::exception_ptr cgminerExchangeFailure(const QString& host, const CgminerRequest& request,
                                   std::chrono::milliseconds sendTimeout = kPatient,
                                   qint64 maxBytes = CgminerRepository::maxReplyBytes) {
    // The answer time-out is always kPatient; only the send time-out and the byte bound vary per
    // call, and runTask caps the whole exchange.
    try {
        test_support::runTask(CgminerRepository::_performRequest<CgminerStatsDto>(
                                  host, request, &CgminerStatsDto::fromJson, kPatient, sendTimeout, nullptr, maxBytes),
                              test_support::kDriverCallBound);
    } catch (...) {
        // The exception is captured rather than rethrown, so callers can test both its type and
        // its text.
        return std::current_exception();
    }
    return nullptr;
}

QString messageOf(const std::exception_ptr& error) { return errorText(error); }

// Rethrowing and catching as E is true for E and any type derived from it.
template <typename E>
bool holds(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

TEST_F(CgminerDriverTest, ExchangeFailuresCarryTheirTexts) {
    auto device = addDevice({{"replies",
                              {{"stats", {{"mode", "silent"}}},
                               {"summary", {{"mode", "error"}, {"msg", "Access denied"}}},
                               {"devdetails", {{"mode", "oversize"}, {"bytes", 4096}}}}}});
    const QString host = device->addressText();

    // A 300 ms send time-out against a silent device ends in the socket time-out exception, not a
    // hang.
    const auto silent = cgminerExchangeFailure(host, CgminerRequest::stats(), 300ms);
    ASSERT_TRUE(silent);
    EXPECT_TRUE(holds<CgminerSocketTimeoutException>(silent));
    EXPECT_EQ(messageOf(silent), QStringLiteral("Receive timeout reached."));

    const auto refused = cgminerExchangeFailure(host, CgminerRequest::summary());
    ASSERT_TRUE(refused);
    // An error status turns the device's own message into the failure text.
    EXPECT_EQ(messageOf(refused), QStringLiteral("Access denied"));

    // Above the bound the read fails instead of growing; below it the answer reads.
    const auto large = cgminerExchangeFailure(host, CgminerRequest::devdetails(), kPatient, 1024);
    ASSERT_TRUE(large);
    EXPECT_FALSE(holds<CgminerSocketTimeoutException>(large));
    EXPECT_EQ(messageOf(large), QStringLiteral("Reply larger than 1024 bytes"));
    // The same 4096-byte reply reads under an 8192-byte bound, so the failure above comes from the
    // bound alone.
    EXPECT_FALSE(cgminerExchangeFailure(host, CgminerRequest::devdetails(), kPatient, 8192));

    // Nothing listening: the connection fails at once rather than at a timeout.
    device->setFaults({fault(FaultRule::refuse, QString())});
    const auto closed = cgminerExchangeFailure(host, CgminerRequest::stats());
    ASSERT_TRUE(closed);
    EXPECT_TRUE(holds<TcpConnectionException>(closed));
}

TEST_F(CgminerDriverTest, AnswerBeyondOneMebibyteFailsTheRead) {
    // 1024 * 1024 + 1 is 1048577 bytes, one over the default bound. The stats read fails and
    // counts once, while the summary still reads.
    auto device = addDevice({{"replies", {{"stats", {{"mode", "oversize"}, {"bytes", 1024 * 1024 + 1}}}}}});
    auto miner = minerFor(device->ip(), quickTimeouts(20.0));
    refresh(miner, false);
    EXPECT_EQ(miner->failedUpdates, 1);
    EXPECT_FALSE(miner->stats());
    EXPECT_TRUE(miner->summary());
}

}  // namespace cgminer_test
