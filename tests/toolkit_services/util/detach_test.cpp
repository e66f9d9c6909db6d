/*
 * Checks that detach lets a coroutine keep running after the caller returns, and that an exception
 * the coroutine throws is logged instead of reaching the caller. SetUp resets the logging
 * singleton and initializes it from default settings with a logging section aimed at a temporary
 * directory. TearDown resets it again, so no test sees another's log records. loggedLines flattens
 * every record the logging service holds in memory into text lines. Both test coroutines wait on
 * one shared Completer, so neither can finish until the test completes it.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <stdexcept>

#include "tests/support/test_support.h"
#include "toolkit_services/services/logging_service/logging_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "toolkit_services/util/completer.h"
#include "toolkit_services/util/detach.h"

namespace {

// Suspends on the gate and only then throws, so the exception comes up after detach has already
// returned rather than inside the detach call.
QCoro::Task<void> failAfter(Completer<void> gate) {
    co_await gate.future();
    throw std::runtime_error("boom");
}

// Writes through a reference to the test's local flag; that flag must outlive the coroutine, which
// holds here because the gate is completed before the test returns.
QCoro::Task<void> endAfter(Completer<void> gate, bool& ended) {
    co_await gate.future();
    ended = true;
}

class DetachTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoggingService::resetForTesting();
        ASSERT_TRUE(dir.isValid());
        // The five nullopt arguments pass no replacement for the earlier sections; only the
        // logging section is supplied, and it points at the temporary directory owned by this
        // fixture.
        const auto settings = AppSettings::defaults().copyWith(
            std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            LoggingSettings{64, LogLevel::off, dir.path(), LogLevel::all});
        LoggingService::initialize(SettingsService::initialize(settings), false);
    }
    void TearDown() override { LoggingService::resetForTesting(); }

    static QStringList loggedLines() {
        QStringList out;
        for (const auto& record : LoggingService::instance()->memoryEvents()) out += record.lines();
        return out;
    }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(DetachTest, ADetachedCoroutineRunsOnAfterTheCallerAndItsErrorIsLogged) {
    Completer<void> gate;
    bool ended = false;
    detach(endAfter(gate, ended), QStringLiteral("Quiet job"));
    detach(failAfter(gate), QStringLiteral("Failing job"));
    // Both coroutines are still parked on the gate, so neither has ended and nothing has been
    // logged yet.
    EXPECT_FALSE(ended);
    EXPECT_TRUE(loggedLines().isEmpty());

    // Completing the gate resumes both waiting coroutines within this call, which is why the flag
    // and the log can be checked straight after it.
    gate.complete();
    EXPECT_TRUE(ended);
    const QStringList lines = loggedLines();
    ASSERT_FALSE(lines.isEmpty());
    // The first logged line must be the error entry naming the failing job's label and the
    // exception text; the quiet job ended normally and must leave no line at all.
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("[E][exceptions]Failing job failed: boom")))
        << lines.first().toStdString();
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("Quiet job")));
}
