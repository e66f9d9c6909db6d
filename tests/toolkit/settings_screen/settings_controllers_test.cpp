/*
 * Checks the settings field validators and the per-tab controllers without opening any window. The
 * first test feeds a table of texts to each validator built by SettingsFieldRules and compares the
 * message it returns, where std::nullopt means the text is accepted. The other tests type into a
 * controller's inputs by adding text to their textController streams. They then read back the
 * settings object the controller builds, showing that a refused text leaves the loaded value in
 * place and that setSettings reloads every field.
 */
#include <gtest/gtest.h>

#include <vector>

#include "toolkit/screens/settings/settings_field_rules.h"
#include "toolkit/screens/settings/tabs/advanced_tab_controller.h"
#include "toolkit/screens/settings/tabs/logging_settings_controller.h"
#include "toolkit/screens/settings/tabs/miners_settings_tab_controller.h"
#include "toolkit/screens/settings/tabs/notifications_settings_tab_controller.h"

namespace {

// One validator call: field only labels the trace output, and message is the expected result of
// validator(text), with nullopt meaning accepted.
struct Case {
    const char* field;
    AppInputController::Validator validator;
    QString text;
    std::optional<QString> message;
};

}  // namespace

TEST(SettingsFieldRulesTest, EachFieldGivesTheFirstMessageThatApplies) {
    const auto count = SettingsFieldRules::rediscoveryIterations();
    const auto seconds = SettingsFieldRules::seconds();
    const auto memory = SettingsFieldRules::memoryLogsLimit();
    const auto threads = SettingsFieldRules::threadCount();
    // The argument is the global send-file timeout that the task timeout may not fall below; with
    // 0.0 only the above-zero rule is left, as the taskWithoutSendFile rows show.
    const auto task = SettingsFieldRules::taskTimeout(500.0);
    const auto taskWithoutSendFile = SettingsFieldRules::taskTimeout(0.0);
    const auto taskWithRange =
        SettingsFieldRules::taskTimeout(500.0, RangeSendFileTimeout{QStringLiteral("10.0.0.1-20"), 600.0});
    const auto parallel = SettingsFieldRules::parallelTaskCount();
    // A 1 followed by 300 zeros is far beyond any integer type, and as a float it is above
    // 1000000, so the float fields report the upper bound rather than a parse error.
    const QString huge = QStringLiteral("1") + QString(300, QLatin1Char('0'));
    // For the task timeout, the global send-file check runs before the above-zero check: with a
    // 500.0 send file, both 400 and 0 name the send file. It also runs before the range check:
    // with a range at 600.0, 400 names the global 500.0 while 550 names the range. Bounds are
    // inclusive, so 1000000, 10, 1000 and 600 pass. The wording differs per field, e.g. "Can not"
    // and "Invalid integer" for the memory limit.
    const std::vector<Case> cases{
        {"sync", count, "0", std::nullopt},
        {"sync", count, "12", std::nullopt},
        {"sync", count, "", "Invalid integer value"},
        {"sync", count, "99999999999999999999", "Invalid integer value"},
        {"duration", seconds, "0", std::nullopt},
        {"duration", seconds, "2.5", std::nullopt},
        {"duration", seconds, "1.2.3", "Invalid float value"},
        {"duration", seconds, huge, "Could not be greater than 1000000"},
        {"duration", seconds, "1000000", std::nullopt},
        {"memory", memory, "0", "Can not be less than 1"},
        {"memory", memory, "1", std::nullopt},
        {"memory", memory, "1.5", "Invalid integer"},
        {"threads", threads, "11", "Could not be greater than 10"},
        {"threads", threads, "0", "Could not be less than 1"},
        {"threads", threads, "1.5", "Invalid integer value"},
        {"threads", threads, "10", std::nullopt},
        {"task", task, "400", "Could not be less than send file timeout (500.0)"},
        {"task", task, "500", std::nullopt},
        {"task", task, "x", "Invalid float value"},
        {"task", task, "0", "Could not be less than send file timeout (500.0)"},
        {"task", taskWithoutSendFile, "0", "Must be greater than 0"},
        {"task", taskWithoutSendFile, "0.5", std::nullopt},
        {"task", task, huge, "Could not be greater than 1000000"},
        {"task", taskWithRange, "550", "Could not be less than send file timeout of range 10.0.0.1-20 (600.0)"},
        {"task", taskWithRange, "400", "Could not be less than send file timeout (500.0)"},
        {"task", taskWithRange, "600", std::nullopt},
        {"parallel", parallel, "0", std::nullopt},
        {"parallel", parallel, "1000", std::nullopt},
        {"parallel", parallel, "1001", "Could not be greater than 1000"},
        {"parallel", parallel, "2.", "Invalid integer value"},
    };
    for (const auto& c : cases) {
        // The text is cut to 20 characters so the 301-character value does not flood the trace.
        SCOPED_TRACE(std::string(c.field) + " " + c.text.left(20).toStdString());
        EXPECT_EQ(c.validator(c.text), c.message);
    }
}

TEST(SettingsTabControllersTest, RefusedFieldsKeepTheLoadedValues) {
    AppSettings loaded = AppSettings::defaults();
    loaded.isolates.isolatesNumber = 4;
    loaded.logging.memoryLogsLimit = 100;
    // The loaded value is 4 threads; 11 is refused, so isolatesNumber stays 4, while 700 and 0
    // meet their rules and are taken.
    AdvancedTabController advanced(loaded, 500.0);
    advanced.threadCountInput->textController.add(QStringLiteral("11"));
    advanced.taskTimeoutInput->textController.add(QStringLiteral("700"));
    advanced.parallelTaskCountInput->textController.add(QStringLiteral("0"));
    const IsolateSettings isolates = advanced.getUpdatedValue();
    EXPECT_EQ(isolates.isolatesNumber, 4);
    EXPECT_EQ(isolates.isolateTaskTimeout, 700.0);
    EXPECT_EQ(isolates.parallelTaskCount, 0);
    // A refused text puts its message on the input's errorStream.
    EXPECT_EQ(advanced.threadCountInput->errorStream.value(), QStringLiteral("Could not be greater than 10"));

    // Below a range's own send-file timeout only: shown refused, yet taken,
    // for Save to refuse it with the range named.
    AdvancedTabController withRange(loaded, 500.0, RangeSendFileTimeout{QStringLiteral("10.0.0.1-20"), 600.0});
    // 550 clears the global 500.0 but not the range's 600.0, so it is taken with an error showing;
    // 400 and x are refused and the value stays at 550; every round leaves an error on the stream.
    for (const auto& [text, taken] : {std::pair{"550", 550.0}, std::pair{"400", 550.0}, std::pair{"x", 550.0}}) {
        SCOPED_TRACE(text);
        withRange.taskTimeoutInput->textController.add(QLatin1String(text));
        EXPECT_EQ(withRange.getUpdatedValue().isolateTaskTimeout, taken);
        EXPECT_TRUE(withRange.taskTimeoutInput->errorStream.value().has_value());
    }

    LoggingSettingsController logging(loaded);
    // 0 is below the limit of 1, so the loaded 100 is kept.
    logging.memoryLogsLimitInput->textController.add(QStringLiteral("0"));
    // The levels and folder come from plain streams with no text rule, so trace and /tmp/logs are
    // taken as given, and the untouched memory level keeps the default off.
    logging.fileLoggingLevelStream.add(LogLevel::trace);
    logging.logFilesPathStream.add(QStringLiteral("/tmp/logs"));
    const LoggingSettings log = logging.getUpdatedValue();
    EXPECT_EQ(log.memoryLogsLimit, 100);
    EXPECT_EQ(log.fileLoggingLevel, LogLevel::trace);
    EXPECT_EQ(log.logFilesPath, QStringLiteral("/tmp/logs"));
    EXPECT_EQ(log.memoryLoggingLevel, LogLevel::off);

    MinersSettingsTabController miners(loaded);
    // Rediscovery 0 passes its count rule, while 1.2.3 fails to parse, so statisticsRefreshTime
    // keeps the loaded default of 30.0.
    miners.minersServiceController->rediscoveryIterationsInput->textController.add(QStringLiteral("0"));
    miners.minersServiceController->statisticsRefreshTimeInput->textController.add(QStringLiteral("1.2.3"));
    const MinersServiceSettings service = miners.minersService();
    EXPECT_EQ(service.rediscoveryIterations, 0);
    EXPECT_EQ(service.statisticsRefreshTime, 30.0);
    EXPECT_EQ(miners.minersServiceController->statisticsRefreshTimeInput->errorStream.value(),
              QStringLiteral("Invalid float value"));
}

TEST(SettingsTabControllersTest, NotificationFieldsFollowTheStoredMapAndLoadDefaultsRebuildsThem) {
    AppSettings loaded = AppSettings::defaults();
    // The stored map holds only two types, so only two inputs are built, in the map's order.
    loaded.notifications.autoHideTimeouts = {{NotificationTypeEnum::error, 0.0}, {NotificationTypeEnum::success, 2.0}};
    NotificationsSettingsTabController c(loaded);
    std::vector<NotificationTypeEnum> order;
    for (const auto& [type, input] : c.inputs.value()) order.push_back(type);
    EXPECT_EQ(order, (std::vector<NotificationTypeEnum>{NotificationTypeEnum::error, NotificationTypeEnum::success}));
    // Values are shown with one decimal place, so 2.0 reads "2.0".
    EXPECT_EQ(c.inputs.value().at(NotificationTypeEnum::success)->text(), "2.0");
    c.inputs.value().at(NotificationTypeEnum::error)->textController.add(QStringLiteral("7.5"));
    // "." does not parse, so success keeps 2.0 while error takes 7.5, and no entry is added or
    // dropped.
    c.inputs.value().at(NotificationTypeEnum::success)->textController.add(QStringLiteral("."));
    const NotificationSettings updated = c.getUpdatedValue();
    EXPECT_EQ(updated.autoHideTimeouts.at(NotificationTypeEnum::error), 7.5);
    EXPECT_EQ(updated.autoHideTimeouts.at(NotificationTypeEnum::success), 2.0);
    EXPECT_EQ(updated.autoHideTimeouts.size(), 2u);

    // setSettings rebuilds the inputs map from the defaults, which have four types; with no edits,
    // the value built equals the default NotificationSettings.
    c.setSettings(AppSettings::defaults());
    EXPECT_EQ(c.inputs.value().size(), 4u);
    EXPECT_EQ(c.getUpdatedValue(), NotificationSettings::defaults());
}

TEST(SettingsTabControllersTest, LoadingTheDefaultsShowsTheBuiltInValuesEveryTime) {
    AppSettings loaded = AppSettings::defaults();
    loaded.isolates.isolatesNumber = 7;
    loaded.minersService.rediscoveryIterations = 9;
    loaded.timeouts.send = 1.0;
    AdvancedTabController advanced(loaded, 500.0);
    MinersSettingsTabController miners(loaded);
    // Two rounds show that edits made after the first load do not change what the second load
    // shows.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        advanced.setSettings(AppSettings::defaults());
        miners.setSettings(AppSettings::defaults());
        // The built-in values: 2 threads, a task timeout of 550.0, 5 rediscovery iterations and
        // four unlock entries.
        EXPECT_EQ(advanced.threadCountInput->text(), "2");
        EXPECT_EQ(advanced.taskTimeoutInput->text(), "550.0");
        EXPECT_EQ(miners.minersServiceController->rediscoveryIterationsInput->text(), "5");
        EXPECT_EQ(miners.timeouts(), NetworkTimeoutSettings::defaults());
        EXPECT_EQ(miners.unlock().minersUnlock.size(), 4u);
        // Edits after loading never reach the built-in defaults.
        advanced.threadCountInput->textController.add(QStringLiteral("3"));
        // The timeouts editor finds its inputs by their shown label; 77 typed under "Send data"
        // becomes timeouts().send.
        miners.timeoutsController->input(QStringLiteral("Send data"))->textController.add(QStringLiteral("77"));
        EXPECT_EQ(advanced.getUpdatedValue().isolatesNumber, 3);
        EXPECT_EQ(miners.timeouts().send, 77.0);
    }
    // Read fresh after both rounds, the built-in values still hold 2 threads and a send timeout of
    // 120.0.
    EXPECT_EQ(AppSettings::defaults().isolates.isolatesNumber, 2);
    EXPECT_EQ(AppSettings::defaults().timeouts.send, 120.0);
}
