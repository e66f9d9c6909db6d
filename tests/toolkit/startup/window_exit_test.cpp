/*
 * Checks that closing the window at a random moment while a 20000-miner list is being re-sorted
 * ends the program cleanly. The parent test starts this same test binary 50 times, with at most
 * six children at once, and tells each child through its environment when to close and which seed
 * to use. The child test skips unless it runs as such a child, and the parent skips inside one. A
 * child builds the window over a temporary store, keeps changing the miner comparator from a timer
 * and closes the window on schedule. It then shuts the toolkit down and checks that a long-running
 * background job ended before shutdown returned.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fake_miner.h"
#include "toolkit/app/quorrel_toolkit_app.h"
#include "toolkit/bloc/background_job.h"
#include "toolkit/bloc/miners_cubit.h"
#include "toolkit/bloc/state_holders.h"
#include "toolkit/store/key_value_store.h"
#include "toolkit_services/models/miners/base/base_miner_comparators_mixin.h"

namespace window_exit_test {

// Set in the environment of a child run: the milliseconds after which it
// closes its window, and the seed of its sorts.
constexpr const char* kCloseAfterVariable = "TOOLKIT_EXIT_TEST_CLOSE_AFTER_MS";
constexpr const char* kSeedVariable = "TOOLKIT_EXIT_TEST_SEED";
// Size of the fake fleet each child sorts.
constexpr int kExitTestMiners = 20000;
// Number of children run in total.
constexpr int kExitTestCloses = 50;
// Number of children alive at one time.
constexpr int kExitTestAtOnce = 6;
// Close moments are drawn from 0 to 1499 ms.
constexpr int kExitTestLatestCloseMs = 1500;

std::vector<std::shared_ptr<Miner>> exitTestFleet(int count) {
    std::vector<std::shared_ptr<Miner>> miners;
    miners.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto m = FakeMiner::create(QStringLiteral("127.%1.%2.%3").arg(i / 65536 % 256).arg(i / 256 % 256).arg(i % 256),
                                   MinerTypeEnum::quorrel);
        auto& r = m->readings;
        r.unlocked = i % 3 != 0;
        r.model = QStringLiteral("Antminer S19j Pro %1").arg(i % 7);
        r.uptime = std::chrono::seconds(3600 + (i * 7919) % 864000);
        r.hashrate = 90.0 + (i * 37 % 1000) / 10.0;
        r.hashrateMeasure = HrMeasureEnum::tHs;
        r.firmware = QStringLiteral("2024.%1").arg(i % 12);
        r.power = 3000 + i % 400;
        r.fanSpeed = std::vector<FanDto>{FanDto{4000 + i % 100}, FanDto{4100 + i % 100}};
        r.pools = std::vector<MinerPool>{{QStringLiteral("stratum+tcp://pool.example:3333"),
                                          QStringLiteral("worker.%1").arg(i), QStringLiteral("x")}};
        m->failedUpdates = i % 9;
        miners.push_back(m);
    }
    return miners;
}

// A child run: the window as the program runs it, over a large list that is
// sorted again and again, closed at the moment it is told, then ended as the
// program ends it (QuorrelToolkitApp::shutdown, which waits for every
// background job, then the window, the holders and the store, the
// application object last). Skipped outside a child run.
TEST(WindowExitChild, ClosesTheWindowWhileTheListIsSorted) {
    if (!qEnvironmentVariableIsSet(kCloseAfterVariable)) GTEST_SKIP() << "runs as a child of the exit test";
    // The seed comes from the parent, so a failing child's sequence of sorts and its interval can
    // be reproduced.
    const int closeAfter = qEnvironmentVariableIntValue(kCloseAfterVariable);
    std::mt19937 random(static_cast<unsigned>(qEnvironmentVariableIntValue(kSeedVariable)));
    QTemporaryDir storeDir;
    ASSERT_TRUE(storeDir.isValid());
    auto store = KeyValueStore::open(storeDir.path());
    auto holders = std::make_shared<StateHolders>(store);
    {
        QuorrelToolkitApp toolkit(holders);
        toolkit.start();
        const std::unique_ptr<QWidget> window(toolkit.build());
        window->resize(1280, 800);
        window->show();

        holders->miners()->setMinersList(exitTestFleet(kExitTestMiners));
        // Two fixed comparators plus an ascending one for each miner field; the timer picks among
        // them at random.
        std::vector<MinerComparator> comparators{&BaseMinerComparatorsMixin::ipDescComparator,
                                                 &BaseMinerComparatorsMixin::lockStateAscComparator};
        for (MinerFieldEnum field : allMinerFields()) {
            comparators.push_back(BaseMinerComparatorsMixin::comparator(field, ComparatorTypeEnum::asc));
        }
        // A job that runs until the program's end asks it to give up: the
        // end waits for it.
        auto witnessEnded = std::make_shared<std::atomic<bool>>(false);
        // Loops for up to 120 s unless a stop is requested and sets the flag only on leaving the
        // loop, so the flag after shutdown shows the end waited for the job.
        auto witness = BackgroundJob::run<int>([witnessEnded] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
            while (!BackgroundJob::stopRequested() && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            witnessEnded->store(true);
            return 0;
        });
        QTimer sorts;
        QObject::connect(&sorts, &QTimer::timeout, [&] {
            holders->miners()->setComparator(comparators[random() % comparators.size()]);
        });
        // The sort interval is drawn once per child, from 20 to 79 ms.
        sorts.start(static_cast<int>(20 + random() % 60));
        // Closing the last window makes exec return, which leads to the shutdown below.
        QTimer::singleShot(closeAfter, window.get(), [&window] { window->close(); });
        QApplication::exec();
        // Sorting stops before shutdown so that no comparator change arrives while the toolkit
        // ends.
        sorts.stop();
        toolkit.shutdown();
        EXPECT_TRUE(witnessEnded->load()) << "a background job still ran when the program ended";
    }
    // Holders are released before the store they write to.
    holders.reset();
    store.reset();
}

// One child: its close time and seed, which are reported on failure, its process, and a temporary
// home that must live as long as the process.
struct ChildRun {
    int closeAfterMs = 0;
    int seed = 0;
    std::unique_ptr<QProcess> process;
    std::unique_ptr<QTemporaryDir> home;
};

// Closing the window while a large list is sorted, at a random moment, ends
// the program cleanly every time: exit code 0, no signal, no sanitizer report.
TEST(WindowExitTest, ClosingTheWindowDuringSortsOfALargeListEndsCleanlyEveryTime) {
    // Skipped in a child so that a child never starts children of its own.
    if (qEnvironmentVariableIsSet(kCloseAfterVariable)) GTEST_SKIP();
    std::random_device device;
    // A fresh seed for each run, shown in every failure through SCOPED_TRACE; each child's close
    // time and seed are drawn from it.
    const unsigned seed = device();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    int started = 0;
    int ended = 0;
    std::vector<ChildRun> running;
    const auto start = [&] {
        ChildRun run;
        run.closeAfterMs = static_cast<int>(random() % kExitTestLatestCloseMs);
        run.seed = static_cast<int>(random() % 100000);
        run.home = std::make_unique<QTemporaryDir>();
        run.process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kCloseAfterVariable), QString::number(run.closeAfterMs));
        env.insert(QString::fromLatin1(kSeedVariable), QString::number(run.seed));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), run.home->path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), run.home->path() + QStringLiteral("/cache"));
        run.process->setProcessEnvironment(env);
        run.process->setStandardInputFile(QProcess::nullDevice());
        // Runs this same binary, filtered to the child test.
        run.process->start(QCoreApplication::applicationFilePath(),
                           {QStringLiteral("--gtest_filter=WindowExitChild.ClosesTheWindowWhileTheListIsSorted")});
        running.push_back(std::move(run));
        ++started;
    };
    // Keeps up to six children running and waits for the oldest first; each time one ends another
    // starts, until 50 have started.
    while (ended < kExitTestCloses) {
        while (started < kExitTestCloses && static_cast<int>(running.size()) < kExitTestAtOnce) start();
        ChildRun run = std::move(running.front());
        running.erase(running.begin());
        // Each child gets up to 240 s; a hang fails the whole test at once.
        const bool finished = run.process->waitForFinished(240'000);
        ++ended;
        const std::string err = run.process->readAllStandardError().toStdString();
        const std::string out = run.process->readAllStandardOutput().toStdString();
        const std::string which = "closed after " + std::to_string(run.closeAfterMs) + " ms, seed " +
                                  std::to_string(run.seed) + "\n" + out + err;
        ASSERT_TRUE(finished) << which;
        EXPECT_EQ(run.process->exitStatus(), QProcess::NormalExit) << which;
        EXPECT_EQ(run.process->exitCode(), 0) << which;
        EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << which;
        EXPECT_EQ(err.find("runtime error"), std::string::npos) << which;
        // The child must report its single test as passed, which rules out a child that skipped or
        // failed.
        EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << which;
    }
}

}  // namespace window_exit_test
