/*
 * Runs the toolkit executable as a child process inside a private temporary home, with the XDG
 * data, cache and runtime folders pointed into it and Qt's offscreen platform. Each test crafts or
 * damages the store file with store_file frames, then starts the program through run (command-line
 * mode) or runWindowUntilStarted (window mode). It then checks the exit code, standard output,
 * standard error and the bytes left on disk. prepare can also cap the child's file size with
 * RLIMIT_FSIZE to behave like a full disk. collect fails any run whose error output holds a
 * sanitizer or undefined-behaviour report.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <optional>

#include "tests/toolkit/store/lock_holder.h"
#include "tests/toolkit/store/private_store_files.h"
#include "tests/toolkit/store/store_file_builder.h"
#include "toolkit/startup/app_startup.h"
#include "toolkit_services/services/logging_service/logging_service.h"

namespace {

using Json = nlohmann::ordered_json;
using namespace store_file;

// Text the command line prints when the store lock is already held; the window mode is expected to
// print nothing in that case.
const std::string kBusy = "\r\nCould not start app. Please check if there are no running instances.\r\n";

// Result of one child run; exitCode stays -1 when the child did not exit normally, for example
// when it was killed by a signal.
struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class EntryPointTest : public ::testing::Test {
protected:
    // The store directory the program derives from the XDG folders.
    QString storeDir() const { return _home.path() + QStringLiteral("/data/Quorrel/toolkit"); }
    QString dataFile() const { return storeDir() + QStringLiteral("/toolkit_state.db"); }
    // Lock file beside the data file; holding it in another process makes a start fail, as the
    // second-instance test shows.
    QString lockFile() const { return storeDir() + QStringLiteral("/toolkit_state.db.lock"); }

    // Writes raw bytes as the store file, creating the store directory first because no earlier
    // start has made it.
    void craft(const std::string& bytes) const {
        QDir().mkpath(storeDir());
        writeFile(dataFile().toStdString(), bytes);
    }

    // A file-size limit makes the program's writes fail as on a full disk: no
    // file may grow beyond it (shrinking one still works).
    void prepare(QProcess& process, const QStringList& arguments, std::optional<rlim_t> fileSizeLimit) const {
        // Starts from the test's own environment and redirects only the XDG folders, so every path
        // the program derives lands under _home.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), _home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), _home.path() + QStringLiteral("/cache"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A private runtime folder, made owner-only with mode 0700, inside the temporary home.
        const QString runtime = _home.path() + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        ::chmod(runtime.toLocal8Bit().constData(), 0700);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(_home.path());
        // Standard input comes from the null device so the child never waits on terminal input.
        process.setStandardInputFile(QProcess::nullDevice());
        if (fileSizeLimit) {
            const rlim_t bytes = *fileSizeLimit;
            // Runs in the child between fork and exec. SIGXFSZ is ignored so that a write past the
            // limit fails with EFBIG ("File too large") instead of killing the process. Only the
            // soft limit is lowered; the hard limit is kept.
            process.setChildProcessModifier([bytes] {
                ::signal(SIGXFSZ, SIG_IGN);
                rlimit limit{};
                ::getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = bytes;
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        }
        // TOOLKIT_EXECUTABLE is a path supplied when the test is built.
        process.setProgram(QStringLiteral(TOOLKIT_EXECUTABLE));
        process.setArguments(arguments);
    }

    static ProgramRun collect(QProcess& process) {
        ProgramRun r;
        // A crash or kill reports -1, because Qt's exit code has no meaning after an abnormal
        // exit.
        r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.out = process.readAllStandardOutput().toStdString();
        r.err = process.readAllStandardError().toStdString();
        // Every run in every test fails if the child's stderr holds a sanitizer or runtime-error
        // report, even when the test's own checks pass.
        EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("runtime error:"), std::string::npos) << r.err;
        return r;
    }

    ProgramRun run(const QStringList& arguments, std::optional<rlim_t> fileSizeLimit = std::nullopt) const {
        QProcess process;
        prepare(process, arguments, fileSizeLimit);
        process.start();
        // On a timeout the failure is recorded, but whatever output exists is still collected.
        EXPECT_TRUE(process.waitForFinished(60000)) << "toolkit did not end";
        return collect(process);
    }

    // Starts the window and ends it once its state holders have stored their
    // records, which they do when the application object starts.
    ProgramRun runWindowUntilStarted(std::optional<rlim_t> fileSizeLimit = std::nullopt) const {
        QProcess process;
        prepare(process, {}, fileSizeLimit);
        process.start();
        // Polls until the store holds records from both state holders. The file may be mid-write,
        // so a parse error only means "not yet". A child that has already ended also stops the
        // wait, and the Running check below then reports it.
        const bool started = QTest::qWaitFor(
            [&] {
                if (process.state() == QProcess::NotRunning) return true;
                const std::string bytes = readFile(dataFile().toStdString());
                try {
                    const std::vector<Frame> frames = parse(bytes);
                    return !lastRecord(frames, "SettingsCubit").is_null() &&
                           !lastRecord(frames, "NetworkRangesCubit").is_null();
                } catch (const std::exception&) {
                    return false;
                }
            },
            60000);
        EXPECT_TRUE(started) << "the window did not store its state";
        EXPECT_EQ(process.state(), QProcess::Running) << "the window ended";
        // Ends the window with SIGTERM and falls back to SIGKILL after 30 s; a kill makes collect
        // report -1.
        process.terminate();
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished(30000);
        }
        return collect(process);
    }

    // Copies a start made of a damaged store carry the ".damaged-" suffix after the data file's
    // name.
    QStringList damagedCopies() const {
        return QDir(storeDir()).entryList({QStringLiteral("toolkit_state.db.damaged-*")}, QDir::Files);
    }

    QTemporaryDir _home;
};

TEST_F(EntryPointTest, AFirstStartCreatesTheStoreFilesOnlyTheUserCanRead) {
    // A first start in command-line mode; expectEmptyPrivateFiles then checks the data file and
    // the lock file it must have created.
    const ProgramRun r = run({QStringLiteral("cli")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err.find("App start failed due:"), std::string::npos) << r.err;
    expectEmptyPrivateFiles(storeDir(), {dataFile(), lockFile()});
}

TEST_F(EntryPointTest, ASecondInstanceEndsAtOnceWithoutTouchingTheStore) {
    // Valid store content whose bytes must survive all three refused starts unchanged.
    const std::string bytes = frame("SettingsCubit", Json{{"settings", Json::object()}});
    craft(bytes);
    // Holds the store's lock from this test process for the whole test, as a running first
    // instance would.
    LockHolder firstInstance(lockFile());
    ASSERT_TRUE(firstInstance.locked());
    // Each case gives the arguments and the exact stdout: "cli" counts in any position, and the
    // window prints nothing but still logs the failure to stderr.
    const struct {
        const char* name;
        QStringList arguments;
        std::string out;
    } cases[] = {
        {"command line", {QStringLiteral("cli"), QStringLiteral("reboot"), QStringLiteral("127.0.0.1")}, kBusy},
        {"cli after other arguments", {QStringLiteral("reboot"), QStringLiteral("cli"), QStringLiteral("127.0.0.1")}, kBusy},
        {"window", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun r = run(c.arguments);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, c.out);
        // rfind at position 0 checks a prefix: stderr must begin with the failure header, and the
        // reason must be the lock's "Resource temporarily unavailable" text.
        EXPECT_EQ(r.err.rfind("App start failed due:\n", 0), 0U) << r.err;
        EXPECT_NE(r.err.find("Resource temporarily unavailable"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(dataFile().toStdString()), bytes);
    }
}

TEST_F(EntryPointTest, ADamagedStoreIsNamedInsteadOfBlamingRunningInstancesAndLeftAsItIs) {
    // The range holder's frame carries a one-byte payload that the reader cannot decode, as the
    // expected error shows, so the start must name the damaged file instead of blaming a running
    // instance.
    const std::string bytes = frame("SettingsCubit", Json::object()) + frame("NetworkRangesCubit", std::string("\x0c"));
    craft(bytes);
    const ProgramRun r = run({QStringLiteral("cli"), QStringLiteral("reboot")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "\r\nCould not start app. The stored state file is damaged: " + dataFile().toStdString() + "\r\n");
    EXPECT_EQ(r.err.rfind("App start failed due:\n", 0), 0U) << r.err;
    EXPECT_NE(r.err.find("Cannot read, unknown typeId: 12. Did you forget to register an adapter?"), std::string::npos)
        << r.err;
    EXPECT_EQ(readFile(dataFile().toStdString()), bytes);
}

TEST_F(EntryPointTest, TheStoreIsRepairedBeforeTheCommandRuns) {
    // One complete frame that each repair must keep.
    const std::string good = frame("NetworkRangesCubit", Json{{"ranges", Json::array()}});
    {
        SCOPED_TRACE("a torn last frame");
        // Appends only the first 9 bytes of a second frame, leaving a torn tail that recovery must
        // cut back to the good frame.
        craft(good + frame("SettingsCubit", Json::object()).substr(0, 9));
        const ProgramRun r = run({QStringLiteral("cli")});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out.rfind("Recovering corrupted box.\n", 0), 0U) << r.out;
        EXPECT_EQ(readFile(dataFile().toStdString()), good);
    }
    {
        SCOPED_TRACE("an interrupted compaction");
        // Leaves only a ".compact" file, as after a compaction that wrote it but never replaced
        // the data file; the start must restore it as the data file.
        QFile::remove(dataFile());
        writeFile((dataFile() + QStringLiteral(".compact")).toStdString(), good);
        const ProgramRun r = run({QStringLiteral("cli")});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out.rfind("Restoring compacted file.\n", 0), 0U) << r.out;
        EXPECT_EQ(readFile(dataFile().toStdString()), good);
    }
}

// A full disk is where torn writes happen: the copy of the damaged file that
// the start keeps is given up, not the start.
TEST_F(EntryPointTest, BothModesStartFromATornStoreWhenTheDiskHasNoRoomForItsCopy) {
    const std::string good = frame("NetworkRangesCubit", Json{{"ranges", Json::array()}});
    // A 200000-byte value cut to 150000 bytes makes the torn tail far larger than the room the
    // file-size limit leaves.
    const std::string torn = frame("SettingsCubit", Json{{"settings", std::string(200000, 's')}}).substr(0, 150000);
    // Room for the state holders' records, not for a copy of the whole file.
    const rlim_t limit = good.size() + 65536;
    // Only the warning's prefix is checked, because the copy's name continues after ".damaged-".
    const std::string warning = "Warning: could not keep a copy of the damaged file " + dataFile().toStdString() +
                                " as " + dataFile().toStdString() + ".damaged-";
    // Each mode starts from a fresh store directory holding the same torn file.
    for (const bool window : {false, true}) {
        SCOPED_TRACE(window ? "window" : "command line");
        QDir(storeDir()).removeRecursively();
        craft(good + torn);
        const ProgramRun r = window ? runWindowUntilStarted(limit) : run({QStringLiteral("cli")}, limit);
        // The window is terminated by the test, so only the command line's exit code is
        // meaningful.
        if (!window) EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out.rfind("Recovering corrupted box.\n", 0), 0U) << r.out;
        EXPECT_EQ(r.err.find("App start failed due:"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(warning), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(": File too large\n"), std::string::npos) << r.err;
        // The failed copy must leave no partial file behind.
        EXPECT_TRUE(damagedCopies().isEmpty());
        const std::string bytes = readFile(dataFile().toStdString());
        EXPECT_EQ(bytes.substr(0, good.size()), good);
        // The command line writes nothing; the window adds whole frames only.
        if (!window) EXPECT_EQ(bytes, good);
        // Whatever the window appended must still parse as whole frames.
        EXPECT_NO_THROW(parse(bytes));
    }
}

// Points XDG_CACHE_HOME at a temporary folder for this process and restores the old value
// afterwards; the application names are set before the path is resolved, and the expected result
// is <cache>/Quorrel/toolkit/logs.
TEST(BaseLoggingPath, IsTheLogsFolderUnderThePerUserCacheDirectory) {
    QTemporaryDir cache;
    const QByteArray old = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    AppStartup::setApplicationNames();
    AppStartup::resolveBaseLoggingPath();
    EXPECT_EQ(LoggingService::baseLoggingPath(), cache.path() + QStringLiteral("/Quorrel/toolkit/logs"));
    qputenv("XDG_CACHE_HOME", old);
}

}  // namespace
