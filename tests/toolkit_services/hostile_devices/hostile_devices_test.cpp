/*
 * Runs real miner drivers and repositories against DeviceSimulator devices that carry a FaultRule:
 * a cgminer reply cut by a close or a reset, a cgminer device that floods its summary, a
 * WhatsMiner login whose HTTPS reply ends only at the TLS close, and a quorrel unlock answered
 * with a 307 or 308 redirect. The fixture's fault() builds a rule aimed at one port role and path.
 * summaryFailure() runs a single raw cgminer summary exchange and turns any exception into its
 * text. Each test adds its own devices to the fixture's simulator and checks the outcome the
 * driver reports.
 */
#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/test_support.h"
#include "tests/support/worker_pool_suite.h"
#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/models/miners/implementations/cgminer.h"
#include "toolkit_services/models/miners/implementations/whats_miner.h"
#include "toolkit_services/repositories/cgminer/cgminer_repository.h"
#include "toolkit_services/repositories/quorrel/quorrel_repository.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "tools/device_simulator/device_simulator.h"
#include "tools/device_simulator/family_cgminer.h"

using namespace std::chrono_literals;
using device_simulator::DeviceSimulator;
using device_simulator::FaultRule;
using device_simulator::SimulatedDevice;
using Json = nlohmann::ordered_json;

namespace {

// Hostile devices against the drivers, each on its own loopback address.
class HostileDevicesTest : public test_support::WorkerPoolSuite<HostileDevicesTest> {
public:
    // Timeouts that a defence must beat by far: a wait-out breaks the call bound.
    static NetworkTimeoutSettings patient() { return NetworkTimeoutSettings{std::nullopt, 5.0, 30.0, 30.0, 30.0}; }

    // FaultRule::make takes the kind, path and method; the role is set afterwards so the rule
    // applies to one port role of the device, such as "cgminer" or "https".
    static FaultRule fault(FaultRule::Kind kind, QString role, QString path, QByteArray method = {}) {
        FaultRule rule = FaultRule::make(kind, std::move(path), std::move(method));
        rule.role = std::move(role);
        return rule;
    }

    // The message of the summary exchange's failure, or nullopt when it reads.
    static std::optional<QString> summaryFailure(const SimulatedDevice& device) {
        // The exchange is given 5s and 30s limits and runTask bounds the whole call at 60s, so a
        // defence that only waited would break that bound.
        try {
            test_support::runTask(CgminerRepository::_performRequest<CgminerSummaryDto>(
                                      device.addressText(), CgminerRequest::summary(), &CgminerSummaryDto::fromJson,
                                      5s, 30s),
                                  60s);
        } catch (...) {
            // Every exception type, not only the app's own, is reduced to its message by
            // errorText.
            return errorText(std::current_exception());
        }
        return std::nullopt;
    }

    // A fixture member, so each test starts with a fresh simulator of its own.
    DeviceSimulator sim;
};

}  // namespace

TEST_F(HostileDevicesTest, AConnectionResetInTheMiddleOfACgminerReplyFailsTheExchange) {
    // Cut after a member the repair can close: a close gives a whole answer, a reset an error.
    const QByteArray answer = QByteArray::fromStdString(device_simulator::CgminerFamily(Json::object()).answer("summary").dump());
    // The cut is the offset just past "Elapsed":3600 in the serialized summary answer, so the
    // bytes sent stop right after that member; the ASSERT stops the test if the member is absent,
    // since indexOf would then return -1.
    const QByteArray member = "\"Elapsed\":3600";
    ASSERT_GE(answer.indexOf(member), 0);
    const qsizetype cut = answer.indexOf(member) + member.size();
    struct Case {
        const char* name;
        FaultRule::Kind kind;
        std::optional<QString> failure;
    };
    // Both cases share the cut and the path and differ only in kind; failure holds the expected
    // message prefix, or nullopt where the exchange must succeed.
    const std::vector<Case> cases = {
        {"closed", FaultRule::truncate, std::nullopt},
        {"reset", FaultRule::reset, QStringLiteral("Socket error")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device per case, so each one carries only its own fault.
        const auto device = sim.addDevice(QStringLiteral("cgminer"));
        FaultRule rule = fault(c.kind, QStringLiteral("cgminer"), QStringLiteral("summary"));
        rule.truncateAt = cut;
        device->addFault(rule);
        const auto failure = summaryFailure(*device);
        // Success and failure must match first; the prefix is compared only when both sides
        // failed.
        EXPECT_EQ(failure.has_value(), c.failure.has_value());
        if (failure && c.failure) EXPECT_TRUE(failure->startsWith(*c.failure)) << failure->toStdString();
    }

    // A reset stats answer counts as a failed refresh.
    const auto device = sim.addDevice(QStringLiteral("cgminer"));
    FaultRule rule = fault(FaultRule::reset, QStringLiteral("cgminer"), QStringLiteral("stats"));
    // The stats reply is reset after 200 bytes.
    rule.truncateAt = 200;
    device->addFault(rule);
    const QString ip = device->addressText();
    // patient() timeouts are long enough that the reset, not a timeout, is what ends the read.
    auto miner = std::make_shared<Cgminer>(ip, NetworkRange(ip, QString(), false, patient()), SettingsService::instance());
    test_support::runTask(miner->updateStatisticsInfo(false), 60s);
    // One failed refresh: failedUpdates is exactly 1 and no stats were kept.
    EXPECT_EQ(miner->failedUpdates, 1);
    EXPECT_FALSE(miner->stats());
}

TEST_F(HostileDevicesTest, ACgminerDeviceThatNeverStopsSendingFailsAtTheReplyCap) {
    const auto device = sim.addDevice(QStringLiteral("cgminer"));
    // flood keeps sending the summary reply; the call must stop at the reply cap well inside its
    // 60s bound.
    device->addFault(fault(FaultRule::flood, QStringLiteral("cgminer"), QStringLiteral("summary")));
    const auto failure = summaryFailure(*device);
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->startsWith(QStringLiteral("Reply larger than 1048576 bytes"))) << failure->toStdString();
}

TEST_F(HostileDevicesTest, AWhatsMinerLoginAnsweredUpToATlsCloseKeepsItsCookie) {
    device_simulator::DeviceDescription description;
    description.family = QStringLiteral("whatsminer");
    description.faults = {
        fault(FaultRule::closeDelimited, QStringLiteral("https"), QStringLiteral("/cgi-bin/luci/"), "POST")};
    const auto device = sim.addDevice(description);
    const QString ip = device->addressText();
    auto miner = std::make_shared<WhatsMiner>(ip, NetworkRange(ip, QString(), false, patient()),
                                              SettingsService::instance());
    // updateStatisticsInfo(true) logs in and then reads the status page, so a lost cookie would
    // show up as a failed update.
    test_support::runTask(miner->updateStatisticsInfo(true), 60s);
    ASSERT_TRUE(miner->cookie().has_value());
    EXPECT_TRUE(miner->cookie()->startsWith(QStringLiteral("sysauth=")));
    EXPECT_TRUE(miner->unlocked());
    EXPECT_EQ(miner->failedUpdates, 0);  // the status page was read with the cookie
    // Releases the driver before the test ends.
    miner->dispose();
}

TEST_F(HostileDevicesTest, AnUnlockPasswordIsNotSentOnToTheHostARedirectNames) {
    // Both redirect codes that keep the method and body are tried, each with a fresh pair of
    // devices.
    for (const int status : {307, 308}) {
        SCOPED_TRACE(status);
        const auto elsewhere = sim.addDevice(QStringLiteral("quorrel"));
        const auto device = sim.addDevice(QStringLiteral("quorrel"));
        // device answers POST /api/v1/unlock with a redirect to the same path on elsewhere.
        FaultRule rule = fault(FaultRule::redirect, QStringLiteral("http"), QStringLiteral("/api/v1/unlock"), "POST");
        rule.status = status;
        rule.location = ("http://" + elsewhere->addressText() + "/api/v1/unlock").toUtf8();
        device->addFault(rule);
        QuorrelRepository repository(device->addressText(), {patient()});
        QString message;
        // A refused call surfaces as an AppException; message stays empty if none is thrown.
        try {
            test_support::runTask(repository.unlock(QStringLiteral("secret-password")), 60s);
        } catch (const AppException& e) {
            message = e.message();
        }
        // The redirect comes back as an error with its status and reason phrase, e.g. "[307]:
        // Temporary Redirect", instead of being followed.
        EXPECT_EQ(message, QStringLiteral("[%1]: %2").arg(status).arg(status == 307 ? "Temporary Redirect"
                                                                                     : "Permanent Redirect"));
        // An empty log on elsewhere shows that the password never reached the redirect target.
        EXPECT_TRUE(elsewhere->log().empty());
    }
}
