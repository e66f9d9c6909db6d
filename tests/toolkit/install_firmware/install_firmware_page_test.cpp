/*
 * Drives the install-firmware page through its widgets and checks what reaches a scripted plugin
 * library, which appends a JSON line for each call's start and end to a file and follows a
 * scenario JSON the test writes. The fixture points that library at files in a fresh temporary
 * directory through environment variables, clears remembered inputs, and on teardown waits until
 * every logged start has a matching end. A test opens the page with chosen miners, fills the form
 * with fill(), presses install, and then reads the call records, the task history, a dialog, an
 * inline error or the logs page. The cases cover remembered inputs, rejected inputs, port range,
 * the parameters sent, the thread limit and log ordering.
 */
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fake_miner.h"
#include "tests/support/page_fixture.h"
#include "tests/support/scripted_file_dialogs.h"
#include "toolkit/screens/task_history/task_history_entry.h"
#include "toolkit/screens/task_history/task_history_screen.h"
#include "toolkit/view/install_firmware/install_firmware_logs_screen.h"
#include "toolkit/view/install_firmware/install_firmware_screen.h"
#include "toolkit/view/install_firmware/not_enough_data_dialog.h"
#include "toolkit/view/install_firmware/remembered_install_values.h"
#include "toolkit_services/models/tasks/implementations/install_firmware_task/install_firmware_task.h"
#include "toolkit_services/plugin_support/plugin_library.h"

using nlohmann::json;
using test_support::runTask;
using test_support::spinUntil;
using namespace widget_test_support;
using namespace std::chrono_literals;

namespace {

// Owns the temporary directory and the scripted dialogs each test uses; the call and scenario
// files live in that directory, so no state passes between tests through them.
class InstallPageTest : public page_test::PageFixture {
protected:
    void SetUp() override {
        // An assert failing here returns from SetUp early, so the environment and the base fixture
        // are never set up for that test.
        ASSERT_TRUE(dir.isValid());
        // Overwrite is 1, so values left by an earlier test are replaced by paths inside this
        // test's own directory.
        setenv("PLUGIN_STANDIN_CALLS", qPrintable(path("calls.jsonl")), 1);
        setenv("PLUGIN_STANDIN_SCENARIO", qPrintable(path("scenario.json")), 1);
        setenv(PluginLibrary::pathVariable, PLUGIN_STANDIN_FULL, 1);
        // Without this reset, inputs remembered by an earlier test would fill the fields, and the
        // first test's default checks would fail.
        RememberedInstallValues::resetForTesting();
        PageFixture::SetUp();
    }

    void TearDown() override {
        // Every call the stand-in started has ended.
        EXPECT_TRUE(spinUntil(
            [this] {
                int open = 0;
                // Each start adds one and each end subtracts one: two starts and one end give 1,
                // so the wait goes on; any other phase counts zero.
                for (const auto& r : records()) open += r["phase"] == "start" ? 1 : (r["phase"] == "end" ? -1 : 0);
                return open == 0;
            },
            60s));
        PageFixture::TearDown();
        // The variables are cleared only after the base teardown, so nothing still running during
        // teardown loses them.
        unsetenv(PluginLibrary::pathVariable);
        unsetenv("PLUGIN_STANDIN_CALLS");
        unsetenv("PLUGIN_STANDIN_SCENARIO");
    }

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    // Truncates and rewrites the scenario file, so a later call replaces the whole scenario rather
    // than adding to it.
    void writeScenario(const json& scenario) const {
        std::ofstream out(path("scenario.json").toStdString());
        out << scenario.dump(2);
    }

    // Re-reads the whole calls file on every call. A missing file gives an empty vector, because
    // the stream fails and getline returns false at once. Blank lines are skipped, and json::parse
    // throws on a line that is not complete JSON.
    std::vector<json> records() const {
        std::vector<json> all;
        std::ifstream in(path("calls.jsonl").toStdString());
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty()) all.push_back(json::parse(line));
        }
        return all;
    }

    // Filters records() by the phase field, for example "start" or "end". The order of lines in
    // the file is kept.
    std::vector<json> callsIn(const char* phase) const {
        std::vector<json> out;
        for (auto& r : records()) {
            if (r["phase"] == phase) out.push_back(r);
        }
        return out;
    }

    // Pushes the page onto the navigator, so it becomes the top page, and returns it for
    // inspection; the scripted dialogs are shared with every page the test opens.
    InstallFirmwareScreen* openPage(std::vector<std::shared_ptr<Miner>> miners) {
        auto* page = new InstallFirmwareScreen(std::move(miners), dialogs);
        navigator->push(page);
        return page;
    }

    // Looks the field up by object name; findChild returns null when no child has that name.
    static QLineEdit* edit(QWidget* page, const char* name) { return page->findChild<QLineEdit*>(QLatin1String(name)); }

    // Clears the field and then sends one key click per character, so the field's input rules
    // apply to each keystroke: "2a2-" leaves "22".
    static void type(QWidget* page, const char* name, const QString& text) {
        auto* field = edit(page, name);
        field->clear();
        QTest::keyClicks(field, text);
    }

    // Folder, name, version, threads, port and model of a complete input.
    void fill(QWidget* page, const QString& threads = QStringLiteral("3")) {
        // The answer is queued before the click, so the directory picker the click opens returns
        // it.
        dialogs->answers.push_back(QStringLiteral("/tmp/fw"));
        click(page->findChild<QPushButton*>(QStringLiteral("installSelectFolder")));
        // endsWith, because the label puts a "Firmwares directory: " prefix before the path.
        ASSERT_TRUE(spinUntil([&] { return folderText(page).endsWith(QStringLiteral("/tmp/fw")); }));
        // The spaces around the name are kept in the field; the parameters test expects "qfw", so
        // they are trimmed only when the task is sent.
        type(page, "installFirmwareName", QStringLiteral(" qfw "));
        type(page, "installFirmwareVersion", QStringLiteral("1.2"));
        type(page, "installThreads", threads);
        type(page, "installSshPort", QStringLiteral("2222"));
        // Index 22 is "Antminer L7" in the combo list and reaches the plugin as forceModel "l7".
        page->findChild<QComboBox*>(QStringLiteral("installMinerModel"))->setCurrentIndex(22);
    }

    static QString folderText(QWidget* page) {
        return page->findChild<QLabel*>(QStringLiteral("installFolderPath"))->text();
    }

    static void install(QWidget* page) {
        click(page->findChild<QPushButton*>(QStringLiteral("installFirmwareButton")));
    }

    // Adds simulated devices and discovers them. Tests assert the size of the result, because
    // discovery might return fewer miners than were added.
    std::vector<std::shared_ptr<Miner>> antminers(int count) {
        std::vector<std::shared_ptr<device_simulator::SimulatedDevice>> devices;
        for (int i = 0; i < count; ++i) devices.push_back(sim.addDevice(QStringLiteral("antminer")));
        return discover(devices);
    }

    // QTemporaryDir removes the directory and its files when the fixture is destroyed.
    QTemporaryDir dir;
    // The answers queue feeds the pickers in order, and calls records each picker opened with its
    // kind and title.
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
};

TEST_F(InstallPageTest, TheFirstOpeningShowsDefaultsAndLaterOnesTheLastInputs) {
    const auto miner = FakeMiner::create(QStringLiteral("127.0.0.21"), MinerTypeEnum::stockAntminer);
    auto* page = openPage({miner});
    EXPECT_EQ(page->title(), QStringLiteral("Install firmware"));
    EXPECT_EQ(folderText(page), QStringLiteral("Firmwares directory: not selected"));
    EXPECT_EQ(edit(page, "installFirmwareName")->text(), QString());
    EXPECT_EQ(edit(page, "installFirmwareVersion")->text(), QString());
    EXPECT_EQ(edit(page, "installThreads")->text(), QStringLiteral("3"));
    EXPECT_EQ(edit(page, "installSshPort")->text(), QStringLiteral("22"));
    auto* model = page->findChild<QComboBox*>(QStringLiteral("installMinerModel"));
    // 23 entries: "Detect automatically" at index 0, followed by 22 models.
    ASSERT_EQ(model->count(), 23);
    EXPECT_EQ(model->currentText(), QStringLiteral("Detect automatically"));
    EXPECT_EQ(model->itemText(1), QStringLiteral("Antminer S19(88)"));
    EXPECT_EQ(model->itemText(22), QStringLiteral("Antminer L7"));
    auto* targets = page->findChild<QListView*>(QStringLiteral("installTargets"));
    ASSERT_EQ(targets->model()->rowCount(), 1);
    EXPECT_EQ(targets->model()->index(0, 0).data().toString(), QStringLiteral("127.0.0.21"));

    // Digits only in the two number fields.
    type(page, "installSshPort", QStringLiteral("2a2-"));
    // Only the digits of "2a2-" get through, one keystroke at a time, so the field reads "22".
    EXPECT_EQ(edit(page, "installSshPort")->text(), QStringLiteral("22"));

    dialogs->answers.push_back(QStringLiteral("/srv/firmware"));
    click(page->findChild<QPushButton*>(QStringLiteral("installSelectFolder")));
    ASSERT_TRUE(spinUntil([&] { return folderText(page) == QStringLiteral("Firmwares directory: /srv/firmware"); }));
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, QStringLiteral("pickDirectory"));
    EXPECT_EQ(dialogs->calls[0].title, QStringLiteral("Pick directory containing Quorrel firmware files"));
    // A cancelled picker keeps the folder.
    click(page->findChild<QPushButton*>(QStringLiteral("installSelectFolder")));
    ASSERT_TRUE(spinUntil([&] { return dialogs->calls.size() == 2u; }));
    // The short spin lets any late label update land before the label is checked.
    test_support::spinFor(20ms);
    EXPECT_EQ(folderText(page), QStringLiteral("Firmwares directory: /srv/firmware"));

    // The spaces are kept on reopening, so the raw field text is remembered, not the trimmed
    // value.
    type(page, "installFirmwareName", QStringLiteral("  q fw "));
    type(page, "installFirmwareVersion", QStringLiteral("1.2"));
    type(page, "installThreads", QStringLiteral("12"));
    type(page, "installSshPort", QStringLiteral("2022"));
    model->setCurrentIndex(3);
    click(page->findChild<QWidget*>(QStringLiteral("pageBack")));
    // Leaving through the back button stores the inputs that the next opening shows.
    ASSERT_EQ(navigator->top(), home);

    // No reset between the two openings, so this page shows the inputs left on the first one.
    auto* again = openPage({miner});
    EXPECT_EQ(folderText(again), QStringLiteral("Firmwares directory: /srv/firmware"));
    EXPECT_EQ(edit(again, "installFirmwareName")->text(), QStringLiteral("  q fw "));
    EXPECT_EQ(edit(again, "installFirmwareVersion")->text(), QStringLiteral("1.2"));
    EXPECT_EQ(edit(again, "installThreads")->text(), QStringLiteral("12"));
    EXPECT_EQ(edit(again, "installSshPort")->text(), QStringLiteral("2022"));
    EXPECT_EQ(again->findChild<QComboBox*>(QStringLiteral("installMinerModel"))->currentText(),
              QStringLiteral("Antminer S19"));
}

TEST_F(InstallPageTest, MissingOrUnreadableInputsShowNotEnoughData) {
    struct Case {
        const char* name;
        const char* field;  // emptied or set, after a complete input
        QString value;
        bool noFolder;
    };
    const std::vector<Case> cases = {
        {"no folder", nullptr, {}, true},
        {"blank name", "installFirmwareName", QStringLiteral("   "), false},
        {"empty version", "installFirmwareVersion", QString(), false},
        {"empty threads", "installThreads", QString(), false},
        {"threads beyond 64 bits", "installThreads", QStringLiteral("99999999999999999999"), false},
        {"empty port", "installSshPort", QString(), false},
        {"port beyond 64 bits", "installSshPort", QStringLiteral("99999999999999999999"), false},
    };
    const auto miner = FakeMiner::create(QStringLiteral("127.0.0.21"), MinerTypeEnum::stockAntminer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from defaults, so the previous case's inputs cannot hide the missing
        // one.
        RememberedInstallValues::resetForTesting();
        auto* page = openPage({miner});
        // The no-folder case types only a name and a version. Threads and port keep their defaults
        // 3 and 22, so the folder is the only thing missing.
        if (!c.noFolder) fill(page);
        if (c.noFolder) {
            type(page, "installFirmwareName", QStringLiteral("qfw"));
            type(page, "installFirmwareVersion", QStringLiteral("1.2"));
        }
        // Twenty nines is about 1e20, above the 64-bit limit of about 1.8e19. The number cannot be
        // read and gets the same dialog as an empty field.
        if (c.field) type(page, c.field, c.value);
        install(page);
        // The dialog opens through the event loop, so the test spins until it is the active modal
        // widget.
        ASSERT_TRUE(spinUntil([] { return qobject_cast<NotEnoughDataDialog*>(QApplication::activeModalWidget()); }));
        auto* dialog = qobject_cast<NotEnoughDataDialog*>(QApplication::activeModalWidget());
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
                  QStringLiteral("Not enough data"));
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogContent"))->text(),
                  QStringLiteral("Can't start install task. Please make sure:\n  1. Firmwares directory is selected\n"
                                 "  2. Firmware name has been set\n  3. Firmware version has been set\n  4. Number of "
                                 "threads is valid integer value\n  5. SSH port is valid integer value"));
        click(dialog->findChild<QPushButton*>(QStringLiteral("notEnoughDataOk")));
        ASSERT_TRUE(spinUntil([] { return QApplication::activeModalWidget() == nullptr; }));
        // Confirming the dialog leaves the user on the page; popping it gives the next case a
        // fresh page.
        EXPECT_EQ(navigator->top(), page);
        navigator->pop();
    }
    test_support::spinFor(50ms);
    // No rejected input started a plugin call or a task.
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(tasks->taskHistory().empty());
}

TEST_F(InstallPageTest, APortOutsideOneTo65535IsNamedUnderItsField) {
    const auto miner = FakeMiner::create(QStringLiteral("127.0.0.21"), MinerTypeEnum::stockAntminer);
    auto* page = openPage({miner});
    fill(page);
    auto* error = page->findChild<QLabel*>(QStringLiteral("installSshPortError"));
    ASSERT_NE(error, nullptr);
    EXPECT_FALSE(error->isVisible());
    // 70000 and 65536 are above the range and 0 is below it; each case shows the inline message.
    for (const char* port : {"70000", "0", "65536"}) {
        SCOPED_TRACE(port);
        type(page, "installSshPort", QLatin1String(port));
        install(page);
        ASSERT_TRUE(spinUntil([&] { return error->isVisible(); }));
        EXPECT_EQ(error->text(), QStringLiteral("Port must be from 1 to 65535"));
        test_support::spinFor(50ms);
        // A port out of range is reported only under its field; no modal dialog opens and the page
        // stays on top.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(navigator->top(), page);
    }
    // Enter checks the field too; a port in range clears the message.
    type(page, "installSshPort", QStringLiteral("65535"));
    // Return in the port field checks it at once; 65535, the top of the range, hides the message.
    QTest::keyClick(edit(page, "installSshPort"), Qt::Key_Return);
    EXPECT_FALSE(error->isVisible());
    type(page, "installSshPort", QStringLiteral("99999"));
    QTest::keyClick(edit(page, "installSshPort"), Qt::Key_Return);
    EXPECT_TRUE(error->isVisible());
    navigator->pop();
    test_support::spinFor(50ms);
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(tasks->taskHistory().empty());
}

TEST_F(InstallPageTest, TheStandInReceivesTheInstallParameters) {
    const auto miners = antminers(2);
    ASSERT_EQ(miners.size(), 2u);
    auto* page = openPage(miners);
    fill(page);
    install(page);
    // Starting the install returns to the home page straight away, while the task runs on.
    EXPECT_EQ(navigator->top(), home);
    ASSERT_TRUE(historyReaches(1));
    EXPECT_EQ(tasks->taskHistory()[0]->name(), QStringLiteral("Install firmware"));
    const auto ended = callsIn("end");
    ASSERT_EQ(ended.size(), 2u);
    std::vector<std::string> ips;
    for (const auto& call : ended) {
        // Each record holds its parameters as a JSON string. ordered_json keeps the key order as
        // sent, so the key check below tests the real order.
        const auto param = nlohmann::ordered_json::parse(call["param"].get<std::string>());
        ips.push_back(param["ip"].get<std::string>());
        auto expected = nlohmann::ordered_json::parse(
            R"({"ip":"","sshPort":2222,"firmwaresDirectory":"/tmp/fw","firmwareName":"qfw","firmwareVersion":"1.2",)"
            R"("forceModel":"l7","connectionTimeoutSec":5.0,"installFwTimeoutSec":10.0})");
        // Each call has its own miner address, so the expected value copies it before comparing;
        // the addresses are checked as a set below.
        expected["ip"] = param["ip"];
        EXPECT_EQ(param, expected);
        std::vector<std::string> keys;
        for (auto it = param.begin(); it != param.end(); ++it) keys.push_back(it.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"ip", "sshPort", "firmwaresDirectory", "firmwareName",
                                                  "firmwareVersion", "forceModel", "connectionTimeoutSec",
                                                  "installFwTimeoutSec"}));
    }
    // Both sides are sorted because the two installs may end in either order.
    std::sort(ips.begin(), ips.end());
    std::vector<std::string> expectedIps{miners[0]->ip().toStdString(), miners[1]->ip().toStdString()};
    std::sort(expectedIps.begin(), expectedIps.end());
    EXPECT_EQ(ips, expectedIps);
}

TEST_F(InstallPageTest, TheNumberOfThreadsLimitsTheInstalls) {
    const auto miners = antminers(3);
    ASSERT_EQ(miners.size(), 3u);
    // One at a time: each call starts after the one before it has ended.
    writeScenario({{"install_firmware", {{"*", {{{"delayMs", 100}}}}}}});
    fill(openPage(miners), QStringLiteral("1"));
    install(navigator->top());
    ASSERT_TRUE(historyReaches(1));
    auto started = callsIn("start");
    auto ended = callsIn("end");
    ASSERT_EQ(started.size(), 3u);
    ASSERT_EQ(ended.size(), 3u);
    for (std::size_t i = 1; i < started.size(); ++i) {
        // With one thread, each call starts no earlier than the one before it ended, judged by the
        // order of records in the file.
        EXPECT_GE(started[i]["start"].get<double>(), ended[i - 1]["end"].get<double>());
    }

    // A count of 3 (and 0, no limit) lets all three run at once: each waits
    // until the file exists, which the test writes once all have started.
    for (const char* threads : {"3", "0"}) {
        SCOPED_TRACE(threads);
        // The file is removed so the counts below see only this round's calls. Each round also
        // waits on its own go file, so round "0" is not released early by round "3"'s file.
        QFile::remove(path("calls.jsonl"));
        const QString go = path(QStringLiteral("go") + QLatin1String(threads));
        writeScenario({{"install_firmware",
                        {{"*", {{{"events", {{{"waitForFile", go.toStdString()}, {"maxMs", 60000}}}}}}}}}});
        const std::size_t before = tasks->taskHistory().size();
        fill(openPage(miners), QLatin1String(threads));
        install(navigator->top());
        // All three started while none had ended, which proves they ran together.
        EXPECT_TRUE(spinUntil([&] { return callsIn("start").size() == 3u; }, 30s));
        EXPECT_TRUE(callsIn("end").empty());
        // Opening the file for writing creates it, and that releases all three waiting calls.
        QFile(go).open(QIODevice::WriteOnly);
        ASSERT_TRUE(historyReaches(before + 1));
    }
}

TEST_F(InstallPageTest, TheLogsPageShowsTheRecordsOfEveryMiner) {
    const auto miners = antminers(2);
    ASSERT_EQ(miners.size(), 2u);
    json events = json::array();
    // Each miner logs three info steps, with 5 ms sleeps between them so their timestamps differ.
    for (int i = 1; i <= 3; ++i) {
        const json message = {{"message", "step " + std::to_string(i)}, {"logLevel", "info"}};
        events.push_back({{"event", {{"event", "log"}, {"message", message}}}});
        events.push_back({{"sleepMs", 5}});
    }
    writeScenario({{"install_firmware", {{"*", {{{"events", events}}}}}}});
    // Two threads let both miners run at once, so their records interleave by time.
    fill(openPage(miners), QStringLiteral("2"));
    install(navigator->top());
    ASSERT_TRUE(historyReaches(1));
    // A task of another kind has no logs button.
    runTask(tasks->reboot(MinersMap{}));
    ASSERT_TRUE(historyReaches(2));

    auto* history = new TaskHistoryScreen(tasks);
    navigator->push(history);
    const auto entries = history->entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1]->findChild<QToolButton*>(QStringLiteral("historyTaskLogs")), nullptr);
    auto* logsButton = entries[0]->findChild<QToolButton*>(QStringLiteral("historyTaskLogs"));
    ASSERT_NE(logsButton, nullptr);
    EXPECT_EQ(logsButton->toolTip(), QStringLiteral("Task logs"));
    click(logsButton);
    auto* logs = qobject_cast<InstallFirmwareLogsScreen*>(navigator->top());
    ASSERT_NE(logs, nullptr);
    EXPECT_EQ(logs->title(), QStringLiteral("Install firmware logs"));

    auto* text = logs->findChild<QPlainTextEdit*>(QStringLiteral("installLogsText"));
    const QStringList lines = text->toPlainText().split(QLatin1Char('\n'));
    // 2 miners times 3 steps give 6 lines.
    ASSERT_EQ(lines.size(), 6);
    const QRegularExpression shape(QStringLiteral(
        R"(^\[(127\.\d+\.\d+\.\d+)\]\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d+\] \[INFO\] step [123]$)"));
    for (const auto& line : lines) EXPECT_TRUE(shape.match(line).hasMatch()) << line.toStdString();
    for (std::size_t i = 1; i < logs->records().size(); ++i) {
        EXPECT_LE(logs->records()[i - 1].time, logs->records()[i].time);
    }

    click(logs->findChild<QPushButton*>(QStringLiteral("logsOrderByIteration")));
    const QStringList grouped = text->toPlainText().split(QLatin1Char('\n'));
    const QString first = QStringLiteral("[") + miners[0]->ip() + QStringLiteral("]");
    const QString second = QStringLiteral("[") + miners[1]->ip() + QStringLiteral("]");
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(grouped[i].startsWith(i < 3 ? first : second)) << grouped[i].toStdString();
        EXPECT_TRUE(grouped[i].endsWith(QStringLiteral("step %1").arg(i % 3 + 1)));
    }
    click(logs->findChild<QPushButton*>(QStringLiteral("logsOrderByDate")));
    for (std::size_t i = 1; i < logs->records().size(); ++i) {
        EXPECT_LE(logs->records()[i - 1].time, logs->records()[i].time);
    }
    QStringList byDate = text->toPlainText().split(QLatin1Char('\n'));
    // Sorted copies show that ordering by date gives back the same six lines as the first view.
    QStringList initial = lines;
    byDate.sort();
    initial.sort();
    EXPECT_EQ(byDate, initial);

    // A step without an address is named by its index.
    const InstallFirmwareLogsScreen::Record orphan{7, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6)),
                                                   QStringLiteral("[INFO] x")};
    EXPECT_EQ(logs->formatRecord(orphan), QStringLiteral("[7][2026-01-02 03:04:05.006] [INFO] x"));
}

}  // namespace
