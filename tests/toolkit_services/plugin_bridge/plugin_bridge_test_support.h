#pragma once

// A fixture for tests that run the plug-in tasks against the stand-in library
// on real threads: a fresh calls file and scenario file per test, a
// notification presenter, logging into the ring buffer and the worker pool.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_support.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/plugin_support/plugin_library.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/logging_service/logging_service.h"
#include "toolkit_services/services/notification_service/notification_service.h"
#include "toolkit_services/services/notification_service/notificator.h"
#include "toolkit_services/services/settings_service/settings_service.h"

namespace plugin_test {

using namespace std::chrono_literals;
using nlohmann::json;

class RecordingNotificator : public Notificator {
public:
    void add(const std::shared_ptr<AppNotification>& notification) override { added.push_back(notification); }
    void remove(const std::shared_ptr<AppNotification>&) override {}

    std::vector<std::shared_ptr<AppNotification>> added;
};

// The calling thread as the stand-in names threads in its records.
inline std::string mainThreadName() {
    std::ostringstream text;
    text << std::this_thread::get_id();
    return text.str();
}

// Settings whose memory log keeps events from the given level on.
inline AppSettings settingsWithMemoryLevel(LogLevel level, AppSettings base = AppSettings::defaults()) {
    return base.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         base.logging.copyWith(std::nullopt, LogLevel::off, std::nullopt, level));
}

class PluginBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        setenv("PLUGIN_STANDIN_CALLS", qPrintable(path("calls.jsonl")), 1);
        setenv("PLUGIN_STANDIN_SCENARIO", qPrintable(path("scenario.json")), 1);
        useLibrary(PLUGIN_STANDIN_FULL);
        NotificationService::resetForTesting();
        notificator = std::make_shared<RecordingNotificator>();
        NotificationService::initialize(notificator);
        useSettings(AppSettings::defaults());
    }

    void TearDown() override {
        // Every call the stand-in started has ended and every late callback has gone out.
        EXPECT_TRUE(test_support::spinUntil(
            [this] {
                const auto all = records();
                int open = 0;
                for (const auto& r : all) {
                    if (r["phase"] == "start") ++open;
                    if (r["phase"] == "end") --open;
                }
                return open == 0 && lateCount(all) >= expectedLate;
            },
            30s));
        test_support::spinFor(20ms);
        IsolateService::dispose();
        LoggingService::resetForTesting();
        NotificationService::resetForTesting();
        SettingsService::initialize(AppSettings::defaults());
        unsetenv(PluginLibrary::pathVariable);
        unsetenv("PLUGIN_STANDIN_CALLS");
        unsetenv("PLUGIN_STANDIN_SCENARIO");
    }

    // Publishes the settings and restarts logging and the worker pool with them.
    void useSettings(const AppSettings& settings) {
        IsolateService::dispose();
        LoggingService::resetForTesting();
        SettingsService::initialize(settings);
        LoggingService::initialize(SettingsService::instance(), false);
        IsolateService::initialize();
    }

    void useLibrary(const QString& file) { setenv(PluginLibrary::pathVariable, qPrintable(file), 1); }

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    void writeScenario(const json& scenario) const {
        std::ofstream out(path("scenario.json").toStdString());
        out << scenario.dump(2);
    }

    // Creates the file that a scenario's "waitForFile" waits for.
    void release(const QString& name) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Every record the stand-in wrote, in order.
    std::vector<json> records() const {
        std::vector<json> all;
        std::ifstream in(path("calls.jsonl").toStdString());
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty()) all.push_back(json::parse(line));
        }
        return all;
    }

    // The calls that have ended, in the order they ended.
    std::vector<json> endedCalls(const std::string& function = {}) const {
        std::vector<json> ended;
        for (auto& r : records()) {
            if (r["phase"] == "end" && (function.empty() || r["function"] == function)) ended.push_back(r);
        }
        return ended;
    }

    std::vector<json> startedCalls() const {
        std::vector<json> started;
        for (auto& r : records()) {
            if (r["phase"] == "start") started.push_back(r);
        }
        return started;
    }

    static int lateCount(const std::vector<json>& all) {
        int count = 0;
        for (const auto& r : all) count += r["phase"] == "late" ? 1 : 0;
        return count;
    }

    // The parameter a call was given, parsed.
    static json paramOf(const json& record) { return json::parse(record["param"].get<std::string>()); }

    // Memory-log lines (tags and message) at the level that contain the text.
    static std::vector<QString> memoryLines(LogLevel level, const QString& contains) {
        std::vector<QString> lines;
        if (auto* logging = LoggingService::instance()) {
            for (const auto& record : logging->memoryEvents()) {
                const QString text = record.message.toString();
                if (record.level == level && text.contains(contains)) lines.push_back(text);
            }
        }
        return lines;
    }

    QTemporaryDir dir;
    std::shared_ptr<RecordingNotificator> notificator;
    int expectedLate = 0;
};

}  // namespace plugin_test
