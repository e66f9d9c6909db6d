/*
 * Tests the store's on-disk behaviour by crafting data files byte by byte with the store_file
 * helpers, opening the store in a temporary directory, and comparing file bytes, modes and printed
 * messages with what is expected. The fixture takes every path from KeyValueStore::filesIn and
 * captures stdout around each opening so recovery messages can be checked. Puts go through a
 * wrapper that fails the test when the store reports an error, unless a test passes its own
 * callback. The cases cover first opening, append format, recovery of damaged tails and the copies
 * kept of them, undecodable frames, compaction after 60 stale frames, interrupted compaction, a
 * lock held elsewhere, refused values, file-size limits and puts made from inside a put's
 * callback.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/toolkit/store/lock_holder.h"
#include "tests/toolkit/store/private_store_files.h"
#include "tests/toolkit/store/store_file_builder.h"
#include "toolkit/store/key_value_store.h"
#include "toolkit/store/store_open_error.h"
#include "toolkit/store/store_value_error.h"

namespace {

using Json = nlohmann::ordered_json;
using namespace store_file;

// Keys used across the tests; frame() writes each as a text key with a one-byte length.
const char* kRangesTag = "NetworkRangesCubit";
const char* kSettingsTag = "SettingsCubit";
const char* kColumnsTag = "MinerListSettingsCubit";

// One range whose query is the argument: records that differ only in query let a test tell an
// older record of the same key from a newer one.
Json rangesRecord(const std::string& query) {
    return Json{{"ranges", Json::array({Json{{"query", query}, {"description", ""}, {"isSelected", true},
                                             {"unlock", nullptr}, {"timeouts", nullptr}}})}};
}

// Each test gets a fresh QTemporaryDir, and the store lives in its store subdirectory, which
// exists only after craft or the store's first opening makes it.
class KeyValueStoreTest : public ::testing::Test {
protected:
    QString dir() const { return _dir.path() + QStringLiteral("/store"); }
    // Data, lock and compaction-copy paths all come from the store's own filesIn, so the tests
    // follow whatever names it uses.
    KeyValueStore::Files files() const { return KeyValueStore::filesIn(dir()); }
    std::string dataPath() const { return files().data.toStdString(); }
    std::string data() const { return readFile(dataPath()); }

    // Writes a data file (and its directory) before the store opens it.
    void craft(const std::string& bytes) const {
        // The directory is made first because writeFile opens the file with std::ofstream, which
        // creates no directories.
        QDir().mkpath(dir());
        writeFile(dataPath(), bytes);
    }

    // Opens the store, returning what it printed.
    std::shared_ptr<KeyValueStore> open(std::string* printed = nullptr) const {
        ::testing::internal::CaptureStdout();
        std::shared_ptr<KeyValueStore> store;
        // The capture is ended on both paths, on a throw before rethrowing, so it never stays open
        // past this call and a later capture in the same test can start.
        try {
            store = KeyValueStore::open(dir());
        } catch (...) {
            const std::string out = ::testing::internal::GetCapturedStdout();
            if (printed) *printed = out;
            throw;
        }
        const std::string out = ::testing::internal::GetCapturedStdout();
        if (printed) *printed = out;
        return store;
    }

    // The store calls the callback when a put fails, so any call here is a test failure; tests
    // that expect a failing put call store.put themselves.
    static void put(KeyValueStore& store, const char* key, const Json& value) {
        store.put(QString::fromLatin1(key), value, [](std::exception_ptr) { ADD_FAILURE() << "write failed"; });
    }

    QStringList damagedCopies() const {
        // Recovery names each copy of a damaged data file after the data file plus ".damaged-" and
        // a suffix, and the data file here is toolkit_state.db.
        return QDir(dir()).entryList({QStringLiteral("toolkit_state.db.damaged-*")}, QDir::Files);
    }

    QTemporaryDir _dir;
};

// A first opening prints nothing, holds no records and leaves no compaction copy.
TEST_F(KeyValueStoreTest, FirstOpeningCreatesAnEmptyDataFileAndLockFileThatOnlyTheUserCanRead) {
    std::string printed;
    auto store = open(&printed);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(store->liveCount(), 0U);
    ASSERT_NO_FATAL_FAILURE(expectEmptyPrivateFiles(dir(), {files().data, files().lock}));
    EXPECT_FALSE(QFileInfo::exists(files().compactionCopy));
}

TEST_F(KeyValueStoreTest, FilesOfLooserModesAreTightenedAtOpening) {
    QDir().mkpath(dir());
    ::chmod(dir().toLocal8Bit().constData(), 0755);
    craft(frame(kRangesTag, rangesRecord("10.0.0.1")));
    ::chmod(files().data.toLocal8Bit().constData(), 0644);
    auto store = open();
    struct stat st {};
    ASSERT_EQ(::stat(files().data.toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600U);
    ASSERT_EQ(::stat(dir().toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700U);
}

// Three puts to two keys: the second ranges put makes the first stale, so staleCount is 1 both
// before closing and after reopening, where it is counted again from the file.
TEST_F(KeyValueStoreTest, EachPutAppendsOneFrameInTheFileFormatAndSurvivesReopening) {
    const Json settings = Json{{"settings", Json{{"isolatesNumber", 2}, {"statisticsRefreshTime", 30.0}}}};
    {
        auto store = open();
        put(*store, kRangesTag, rangesRecord("10.0.0.1"));
        put(*store, kSettingsTag, settings);
        put(*store, kRangesTag, rangesRecord("10.0.0.2"));
        EXPECT_EQ(store->staleCount(), 1U);
    }
    EXPECT_EQ(data(), frame(kRangesTag, rangesRecord("10.0.0.1")) + frame(kSettingsTag, settings) +
                          frame(kRangesTag, rangesRecord("10.0.0.2")));

    auto store = open();
    EXPECT_EQ(store->get(QString::fromLatin1(kRangesTag)), rangesRecord("10.0.0.2"));
    const auto restored = store->get(QString::fromLatin1(kSettingsTag));
    ASSERT_TRUE(restored);
    // 2 and 30.0 keep their kinds across a reopen because the file tags them apart (tInt and
    // tDouble), even though both are stored as doubles.
    EXPECT_TRUE((*restored)["settings"]["isolatesNumber"].is_number_integer());
    EXPECT_TRUE((*restored)["settings"]["statisticsRefreshTime"].is_number_float());
    EXPECT_EQ(store->staleCount(), 1U);
    EXPECT_FALSE(store->get(QStringLiteral("missing")));
}

// A write cut short at any byte of the last frame, or a byte of it damaged,
// loses that frame only: the previous record of its key comes back.
TEST_F(KeyValueStoreTest, ADamagedLastFrameIsCutAfterKeepingACopyAndThePreviousRecordReturns) {
    const std::string first = frame(kRangesTag, rangesRecord("10.0.0.1"));
    const std::string other = frame(kColumnsTag, Json{{"columnsConfiguration", Json::array()}});
    const std::string last = frame(kRangesTag, rangesRecord("10.0.0.2"));
    const std::string good = first + other;

    std::vector<std::pair<std::string, std::string>> cases;
    // Every proper prefix of the last frame, 1 byte up to one short of whole; a cut at 0 would
    // leave a whole file.
    for (std::size_t cut = 1; cut < last.size(); ++cut) {
        cases.emplace_back("cut after byte " + std::to_string(cut), good + last.substr(0, cut));
    }
    for (std::size_t at = 0; at < last.size(); ++at) {
        std::string damaged = last;
        // Flipping 0x40 in each byte in turn hits the length, key, value or checksum; the test
        // expects every one of them to be taken as damage.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x40);
        cases.emplace_back("byte " + std::to_string(at) + " changed", good + damaged);
    }
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // Each case starts in an empty directory, or copies from earlier cases would break the
        // count of exactly one copy.
        QDir(dir()).removeRecursively();
        craft(bytes);
        std::string printed;
        {
            auto store = open(&printed);
            EXPECT_EQ(printed, "Recovering corrupted box.\n");
            EXPECT_EQ(store->get(QString::fromLatin1(kRangesTag)), rangesRecord("10.0.0.1"));
            EXPECT_TRUE(store->get(QString::fromLatin1(kColumnsTag)));
            EXPECT_EQ(data(), good);
            const QStringList copies = damagedCopies();
            ASSERT_EQ(copies.size(), 1);
            // The kept copy holds the whole damaged file, torn tail included, as it was before the
            // cut.
            EXPECT_EQ(readFile(QDir(dir()).filePath(copies[0]).toStdString()), bytes);
            // Writing goes on from the cut.
            put(*store, kRangesTag, rangesRecord("10.0.0.3"));
        }
        EXPECT_EQ(data(), good + frame(kRangesTag, rangesRecord("10.0.0.3")));
        auto reopened = open(&printed);
        // A reopening after the cut and one more put prints nothing, so the file written from the
        // cut on is whole.
        EXPECT_EQ(printed, "");
        EXPECT_EQ(reopened->get(QString::fromLatin1(kRangesTag)), rangesRecord("10.0.0.3"));
    }
}

// Every recovery keeps a copy of the damaged file, but only the newest few
// stay beside the store; files of other names are left alone.
TEST_F(KeyValueStoreTest, OnlyTheNewestCopiesOfDamagedFilesAreKept) {
    QDir().mkpath(dir());
    const QString prefix = files().data + QStringLiteral(".damaged-");
    const std::string older = "a copy of an earlier start";
    // A copy left from an earlier start is counted among the kept copies and, as the expected list
    // shows, is the first to be dropped once the cap is passed.
    writeFile((prefix + QStringLiteral("19990101-000000-000")).toStdString(), older);
    // A name that does not follow the copy pattern must survive every round.
    writeFile((prefix + QStringLiteral("notes")).toStdString(), "not a copy");
    std::vector<std::string> kept = {older};
    for (int round = 1; round <= 6; ++round) {
        SCOPED_TRACE(round);
        // A torn last frame, different in every round.
        const std::string bytes = frame(kRangesTag, rangesRecord("10.0.0.1")) +
                                  frame(kRangesTag, rangesRecord("10.0.0." + std::to_string(round))).substr(0, 9);
        craft(bytes);
        open();
        kept.push_back(bytes);
        // The expected contents mirror the store's cap: once there are more than
        // keptDamagedCopies, the oldest entry goes.
        if (kept.size() > static_cast<std::size_t>(KeyValueStore::keptDamagedCopies)) kept.erase(kept.begin());

        QStringList copies = damagedCopies();
        ASSERT_TRUE(copies.removeOne(QStringLiteral("toolkit_state.db.damaged-notes")));
        std::multiset<std::string> contents;
        for (const QString& copy : copies) {
            const std::string path = QDir(dir()).filePath(copy).toStdString();
            contents.insert(readFile(path));
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            // Only the copies the store wrote are checked for 0600; the one made by writeFile
            // keeps whatever mode it was given.
            if (readFile(path) != older) EXPECT_EQ(st.st_mode & 0777, 0600U);
        }
        EXPECT_EQ(contents, std::multiset<std::string>(kept.begin(), kept.end()));
    }
}

TEST_F(KeyValueStoreTest, EveryFrameAfterTheFirstBadOneIsDropped) {
    const std::string first = frame(kRangesTag, rangesRecord("10.0.0.1"));
    std::string bad = frame(kSettingsTag, Json::object());
    // Flipping bit 0 of the last byte breaks only the checksum; the length still points at the
    // next good frame, yet the store is expected to drop that frame too.
    bad.back() = static_cast<char>(bad.back() ^ 1);
    craft(first + bad + frame(kRangesTag, rangesRecord("10.0.0.9")));
    std::string printed;
    auto store = open(&printed);
    EXPECT_EQ(printed, "Recovering corrupted box.\n");
    EXPECT_EQ(store->get(QString::fromLatin1(kRangesTag)), rangesRecord("10.0.0.1"));
    EXPECT_FALSE(store->get(QString::fromLatin1(kSettingsTag)));
    EXPECT_EQ(data(), first);
}

TEST_F(KeyValueStoreTest, AFrameWithAGoodChecksumThatCannotBeDecodedFailsTheOpeningAndLeavesTheFile) {
    const std::string good = frame(kRangesTag, rangesRecord("10.0.0.1"));
    const struct {
        const char* name;
        std::string frame;
        std::string message;
    } cases[] = {
        {"unknown tag", frame(kSettingsTag, std::string("\x0c")),
         "Cannot read, unknown typeId: 12. Did you forget to register an adapter?"},
        {"unknown key kind", frameWithKeyBytes("\x02" + u32(1), tNull()), "Unknown key kind 2"},
        {"value past the frame", frame(kSettingsTag, "\x04" + u32(50) + "abc"), "A value runs past the end of its frame"},
        {"key past the frame", frameWithKeyBytes(std::string("\x01\x20") + "ab", ""), "A key runs past the end of its frame"},
    };
    // Each case has a good checksum but bad contents: tag 0x0c (12) is not a value tag, key kind 2
    // is neither 0 (integer key) nor 1 (text key), a text claims 50 bytes where 3 follow, and a
    // text key claims 0x20 bytes where 2 follow.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir()).removeRecursively();
        // A torn tail after the bad frame is not cut either.
        const std::string bytes = good + c.frame + good + "\x10\x00";
        craft(bytes);
        try {
            open();
            ADD_FAILURE() << "opened";
        } catch (const StoreOpenError& e) {
            EXPECT_EQ(e.reason(), StoreOpenError::Reason::damaged);
            EXPECT_EQ(e.path(), files().data);
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // The file is left byte for byte as crafted, good frames after the bad one and the torn
        // tail included, and no copy is made.
        EXPECT_EQ(data(), bytes);
        EXPECT_TRUE(damagedCopies().isEmpty());
        // The lock was given back.
        const int fd = ::open(files().lock.toLocal8Bit().constData(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // A non-blocking flock on a new descriptor succeeds only if the failed opening let go of
        // its lock.
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        ::close(fd);
    }
}

TEST_F(KeyValueStoreTest, IntegerKeysAndDeletionsOfOtherWritersAreReadAndKeptByCompaction) {
    const std::string intKey = intKeyFrame(7, tText("seven"));
    // "gone" gets a null value and then a deletion (a frame with no value), followed by an integer
    // key 7 and a ranges record; that leaves two live keys.
    craft(frame("gone", tNull()) + frame("gone", std::string()) + intKey + frame(kRangesTag, rangesRecord("10.0.0.1")));
    auto store = open();
    EXPECT_FALSE(store->get(QStringLiteral("gone")));
    EXPECT_EQ(store->liveCount(), 2U);
    EXPECT_EQ(store->staleCount(), 1U);
    // The deletion made one frame stale: the 60th put is the 61st stale frame.
    for (int i = 0; i < 60; ++i) put(*store, kRangesTag, rangesRecord("10.0.0." + std::to_string(i)));
    EXPECT_EQ(store->staleCount(), 0U);
    // Compaction keeps the integer-key frame byte for byte and drops both "gone" frames; the
    // expected bytes put each key's frame in the order of that key's latest frame in the file.
    EXPECT_EQ(data(), intKey + frame(kRangesTag, rangesRecord("10.0.0.59")));
}

TEST_F(KeyValueStoreTest, TheSixtyFirstStaleFrameCompactsTheFileToOneFramePerKey) {
    auto store = open();
    put(*store, kSettingsTag, Json{{"settings", Json::object()}});
    put(*store, kRangesTag, rangesRecord("10.0.0.0"));
    put(*store, kColumnsTag, Json{{"columnsConfiguration", Json::array()}});
    // 3 puts of different keys, then 60 more ranges puts: each makes one earlier ranges frame
    // stale, giving 60 stale frames out of 63.
    for (int i = 1; i <= 60; ++i) put(*store, kRangesTag, rangesRecord("10.0.0." + std::to_string(i)));
    EXPECT_EQ(store->staleCount(), 60U);
    EXPECT_EQ(parse(data()).size(), 63U);

    put(*store, kRangesTag, rangesRecord("10.0.0.61"));
    EXPECT_EQ(store->staleCount(), 0U);
    // The compaction copy is gone once compaction has finished.
    EXPECT_FALSE(QFileInfo::exists(files().compactionCopy));
    EXPECT_EQ(data(), frame(kSettingsTag, Json{{"settings", Json::object()}}) +
                          frame(kColumnsTag, Json{{"columnsConfiguration", Json::array()}}) +
                          frame(kRangesTag, rangesRecord("10.0.0.61")));

    // Writing goes on at the end of the compacted file.
    put(*store, kSettingsTag, Json{{"settings", Json{{"a", 1}}}});
    store.reset();
    auto reopened = open();
    EXPECT_EQ(reopened->get(QString::fromLatin1(kRangesTag)), rangesRecord("10.0.0.61"));
    EXPECT_EQ(reopened->get(QString::fromLatin1(kSettingsTag)), (Json{{"settings", Json{{"a", 1}}}}));
    // The 3 compacted frames plus the settings put after them.
    EXPECT_EQ(parse(data()).size(), 4U);
}

TEST_F(KeyValueStoreTest, FramesMadeStaleAtLoadingCountTowardCompaction) {
    std::string bytes = frame(kSettingsTag, Json::object()) + frame(kColumnsTag, Json::object());
    // Settings, columns and 59 ranges frames (i = 0 to 58): 58 ranges frames are stale at loading.
    for (int i = 0; i <= 58; ++i) bytes += frame(kRangesTag, rangesRecord("10.0.1." + std::to_string(i)));
    craft(bytes);
    auto store = open();
    EXPECT_EQ(store->staleCount(), 58U);
    put(*store, kRangesTag, rangesRecord("10.0.2.1"));
    put(*store, kRangesTag, rangesRecord("10.0.2.2"));
    // Two puts bring the stale count to 60 over 63 frames; the third makes 61 and compacts the
    // file down to one frame per key.
    EXPECT_EQ(parse(data()).size(), 63U);
    put(*store, kRangesTag, rangesRecord("10.0.2.3"));
    EXPECT_EQ(parse(data()).size(), 3U);
}

TEST_F(KeyValueStoreTest, AnInterruptedCompactionIsFinishedOrUndoneAtOpening) {
    const std::string bytes = frame(kRangesTag, rangesRecord("10.0.0.1"));
    {
        SCOPED_TRACE("only the copy: it becomes the data file");
        QDir().mkpath(dir());
        writeFile(files().compactionCopy.toStdString(), bytes);
        std::string printed;
        auto store = open(&printed);
        // With no data file, the copy is taken as a finished compaction and becomes the data file.
        EXPECT_EQ(printed, "Restoring compacted file.\n");
        EXPECT_EQ(store->get(QString::fromLatin1(kRangesTag)), rangesRecord("10.0.0.1"));
        EXPECT_EQ(data(), bytes);
        EXPECT_FALSE(QFileInfo::exists(files().compactionCopy));
    }
    {
        SCOPED_TRACE("both: the copy is dropped");
        writeFile(files().compactionCopy.toStdString(), frame(kRangesTag, rangesRecord("10.0.0.2")));
        std::string printed;
        auto store = open(&printed);
        EXPECT_EQ(printed, "");
        EXPECT_EQ(store->get(QString::fromLatin1(kRangesTag)), rangesRecord("10.0.0.1"));
        EXPECT_FALSE(QFileInfo::exists(files().compactionCopy));
    }
}

TEST_F(KeyValueStoreTest, ALockHeldByAnotherProcessFailsTheOpeningAtOnceAndTouchesNothing) {
    const std::string bytes = frame(kRangesTag, rangesRecord("10.0.0.1"));
    craft(bytes);
    // A leftover compaction copy stays too: it may be the other process's.
    writeFile(files().compactionCopy.toStdString(), "partial");
    // The lock is taken by a forked child, so it belongs to another process rather than to this
    // one.
    store_file::LockHolder holder(files().lock);
    ASSERT_TRUE(holder.locked());
    try {
        open();
        ADD_FAILURE() << "opened";
    } catch (const StoreOpenError& e) {
        EXPECT_EQ(e.reason(), StoreOpenError::Reason::locked);
        EXPECT_EQ(e.path(), files().lock);
        // The failure carries the lock path and a stack trace as well as the reason.
        EXPECT_FALSE(e.stackTrace().isEmpty());
    }
    EXPECT_EQ(data(), bytes);
    EXPECT_TRUE(QFileInfo::exists(files().compactionCopy));

    // Once the child has exited, its lock is released and the same files open normally.
    holder.stop();
    auto store = open();
    EXPECT_EQ(store->get(QString::fromLatin1(kRangesTag)), rangesRecord("10.0.0.1"));
}

TEST_F(KeyValueStoreTest, ARecordWithANumberThatIsNotFiniteIsRefusedAndChangesNothing) {
    auto store = open();
    put(*store, kSettingsTag, Json{{"settings", Json{{"t", 1.5}}}});
    const std::string before = data();
    std::exception_ptr failure;
    // A NaN inside the record makes the put fail through its callback with StoreValueError.
    store->put(QString::fromLatin1(kSettingsTag), Json{{"settings", Json{{"t", std::numeric_limits<double>::quiet_NaN()}}}},
               [&](std::exception_ptr e) { failure = e; });
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), StoreValueError);
    EXPECT_EQ(data(), before);
    EXPECT_EQ(store->get(QString::fromLatin1(kSettingsTag)), (Json{{"settings", Json{{"t", 1.5}}}}));
    // The refused put neither appends a frame nor makes the earlier record stale.
    EXPECT_EQ(store->staleCount(), 0U);
}

// The file-size limit makes the write itself fail.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored first so that passing RLIMIT_FSIZE makes write fail with EFBIG ("File too
    // large") instead of ending the process; the old handler and limit are kept for the
    // destructor. The limit holds for every file this process writes while it is in force.
    explicit FileSizeLimit(rlim_t bytes) {
        _handler = ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &_old);
        rlimit limit = _old;
        // Only the soft limit is lowered, so the destructor can raise it back to the old value.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &_old);
        ::signal(SIGXFSZ, _handler);
    }

private:
    rlimit _old{};
    sighandler_t _handler;
};

TEST_F(KeyValueStoreTest, AFailedWriteIsCutBackAndTheNextWriteStoresTheStateAgain) {
    auto store = open();
    put(*store, kRangesTag, rangesRecord("10.0.0.1"));
    const std::string before = data();
    std::exception_ptr failure;
    {
        // The new frame is far longer than 10 bytes, so at most its first 10 bytes reach the file
        // before the write fails.
        FileSizeLimit limit(before.size() + 10);
        store->put(QString::fromLatin1(kRangesTag), rangesRecord("10.0.0.2"), [&](std::exception_ptr e) { failure = e; });
    }
    ASSERT_TRUE(failure);
    // The part of the frame that was written is cut away, leaving the file as it was before the
    // put.
    EXPECT_EQ(data(), before);
    EXPECT_EQ(store->get(QString::fromLatin1(kRangesTag)), rangesRecord("10.0.0.1"));

    put(*store, kRangesTag, rangesRecord("10.0.0.3"));
    store.reset();
    std::string printed;
    auto reopened = open(&printed);
    // A clean reopening shows that no partial frame is left between the first record and the one
    // written after the limit was lifted.
    EXPECT_EQ(printed, "");
    EXPECT_EQ(reopened->get(QString::fromLatin1(kRangesTag)), rangesRecord("10.0.0.3"));
}

// On a full disk the copy of a damaged file is given up, not the start: what
// was written of it is removed and the tail is cut all the same (cutting
// needs no space).
TEST_F(KeyValueStoreTest, ADamagedTailIsCutWithoutACopyWhenTheCopyCannotBeWritten) {
    // A large first frame and a 5000-byte torn tail make the size of the damaged copy far larger
    // than the limits below.
    const std::string first = frame(kRangesTag, Json{{"ranges", Json::array()}, {"note", std::string(3000, 'a')}});
    const std::string other = frame(kColumnsTag, Json{{"columnsConfiguration", Json::array()}});
    const std::string good = first + other;
    const std::string torn = frame(kRangesTag, rangesRecord(std::string(6000, 'b'))).substr(0, 5000);
    const struct {
        const char* name;
        rlim_t limit;
        bool putFits;
    } cases[] = {
        {"the copy is cut short", good.size() + 2000, true},
        {"no file may grow", good.size() / 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir()).removeRecursively();
        craft(good + torn);
        std::string printed;
        std::string warned;
        std::shared_ptr<KeyValueStore> store;
        {
            FileSizeLimit limit(c.limit);
            ::testing::internal::CaptureStderr();
            try {
                store = open(&printed);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
            warned = ::testing::internal::GetCapturedStderr();
            // If opening threw, the failure is already recorded; continue leaves the scope, so the
            // limit is lifted before the next case.
            if (!store) continue;
            EXPECT_EQ(printed, "Recovering corrupted box.\n");
            // rfind with position 0 checks that the warning starts with this text, naming both the
            // data file and the copy's prefix.
            EXPECT_EQ(warned.rfind("Warning: could not keep a copy of the damaged file " + dataPath() + " as " +
                                       dataPath() + ".damaged-",
                                   0),
                      0U)
                << warned;
            EXPECT_NE(warned.find(": File too large\n"), std::string::npos) << warned;
            EXPECT_TRUE(damagedCopies().isEmpty());
            EXPECT_EQ(data(), good);
            // The expected record is read back from the first frame by the builder's own parser,
            // not rebuilt by hand.
            EXPECT_EQ(store->get(QString::fromLatin1(kRangesTag)), parse(first)[0].value);
            EXPECT_TRUE(store->get(QString::fromLatin1(kColumnsTag)));

            // A write that does not fit changes nothing either.
            bool failed = false;
            store->put(QString::fromLatin1(kSettingsTag), Json{{"settings", Json::object()}},
                       [&](std::exception_ptr) { failed = true; });
            EXPECT_EQ(failed, !c.putFits);
            EXPECT_EQ(data(), c.putFits ? good + frame(kSettingsTag, Json{{"settings", Json::object()}}) : good);
        }
        // The limit is lifted here, so this put must succeed whatever happened inside the scope.
        put(*store, kRangesTag, rangesRecord("10.0.0.3"));
        store.reset();
        auto reopened = open(&printed);
        EXPECT_EQ(printed, "");
        EXPECT_EQ(reopened->get(QString::fromLatin1(kRangesTag)), rangesRecord("10.0.0.3"));
        // The settings record survives the reopening only in the case where it fit under the
        // limit.
        EXPECT_EQ(reopened->contains(QString::fromLatin1(kSettingsTag)), c.putFits);
    }
}

TEST_F(KeyValueStoreTest, PutsMadeWhileAPutRunsAreServedInOrderAfterIt) {
    auto store = open();
    std::vector<int> order;
    // Infinity is refused, so this put fails and its callback runs; inside that callback a second
    // put is made.
    store->put(QString::fromLatin1(kSettingsTag), Json{{"t", std::numeric_limits<double>::infinity()}},
               [&](std::exception_ptr) {
                   order.push_back(1);
                   store->put(QString::fromLatin1(kSettingsTag), Json{{"t", 2}}, [&](std::exception_ptr) { order.push_back(99); });
                   order.push_back(2);
               });
    // The second put's callback would push 99 only on failure, and the outer callback ran to its
    // end: 1 then 2.
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // The nested record is stored by the time the outer put returns.
    EXPECT_EQ(store->get(QString::fromLatin1(kSettingsTag)), (Json{{"t", 2}}));
}

}  // namespace
