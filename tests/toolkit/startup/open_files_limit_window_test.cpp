/*
 * Starts the toolkit window as a child process under a tight open-files limit, with 40 simulated
 * devices listed in its store. It checks that the window discovers, refreshes and rediscovers
 * every device and stays up without running out of descriptors. The fixture first writes the
 * settings and one range per device into the store through StateHolders. prepare then sets the
 * child's environment and its RLIMIT_NOFILE, and the test follows progress per address through the
 * log files the child writes. The suite runs each pair of three limits and three worker counts.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/test_support.h"
#include "toolkit/bloc/network_ranges_cubit.h"
#include "toolkit/bloc/settings_cubit.h"
#include "toolkit/bloc/state_holders.h"
#include "toolkit/store/key_value_store.h"
#include "toolkit_services/models/network_range/network_range.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "tools/device_simulator/device_simulator.h"

using namespace std::chrono_literals;

namespace {

using device_simulator::DeviceSimulator;

// The window as a child process whose open-files limit, soft and hard, is
// set before it starts: it starts, finds every device of four families (a
// WhatsMiner's read loads the TLS plug-in), refreshes and rediscovers them,
// and is still up, with no fatal error of GLib or the sanitizers.
class WindowOpenFilesLimitTable : public ::testing::TestWithParam<std::tuple<int, int>> {
protected:
    // Same store path the program derives from XDG_DATA_HOME, so the prepared store is the one the
    // child opens.
    QString storeDir() const { return _home.path() + QStringLiteral("/data/Quorrel/toolkit"); }
    // Log folder handed to the child through its stored logging settings, not through the
    // environment.
    QString logDir() const { return _home.path() + QStringLiteral("/logs"); }

    // Stores the settings and one range per device, then lets the store go.
    void prepareStore(const AppSettings& settings, const std::vector<QString>& addresses) const {
        QDir().mkpath(storeDir());
        auto store = KeyValueStore::open(storeDir());
        ASSERT_TRUE(store);
        {
            StateHolders holders(store);
            holders.settings()->saveSettings(settings);
            for (const QString& address : addresses) holders.networkRanges()->addNetwork(NetworkRange(address, {}, true));
            ASSERT_TRUE(test_support::spinUntil(
                [&] { return holders.networkRanges()->state().ranges.size() == addresses.size(); }, 60s));
        }
    }

    void prepare(QProcess& process, int limit) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), _home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), _home.path() + QStringLiteral("/cache"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QString runtime = _home.path() + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        ::chmod(runtime.toLocal8Bit().constData(), 0700);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(_home.path());
        process.setStandardInputFile(QProcess::nullDevice());
        // Sets both the soft and the hard limit in the child before exec, so the program cannot
        // raise its soft limit above this value.
        process.setChildProcessModifier([limit] {
            const rlimit value{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            ::setrlimit(RLIMIT_NOFILE, &value);
        });
        process.setProgram(QStringLiteral(TOOLKIT_EXECUTABLE));
    }

    // Everything the window logged so far.
    QString logText() const {
        QString text;
        // Reads every *.log file in the folder; files that cannot be opened are skipped.
        for (const QFileInfo& file : QDir(logDir()).entryInfoList({QStringLiteral("*.log")}, QDir::Files)) {
            QFile f(file.filePath());
            if (f.open(QIODevice::ReadOnly)) text += QString::fromUtf8(f.readAll());
        }
        return text;
    }

    QTemporaryDir _home;
};

// Whether every address has a log line holding `message`.
bool everyOneLogged(const QString& log, const std::vector<QString>& addresses, const QString& message) {
    // For each address, scans all lines for one holding both the message and the address in
    // brackets; an empty address list passes.
    const QStringList lines = log.split(u'\n');
    for (const QString& address : addresses) {
        bool found = false;
        for (const QString& line : lines) {
            if (line.contains(message) && line.contains(u'[' + address + u']')) {
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

TEST_P(WindowOpenFilesLimitTable, TheWindowFindsEveryDeviceAndStaysUp) {
    // limit is the child's open-files limit and workers is the isolate count written into the
    // settings.
    const auto [limit, workers] = GetParam();
    DeviceSimulator sim;
    std::vector<QString> addresses;
    for (const char* family : {"quorrel", "antminer", "whatsminer", "avalon"}) {
        // 16 devices of the first family and 8 of each of the other three, 40 addresses in all.
        const int count = QByteArrayView(family) == "quorrel" ? 16 : 8;
        for (int i = 0; i < count; ++i) addresses.push_back(sim.addDevice(QString::fromLatin1(family))->ip());
    }
    const AppSettings defaults = AppSettings::defaults();
    // Defaults with the worker count, miners-service values and trace-level logging into logDir
    // changed; logText reads that folder back.
    prepareStore(defaults.copyWith(std::nullopt, UnlockSettings::defaults().copyWith(false),
                                   defaults.isolates.copyWith(workers), std::nullopt,
                                   defaults.minersService.copyWith(1.0, 2),
                                   defaults.logging.copyWith(std::nullopt, LogLevel::trace, logDir())),
                 addresses);

    QProcess process;
    prepare(process, limit);
    process.start();
    ASSERT_TRUE(process.waitForStarted(30000));
    // Found, then found again by a rediscovery of the refresh timer.
    const bool rediscovered = QTest::qWaitFor(
        [&] {
            return process.state() == QProcess::NotRunning ||
                   everyOneLogged(logText(), addresses, QStringLiteral("already present in the list"));
        },
        180000);
    // Taken before terminate, so it tells whether the window was still up on its own.
    const bool running = process.state() == QProcess::Running;
    process.terminate();
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(30000);
    }
    const std::string err = process.readAllStandardError().toStdString();
    const QString log = logText();
    EXPECT_TRUE(running) << "the window ended: " << err;
    EXPECT_TRUE(rediscovered) << log.right(4000).toStdString();
    // Each device must also have completed a stats update, not only have been found twice.
    EXPECT_TRUE(everyOneLogged(log, addresses, QStringLiteral("miner stats update completed")));
    // Any of these strings on stderr fails the run even if the window stayed up.
    for (const char* fatal : {"GLib-ERROR", "Sanitizer", "runtime error:", "Too many open files"}) {
        EXPECT_EQ(err.find(fatal), std::string::npos) << err;
    }
}

// Nine cases, named from the two values, such as limit64workers2.
INSTANTIATE_TEST_SUITE_P(HardLimitsAndWorkers, WindowOpenFilesLimitTable,
                         ::testing::Combine(::testing::Values(64, 96, 128), ::testing::Values(2, 8, 10)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return "limit" + std::to_string(std::get<0>(info.param)) + "workers" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
