/*
 * Tests the firmware update page: its thread-count field with the radio buttons that choose a
 * limit or "Infinite", the checks on the picked firmware archive, and how many uploads run at
 * once. The fixture resets the shared thread-count state and builds the page around fake or
 * discovered miners. The page uses a ScriptedFileDialogs whose queued answer the file box receives
 * when clicked, and test files are written into a temporary directory. UpdateUploadTest discovers
 * three simulated devices that hold back their upload answer for a set delay, then starts the
 * update. It checks that each device got exactly one upload of the right file, and compares
 * arrival times to tell one-at-a-time from all-at-once.
 */
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tests/support/fake_miner.h"
#include "tests/support/page_fixture.h"
#include "tests/support/scripted_file_dialogs.h"
#include "toolkit/view/update_firmware/task_tread_count_cubit.h"
#include "toolkit/view/update_firmware/update_firmware_screen.h"
#include "toolkit_services/models/tasks/implementations/update_firmware_task.h"

using test_support::spinUntil;
using namespace widget_test_support;
using namespace std::chrono_literals;

namespace {

class UpdatePageTest : public page_test::PageFixture {
protected:
    void SetUp() override {
        // TaskTreadCountCubit keeps the count from one page to the next, so it is reset before the
        // base setup builds anything.
        ASSERT_TRUE(files.isValid());
        TaskTreadCountCubit::resetForTesting();
        PageFixture::SetUp();
    }

    UpdateFirmwareScreen* openPage(std::vector<std::shared_ptr<Miner>> miners) {
        // The page takes the miners and the shared dialogs; pushing it makes it the navigator's
        // top.
        auto* page = new UpdateFirmwareScreen(std::move(miners), dialogs);
        navigator->push(page);
        return page;
    }

    std::vector<std::shared_ptr<Miner>> fakeMiners(int count) {
        std::vector<std::shared_ptr<Miner>> miners;
        for (int i = 0; i < count; ++i) {
            auto miner = FakeMiner::create(QStringLiteral("127.0.0.%1").arg(40 + i), MinerTypeEnum::quorrel);
            miner->readings.model = QStringLiteral("S19");
            miners.push_back(miner);
        }
        return miners;
    }

    QString writeFile(const QString& name, const QByteArray& content) {
        const QString path = files.filePath(name);
        QFile file(path);
        // A failed open is recorded as a test failure, but the path is still returned.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    // Picks the path through the file box and waits for the answer.
    void pick(QWidget* page, std::optional<QString> path) {
        // The answer is queued before the click, and the wait ends once the dialogs have recorded
        // exactly one more call; the 20 ms after that gives the page time to handle the answer
        // before its labels are read.
        const std::size_t before = dialogs->calls.size();
        dialogs->answer(std::move(path));
        click(page->findChild<QWidget*>(QStringLiteral("updateFileBox")));
        ASSERT_TRUE(spinUntil([&] { return dialogs->calls.size() == before + 1; }));
        test_support::spinFor(20ms);
    }

    static QString text(QWidget* page, const char* name) {
        return page->findChild<QLabel*>(QLatin1String(name))->text();
    }
    static QLineEdit* field(QWidget* page) { return page->findChild<QLineEdit*>(QStringLiteral("threadsAmount")); }
    static bool infinite(QWidget* page) {
        return page->findChild<QRadioButton*>(QStringLiteral("threadsInfinite"))->isChecked();
    }
    // A click on a radio button's indicator.
    static void choose(QWidget* page, const char* name) {
        auto* button = page->findChild<QRadioButton*>(QLatin1String(name));
        // The click lands at x 8, half way down the button.
        click(button, QPoint(8, button->height() / 2));
    }
    static void update(QWidget* page) { click(page->findChild<QPushButton*>(QStringLiteral("updateFirmwareButton"))); }

    QTemporaryDir files;
    std::shared_ptr<ScriptedFileDialogs> dialogs = std::make_shared<ScriptedFileDialogs>();
};

TEST_F(UpdatePageTest, TheThreadCountFieldAndItsRememberedText) {
    auto* page = openPage(fakeMiners(4));
    EXPECT_EQ(page->title(), QStringLiteral("Update firmware"));
    EXPECT_EQ(text(page, "threadsHeading"), QStringLiteral("Threads amount to update firmware:"));
    EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("updateFirmwareButton"))->text(),
              QStringLiteral("Update firmware for 4 miners S19"));
    // A fresh count starts at 3, with the limited option chosen.
    EXPECT_EQ(field(page)->text(), QStringLiteral("3"));
    EXPECT_FALSE(infinite(page));
    EXPECT_TRUE(page->findChild<QRadioButton*>(QStringLiteral("threadsLimited"))->isChecked());

    // Emptying the field gives 1, selected.
    field(page)->setFocus();
    // Moving the cursor to the end makes Backspace delete the last digit.
    field(page)->end(false);
    QTest::keyClick(field(page), Qt::Key_Backspace);
    EXPECT_EQ(field(page)->text(), QStringLiteral("1"));
    EXPECT_EQ(field(page)->selectedText(), QStringLiteral("1"));
    // 0 chooses "Infinite" and empties the field, which turns read-only.
    QTest::keyClicks(field(page), QStringLiteral("0"));
    EXPECT_EQ(field(page)->text(), QString());
    EXPECT_TRUE(infinite(page));
    EXPECT_TRUE(field(page)->isReadOnly());
    // Typing into the read-only field changes nothing.
    QTest::keyClicks(field(page), QStringLiteral("7"));
    EXPECT_EQ(field(page)->text(), QString());

    // A later opening offers "Infinite" again.
    navigator->pop();
    // The new page shows the choice outlives the page, because "Infinite" is still chosen.
    page = openPage(fakeMiners(1));
    EXPECT_TRUE(infinite(page));
    EXPECT_EQ(field(page)->text(), QString());
    // A click on the field chooses 1, selected; leading zeros go; at most five digits.
    click(field(page));
    EXPECT_EQ(field(page)->text(), QStringLiteral("1"));
    EXPECT_EQ(field(page)->selectedText(), QStringLiteral("1"));
    EXPECT_FALSE(infinite(page));
    EXPECT_FALSE(field(page)->isReadOnly());
    field(page)->end(false);
    QTest::keyClicks(field(page), QStringLiteral("2"));
    field(page)->home(false);
    QTest::keyClicks(field(page), QStringLiteral("0"));
    // Typing 2 after 1 gives 12, and the 0 typed before it is dropped as a leading zero.
    EXPECT_EQ(field(page)->text(), QStringLiteral("12"));
    field(page)->selectAll();
    QTest::keyClicks(field(page), QStringLiteral("98a7654"));
    // Typing over the selection with 98a7654 drops the letter and stops at five digits, leaving
    // 98765.
    EXPECT_EQ(field(page)->text(), QStringLiteral("98765"));
    // The cubit's text follows the field, and a later page starts from it.
    EXPECT_EQ(TaskTreadCountCubit::text(), QStringLiteral("98765"));
    // Choosing the option already chosen keeps the count.
    choose(page, "threadsLimited");
    EXPECT_EQ(field(page)->text(), QStringLiteral("98765"));
    EXPECT_EQ(TaskTreadCountCubit::text(), QStringLiteral("98765"));
    choose(page, "threadsInfinite");
    EXPECT_TRUE(infinite(page));
    EXPECT_EQ(field(page)->text(), QString());
    choose(page, "threadsLimited");
    // Going back from "Infinite" to limited gives 1, not the earlier 98765.
    EXPECT_EQ(field(page)->text(), QStringLiteral("1"));
    EXPECT_EQ(field(page)->selectedText(), QStringLiteral("1"));
}

TEST_F(UpdatePageTest, APickedFileIsCheckedWhenPickedAndAgainAtTheStart) {
    auto* page = openPage(fakeMiners(2));
    EXPECT_EQ(text(page, "updateFileName"), QStringLiteral("No file selected"));
    EXPECT_EQ(text(page, "updateFileError"), QString());
    struct Case {
        const char* name;
        std::optional<QString> path;
        QString shownName;
        QString error;
    };
    // The suffix check is case-sensitive, so fw.TAR.GZ is refused; a cancelled pick and a path to
    // a file that does not exist both show "No file selected".
    const std::vector<Case> cases = {
        {"capital suffix", writeFile(QStringLiteral("fw.TAR.GZ"), "data"), QStringLiteral("fw.TAR.GZ"),
         QStringLiteral("Firmware file name has to match pattern \"*.tar.gz\"")},
        {"other suffix", writeFile(QStringLiteral("fw.tar"), "data"), QStringLiteral("fw.tar"),
         QStringLiteral("Firmware file name has to match pattern \"*.tar.gz\"")},
        {"empty file", writeFile(QStringLiteral("empty.tar.gz"), QByteArray()), QStringLiteral("empty.tar.gz"),
         QStringLiteral("File is empty")},
        {"cancelled", std::nullopt, QStringLiteral("No file selected"), QStringLiteral("No file selected")},
        {"missing file", files.filePath(QStringLiteral("gone.tar.gz")), QStringLiteral("No file selected"),
         QStringLiteral("No file selected")},
        {"good file", writeFile(QStringLiteral("fw.tar.gz"), "data"), QStringLiteral("fw.tar.gz"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pick(page, c.path);
        EXPECT_EQ(text(page, "updateFileName"), c.shownName);
        ASSERT_TRUE(spinUntil([&] { return text(page, "updateFileError") == c.error; }));
        // Only picks with an error are tried against the update button, so the good file never
        // starts a task, which the empty history at the end confirms.
        if (!c.error.isEmpty()) {
            update(page);
            EXPECT_EQ(navigator->top(), page);
        }
    }
    // The last dialog call is the open-file box, titled with the miners' model and filtering for
    // .tar.gz.
    EXPECT_EQ(dialogs->calls.back().kind, QStringLiteral("openFile"));
    EXPECT_EQ(dialogs->calls.back().title, QStringLiteral("Select S19 firmware archive"));
    EXPECT_TRUE(dialogs->calls.back().filter.contains(QStringLiteral("*.tar.gz")));

    // Emptied after the pick: refused at the start.
    writeFile(QStringLiteral("fw.tar.gz"), QByteArray());
    // fw.tar.gz was the last good pick; with it emptied on disk, the update reads it again and
    // refuses.
    update(page);
    ASSERT_TRUE(spinUntil([&] { return text(page, "updateFileError") == QStringLiteral("File is empty"); }));
    EXPECT_EQ(navigator->top(), page);
    // Removed after a good pick: no file any more.
    pick(page, writeFile(QStringLiteral("next.tar.gz"), "data"));
    ASSERT_TRUE(spinUntil([&] { return text(page, "updateFileError").isEmpty(); }));
    // Deleting the picked file makes the start clear the shown name as well.
    QFile::remove(files.filePath(QStringLiteral("next.tar.gz")));
    update(page);
    ASSERT_TRUE(spinUntil([&] { return text(page, "updateFileError") == QStringLiteral("No file selected"); }));
    EXPECT_EQ(text(page, "updateFileName"), QStringLiteral("No file selected"));
    EXPECT_EQ(navigator->top(), page);
    EXPECT_TRUE(tasks->taskHistory().empty());
}

// Uploads the file to three simulated devices whose answers come a while
// after each upload has arrived, with the thread count typed or "Infinite".
class UpdateUploadTest : public UpdatePageTest {
protected:
    // Uploads one at a time are at least this far apart.
    static constexpr std::chrono::milliseconds kAnswerDelay{3000};
    // Uploads at once arrive well within this, even on a busy machine.
    static constexpr std::chrono::milliseconds kLongAnswerDelay{10000};

    struct Upload {
        std::chrono::steady_clock::time_point received;
    };

    void runUpdate(bool infiniteThreads, std::chrono::milliseconds answerDelay) {
        // An answer waited for far longer than it takes, even on a busy machine.
        const AppSettings base = settings();
        // Raises one timeout to 60 and keeps the others, so answers delayed by up to 10 s are not
        // treated as failures.
        SettingsService::instance()->saveSettings(
            base.copyWith(base.timeouts.copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt, 60.0)));
        std::vector<std::shared_ptr<device_simulator::SimulatedDevice>> devices;
        for (int i = 0; i < 3; ++i) {
            auto device = sim.addDevice(QStringLiteral("quorrel"));
            // A delay fault on the upload POST makes each device answer that request answerDelay
            // late.
            auto delay = device_simulator::FaultRule::make(device_simulator::FaultRule::delay,
                                                           QStringLiteral("/api/v1/firmware/update"), "POST");
            delay.delayMs = static_cast<int>(answerDelay.count());
            device->addFault(delay);
            devices.push_back(device);
        }
        const auto miners = discover(devices);
        ASSERT_EQ(miners.size(), 3u);
        // 256 KiB of random bytes, so the SHA-256 each device reports can be compared with the
        // hash of the file.
        QByteArray content(256 * 1024, Qt::Uninitialized);
        for (auto& byte : content) byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
        const QString path = writeFile(QStringLiteral("quorrel-2024.tar.gz"), content);

        auto* page = openPage(miners);
        pick(page, path);
        field(page)->selectAll();
        // The count is set to 1 first; in the "Infinite" run the radio choice then replaces it.
        QTest::keyClicks(field(page), QStringLiteral("1"));
        if (infiniteThreads) {
            choose(page, "threadsInfinite");
            ASSERT_TRUE(infinite(page));
        }
        // Logs are cleared so that only the update's requests are counted.
        for (const auto& d : devices) d->clearLog();
        update(page);
        // Starting returns to home at once; the test then waits for the task to reach the history.
        EXPECT_EQ(navigator->top(), home);
        ASSERT_TRUE(historyReaches(1));
        const auto task = std::dynamic_pointer_cast<UpdateFirmwareTask>(tasks->taskHistory()[0]);
        ASSERT_NE(task, nullptr);
        // The task's limit is 1 for one thread and 0 for "Infinite".
        EXPECT_EQ(task->parallelExecutionsLimit(), infiniteThreads ? 0 : 1);
        EXPECT_TRUE(task->iterationErrors().empty());

        const QByteArray sha = QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
        received.clear();
        for (const auto& device : devices) {
            const auto firmware = device->state()["firmware"];
            ASSERT_TRUE(firmware.is_object());
            EXPECT_EQ(firmware["filename"], "quorrel-2024.tar.gz");
            EXPECT_EQ(firmware["sha256"], sha.toStdString());
            EXPECT_EQ(firmware["keep_settings"], true);
            int uploads = 0;
            for (const auto& entry : device->log()) {
                if (entry.path == "/api/v1/firmware/update") {
                    ++uploads;
                    received.push_back(entry.received);
                }
            }
            EXPECT_EQ(uploads, 1);
        }
        // Every device's upload arrival goes into one list, and it is sorted so the tests can
        // compare neighbours, or first and last, whichever device each came from.
        std::sort(received.begin(), received.end());
    }

    std::vector<std::chrono::steady_clock::time_point> received;
};

TEST_F(UpdateUploadTest, OneThreadUploadsToOneMinerAtATime) {
    runUpdate(false, kAnswerDelay);
    ASSERT_EQ(received.size(), 3u);
    // Each upload starts after the answer to the one before it.
    for (std::size_t i = 1; i < received.size(); ++i) EXPECT_GE(received[i] - received[i - 1], kAnswerDelay);
}

TEST_F(UpdateUploadTest, InfiniteUploadsToAllMinersAtOnce) {
    runUpdate(true, kLongAnswerDelay);
    ASSERT_EQ(received.size(), 3u);
    // Every upload arrived before the first answer went out.
    EXPECT_LT(received.back() - received.front(), kLongAnswerDelay);
}

}  // namespace
