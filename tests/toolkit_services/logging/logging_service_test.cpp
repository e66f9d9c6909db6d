/*
 * Tests the logging service and its helpers. Covered: separate file and memory levels, line and
 * file-name format, file permissions, each exception logging once, worker threads logging nothing,
 * a restart on each settings change, the ring-buffer limit, an unwritable folder and dispose. The
 * fixture resets the service around every test and points the log folder at a not-yet-existing
 * subfolder of a temporary directory. start() initializes settings before the logging service that
 * reads them. Free-standing tests check log-level names and weights, date-time formatting and
 * errorText.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <ctime>
#include <stdexcept>
#include <thread>

#include "toolkit_services/exceptions/api_exception.h"
#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/exceptions/task_skip_exception.h"
#include "toolkit_services/exceptions/validation_exception.h"
#include "toolkit_services/services/logging_service/logging_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "toolkit_services/util/date_time_format.h"

namespace {

// File name is the local start time with a space between date and time and dashes for colons,
// three fraction digits plus three optional ones. An example is "2024-03-01 12-57-47.766.log".
const QRegularExpression kFileName(
    QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.\d{3}(\d{3})?\.log$)"));
// Timestamp at the start of each line, with T between date and time. Tests append the expected
// rest of the line to this pattern.
const QString kLineTime = QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?)");

// Only the logging settings differ from the defaults: ring-buffer limit, file level, folder path
// and memory level, in that order.
AppSettings settingsWith(LogLevel file, LogLevel memory, const QString& path, int64_t limit = 256) {
    return AppSettings::defaults().copyWith(std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                            std::nullopt, LoggingSettings{limit, file, path, memory});
}

// Reads the whole file and splits on newlines, dropping the empty piece after the final newline. A
// file that cannot be opened gives an empty list.
QStringList readLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(f.readAll());
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// Flattens each memory event into its lines; an event with an inner error yields more than one
// line.
QStringList memoryLines() {
    QStringList out;
    for (const auto& r : LoggingService::instance()->memoryEvents()) out += r.lines();
    return out;
}

// Exceptions built with true as the third argument log at trace, as the expected "[T]" lines show.
// toString adds "api: ", which errorText then returns.
class TestApiException : public ApiException {
public:
    explicit TestApiException(QString m) : ApiException(std::move(m), nullptr, true) {}
    QString toString() const override { return QStringLiteral("api: ") + message(); }
};

class LoggingServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoggingService::resetForTesting();
        ASSERT_TRUE(dir.isValid());
        // "a/b" does not exist yet, so a test can see whether the service ever created the folder.
        logDir = dir.filePath(QStringLiteral("a/b"));
    }
    void TearDown() override { LoggingService::resetForTesting(); }

    // Settings come first because the logging service is handed the settings service it reads.
    SettingsService* start(LogLevel file, LogLevel memory, int64_t limit = 256) {
        auto* settings = SettingsService::initialize(settingsWith(file, memory, logDir, limit));
        LoggingService::initialize(settings, false);
        return settings;
    }
    QStringList logFiles() const {
        return QDir(logDir).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir dir;
    QString logDir;
};

}  // namespace

TEST_F(LoggingServiceTest, BothLevelsOffWriteNothing) {
    start(LogLevel::off, LogLevel::off);
    // Merely constructing an AppException logs it. With both levels off, no event is kept and the
    // folder is never created.
    AppException("Isolate killed");
    AppLogger(LoggerNamesEnum::tasks).e("error event");
    LoggingService::instance()->getOrCreateLogger(LoggerNamesEnum::isolate).w("warning event");
    EXPECT_FALSE(QDir(logDir).exists());
    EXPECT_TRUE(LoggingService::instance()->memoryEvents().empty());
}

TEST_F(LoggingServiceTest, FileAndMemoryFilterByTheirOwnLevels) {
    // File at trace, memory at warning: the exception's error event goes to both, while the info
    // and debug events reach only the file.
    start(LogLevel::trace, LogLevel::warning);
    AppException("Isolate killed");
    LoggingService::instance()->getOrCreateLogger(LoggerNamesEnum::tasks).i("info event");
    AppLogger(LoggerNamesEnum::tasks).d("debug event");

    const QStringList files = logFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(kFileName.match(files[0]).hasMatch()) << files[0].toStdString();
    // Expected name is the service's start time, formatted with a space separator and with colons
    // swapped for dashes.
    QString expectedName = formatLocalDateTime(LoggingService::instance()->startTime(), ' ');
    expectedName.replace(QLatin1Char(':'), QLatin1Char('-'));
    EXPECT_EQ(files[0], expectedName + QStringLiteral(".log"));
    EXPECT_EQ(QDir(logDir).filePath(files[0]), LoggingService::instance()->logFilePath());

    const QStringList lines = readLines(QDir(logDir).filePath(files[0]));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(QRegularExpression(kLineTime + QStringLiteral(R"(\[E\]\[exceptions\]Isolate killed$)"))
                    .match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(QRegularExpression(kLineTime + QStringLiteral(R"(\[I\]\[tasks\]info event$)"))
                    .match(lines[1]).hasMatch()) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("[D][tasks]debug event")));

    const auto events = LoggingService::instance()->memoryEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].level, LogLevel::error);
    EXPECT_EQ(events[0].message.message, QStringLiteral("Isolate killed"));
    EXPECT_EQ(events[0].message.tags, QStringList{QStringLiteral("exceptions")});
}

// Log lines may name devices and errors: the file is the user's alone,
// whatever the process's file-creation mask lets through.
TEST_F(LoggingServiceTest, ALogFileIsCreatedThatOnlyTheUserCanRead) {
    // A zero mask lets every permission bit through, so the 0600 result comes from the service
    // itself; the old mask is restored afterwards.
    const mode_t mask = ::umask(0);
    start(LogLevel::trace, LogLevel::off);
    AppLogger(LoggerNamesEnum::tasks).i("info event");
    ::umask(mask);
    const QStringList files = logFiles();
    ASSERT_EQ(files.size(), 1);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(QDir(logDir).filePath(files[0])).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600U);
}

TEST_F(LoggingServiceTest, OperationsTagAndLevelTheirEvents) {
    start(LogLevel::off, LogLevel::all);
    const AppLogger tasks(LoggerNamesEnum::tasks);
    const AppLogger isolate(LoggerNamesEnum::isolate);
    const AppLogger discoverer(LoggerNamesEnum::minerDiscoverer);
    const auto inner = std::make_exception_ptr(std::runtime_error("inner cause"));
    // Each case logs one event and lists its expected lines: the text after the timestamp, then
    // the inner error text if any. The IP goes before the logger name and extra tags go after it.
    struct Case {
        std::function<void()> log;
        QStringList expected;  // line suffixes
    };
    const std::vector<Case> cases = {
        {[&] { tasks.w("msg", QStringLiteral("127.0.0.5"), {"x"}); }, {"[W][127.0.0.5][tasks][x]msg"}},
        {[&] { tasks.w("msg"); }, {"[W][tasks]msg"}},
        {[&] { isolate.t("m", nullptr, QStringLiteral("127.0.0.5")); }, {"[T][127.0.0.5][isolate]m"}},
        {[&] { isolate.t("m", inner); }, {"[T][isolate]m", "inner cause"}},
        {[&] { tasks.d("m", {"a", "b"}); }, {"[D][tasks][a][b]m"}},
        {[&] { discoverer.i("m", {"x"}, QStringLiteral("127.0.0.2")); }, {"[I][127.0.0.2][minerDiscoverer][x]m"}},
        {[&] { discoverer.i("m"); }, {"[I][minerDiscoverer]m"}},
        {[&] { tasks.e("boom", inner); }, {"[E][tasks]boom", "inner cause"}},
        {[&] { tasks.e("boom"); }, {"[E][tasks]boom"}},
    };
    size_t before = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        cases[i].log();
        const auto events = LoggingService::instance()->memoryEvents();
        // Memory events must grow by exactly one per case; before carries the running count.
        ASSERT_EQ(events.size(), before + 1) << "case " << i;
        before = events.size();
        const QStringList lines = events.back().lines();
        ASSERT_EQ(lines.size(), cases[i].expected.size()) << "case " << i;
        // Escaped so that brackets and dots in the expected suffix match literally.
        EXPECT_TRUE(QRegularExpression(kLineTime + QRegularExpression::escape(cases[i].expected[0]) + "$")
                        .match(lines[0]).hasMatch())
            << "case " << i << ": " << lines[0].toStdString();
        if (lines.size() > 1) EXPECT_EQ(lines[1], cases[i].expected[1]) << "case " << i;
    }
}

TEST_F(LoggingServiceTest, ExceptionLogsOnceAtItsLevel) {
    start(LogLevel::off, LogLevel::all);
    struct Case {
        std::function<void()> raise;
        QStringList expected;
    };
    // In the wrapped case, the inner ValidationException logs itself when built, then the wrapper
    // logs its message with the inner text as a second line, giving three lines.
    const std::vector<Case> cases = {
        {[] { throw AppException("plain"); }, {"[E][exceptions]plain"}},
        {[] { throw AppException("quiet", nullptr, true); }, {"[T][exceptions]quiet"}},
        {[] { throw AppException("wrapped", std::make_exception_ptr(ValidationException("bad range"))); },
         {"[E][exceptions]bad range", "[E][exceptions]wrapped", "bad range"}},
        {[] { throw TestApiException("device"); }, {"[T][exceptions]device"}},
        {[] { throw TaskSkipException("Skipped"); }, {"[E][exceptions]Skipped"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // A fresh service per case leaves only that case's events in memory.
        LoggingService::dispose();
        LoggingService::initialize(SettingsService::instance(), false);
        std::exception_ptr caught;
        try {
            cases[i].raise();
        } catch (AppException copy) {  // copies must not log again
            caught = std::current_exception();
            AppException another = copy;
            (void)another;
        }
        ASSERT_TRUE(caught) << "case " << i;
        EXPECT_FALSE(errorText(caught).isEmpty());
        QStringList suffixes;
        for (const auto& line : memoryLines()) {
            // Group 2 is used because kLineTime's optional microsecond group is group 1.
            const auto m = QRegularExpression(kLineTime + "(.*)$").match(line);
            suffixes << (m.hasMatch() ? m.captured(2) : line);
        }
        EXPECT_EQ(suffixes, cases[i].expected) << "case " << i;
    }
}

TEST_F(LoggingServiceTest, WorkerThreadsLogNothing) {
    start(LogLevel::trace, LogLevel::all);
    // Both calls happen off the main thread, and after join neither the memory buffer nor the
    // folder holds anything.
    std::thread worker([] {
        AppException e("from worker");
        EXPECT_EQ(e.message(), QStringLiteral("from worker"));
        AppLogger(LoggerNamesEnum::isolate).e("from worker logger");
        EXPECT_FALSE(LoggingService::isMainThread());
    });
    worker.join();
    EXPECT_TRUE(LoggingService::isMainThread());
    EXPECT_TRUE(LoggingService::instance()->memoryEvents().empty());
    EXPECT_TRUE(logFiles().isEmpty());
}

TEST_F(LoggingServiceTest, NoServiceNoLoggingAndNoFailure) {
    // With no service, the exception still carries its message. An inner error that is not a
    // std::exception, here the int 42, reads as "Unknown error".
    AppException e("nobody listens", std::make_exception_ptr(42));
    EXPECT_EQ(e.toString(), QStringLiteral("nobody listens"));
    EXPECT_STREQ(e.what(), "nobody listens");
    EXPECT_EQ(errorText(e.innerError()), QStringLiteral("Unknown error"));
    AppLogger(LoggerNamesEnum::tasks).e("dropped");
    EXPECT_EQ(LoggingService::instance(), nullptr);
}

TEST_F(LoggingServiceTest, SettingsChangeRestartsTheService) {
    auto* settings = start(LogLevel::trace, LogLevel::all);
    auto* first = LoggingService::instance();
    const auto firstStart = first->startTime();
    // A logger created before the restart must still write into the new service instance.
    const AppLogger kept(LoggerNamesEnum::tasks);  // created before the restart
    kept.i("before");
    ASSERT_EQ(logFiles().size(), 1);
    // The current value handed to the new subscriber caused no restart.
    EXPECT_EQ(LoggingService::instance(), first);

    // Changing the limit from 256 to 100 restarts the service: later start time, empty memory, and
    // no new file until the next event.
    settings->saveSettings(settingsWith(LogLevel::trace, LogLevel::all, logDir, 100));
    auto* second = LoggingService::instance();
    ASSERT_NE(second, nullptr);
    EXPECT_GT(second->startTime(), firstStart);
    EXPECT_TRUE(second->memoryEvents().empty());
    EXPECT_EQ(logFiles().size(), 1);  // no new file before an event

    kept.i("after");
    const auto events = LoggingService::instance()->memoryEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message.message, QStringLiteral("after"));
    const QStringList files = logFiles();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(QDir(logDir).filePath(files[1]), LoggingService::instance()->logFilePath());
    const QStringList lines = readLines(LoggingService::instance()->logFilePath());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("[I][tasks]after")));

    // Each change restarts exactly once and the old files stay untouched.
    settings->saveSettings(settingsWith(LogLevel::trace, LogLevel::all, logDir, 50));
    kept.i("third");
    EXPECT_EQ(logFiles().size(), 3);
    EXPECT_EQ(LoggingService::instance()->memoryEvents().size(), 1u);
    EXPECT_EQ(readLines(QDir(logDir).filePath(files[0])).size(), 1);
}

TEST_F(LoggingServiceTest, FirstRealChangeRestartsWhenNotTheFirstListener) {
    auto* settings = SettingsService::initialize(settingsWith(LogLevel::off, LogLevel::all, logDir));
    int seen = 0;
    // This listener receives the current value first (seen becomes 1). The logging service then
    // subscribes second, and its first real change must still restart it.
    auto other = settings->settings().listen([&](const AppSettings&) { ++seen; });
    EXPECT_EQ(seen, 1);
    LoggingService::initialize(settings, false);
    AppLogger(LoggerNamesEnum::tasks).i("before");
    ASSERT_EQ(LoggingService::instance()->memoryEvents().size(), 1u);
    // The restarted service may reuse the old one's address: its emptied ring buffer shows the restart.
    settings->saveSettings(settingsWith(LogLevel::off, LogLevel::all, logDir, 10));
    EXPECT_EQ(seen, 2);
    EXPECT_TRUE(LoggingService::instance()->memoryEvents().empty());
}

TEST_F(LoggingServiceTest, RingBufferKeepsTheMostRecentEvents) {
    // A limit of 3 keeps the last three of five events; a limit of 0 or below keeps none.
    for (const int64_t limit : {int64_t{3}, int64_t{0}, int64_t{-5}}) {
        LoggingService::resetForTesting();
        start(LogLevel::off, LogLevel::all, limit);
        for (int i = 0; i < 5; ++i) AppLogger(LoggerNamesEnum::tasks).i(QString::number(i));
        QStringList kept;
        for (const auto& r : LoggingService::instance()->memoryEvents()) kept << r.message.message;
        const QStringList expected = limit == 3 ? QStringList{"2", "3", "4"} : QStringList{};
        EXPECT_EQ(kept, expected) << "limit " << limit;
    }
}

TEST_F(LoggingServiceTest, UnwritableLogFolderDoesNotEscape) {
    // A plain file where a folder is needed makes the log folder impossible to create. The
    // exception and the warning still land in memory and nothing throws.
    QFile blocker(dir.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    logDir = dir.filePath(QStringLiteral("plain-file/logs"));
    start(LogLevel::trace, LogLevel::all);
    EXPECT_NO_THROW(AppException("Isolate killed"));
    EXPECT_NO_THROW(AppLogger(LoggerNamesEnum::tasks).w("still here"));
    EXPECT_EQ(LoggingService::instance()->memoryEvents().size(), 2u);
}

TEST_F(LoggingServiceTest, DisposeForgetsTheService) {
    start(LogLevel::off, LogLevel::all);
    LoggingService::dispose();
    EXPECT_EQ(LoggingService::instance(), nullptr);
    EXPECT_NO_THROW(AppException("after dispose"));
    LoggingService::dispose();  // twice is harmless
    // Re-initializing after dispose gives a new service with an empty buffer.
    LoggingService::initialize(SettingsService::instance(), false);
    EXPECT_TRUE(LoggingService::instance()->memoryEvents().empty());
}

TEST(LogLevel, NamesAndWeights) {
    // Each level maps to a lowercase name and a weight. The weights run from 0 for all to 10000
    // for off, with verbose at 999 and wtf at 5999.
    const std::vector<std::tuple<LogLevel, const char*, int>> table = {
        {LogLevel::all, "all", 0},           {LogLevel::verbose, "verbose", 999},
        {LogLevel::trace, "trace", 1000},    {LogLevel::debug, "debug", 2000},
        {LogLevel::info, "info", 3000},      {LogLevel::warning, "warning", 4000},
        {LogLevel::error, "error", 5000},    {LogLevel::wtf, "wtf", 5999},
        {LogLevel::fatal, "fatal", 6000},    {LogLevel::nothing, "nothing", 9999},
        {LogLevel::off, "off", 10000},
    };
    for (const auto& [level, name, weight] : table) {
        EXPECT_EQ(logLevelName(level), QString::fromLatin1(name));
        EXPECT_EQ(logLevelWeight(level), weight) << name;
        EXPECT_EQ(logLevelFromName(QString::fromLatin1(name)), level) << name;
    }
    // Lookup is case-sensitive and unknown names give nullopt: "Info" fails where "info" succeeds.
    EXPECT_EQ(logLevelFromName(QStringLiteral("loud")), std::nullopt);
    EXPECT_EQ(logLevelFromName(QStringLiteral("Info")), std::nullopt);
}

TEST(DateTimeFormat, MicrosecondsOnlyWhenNotZero) {
    // Local time 2024-03-01 12:57:47, since tm_mon counts from 0. tm_isdst = -1 lets mktime decide
    // daylight saving.
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 1;
    tm.tm_hour = 12;
    tm.tm_min = 57;
    tm.tm_sec = 47;
    tm.tm_isdst = -1;
    const auto base = std::chrono::system_clock::from_time_t(std::mktime(&tm));
    using std::chrono::microseconds;
    // Six fraction digits appear only when the sub-millisecond part is non-zero: 766000 µs prints
    // ".766", 5 µs prints ".000005", and 0 prints ".000".
    const std::vector<std::tuple<microseconds, char, const char*>> table = {
        {microseconds(766807), ' ', "2024-03-01 12:57:47.766807"},
        {microseconds(766000), 'T', "2024-03-01T12:57:47.766"},
        {microseconds(0), 'T', "2024-03-01T12:57:47.000"},
        {microseconds(5), ' ', "2024-03-01 12:57:47.000005"},
    };
    for (const auto& [offset, separator, expected] : table) {
        EXPECT_EQ(formatLocalDateTime(base + offset, separator), QString::fromLatin1(expected));
    }
}

TEST(ErrorText, TextFormOfAnyError) {
    // errorText returns toString's form for an ApiException and what() for a std exception. It
    // gives "Unknown error" for a thrown value that is not an exception.
    const std::vector<std::pair<std::exception_ptr, QString>> table = {
        {std::make_exception_ptr(ValidationException("Invalid IPv4 range")), "Invalid IPv4 range"},
        {std::make_exception_ptr(TestApiException("x")), "api: x"},
        {std::make_exception_ptr(std::runtime_error("std failure")), "std failure"},
        {std::make_exception_ptr(7), "Unknown error"},
    };
    for (const auto& [error, expected] : table) EXPECT_EQ(errorText(error), expected);
}
