/*
 * Implements a single-process key-value store kept as an append-only file of frames. Each frame
 * holds a little-endian length, a key, a tagged value and a CRC-32. open() takes an exclusive
 * flock on a lock file, settles any leftover compaction copy, then reads the whole data file and
 * replays it in load(). Replay keeps the last frame per key in memory and cuts a torn tail after
 * saving a copy of the file. put() queues values and writes each frame at _writeOffset. Once
 * overwritten or deleted frames pile up, compact() copies the live frames to a fresh file and
 * renames it over the data file.
 */
#include "toolkit/store/key_value_store.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "toolkit/store/crc32.h"
#include "toolkit/store/store_format_error.h"
#include "toolkit/store/store_open_error.h"
#include "toolkit/store/store_value_error.h"
#include "toolkit/store/tagged_value_codec.h"

namespace {

using Json = nlohmann::ordered_json;
using Reason = StoreOpenError::Reason;

// Chunk size for copying frames during compaction. A frame longer than this is copied in several
// chunks.
constexpr std::size_t kCompactionReadSize = 64000;
// Compaction needs more than this many stale frames, so small stores never compact.
constexpr std::size_t kCompactionStaleMinimum = 60;
// Example: 500 live entries and 76 stale frames give 0.152, so the store compacts. 70 stale frames
// give 0.14, so it does not.
constexpr double kCompactionStaleRatio = 0.15;
// Integer keys are a kind byte plus 4 bytes. load() accepts them, but put() only ever writes text
// keys.
constexpr unsigned char kIntKey = 0;
// Text keys are this byte, a one-byte length, then UTF-8. Example: "ab" becomes {1, 2, 'a', 'b'}.
constexpr unsigned char kTextKey = 1;

std::shared_ptr<KeyValueStore>& processStore() {
    // A function-local static, created on first use, so no static-order problem arises.
    static std::shared_ptr<KeyValueStore> store;
    return store;
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray nativePath(const QString& path) { return QFile::encodeName(path); }

void print(const char* line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Little-endian. Example: bytes 0x10 0x00 0x00 0x00 read as 16.
std::uint32_t readU32(const char* p) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

void appendU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFFU));
}

void setU32(std::string& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFFU);
}

std::string textKeyBytes(const QString& key) {
    const QByteArray utf8 = key.toUtf8();
    // The length must fit the one-byte length field, so longer keys are refused before any frame
    // is made.
    if (utf8.size() > 255) throw StoreValueError("A key is longer than 255 bytes");
    std::string bytes;
    bytes.push_back(static_cast<char>(kTextKey));
    bytes.push_back(static_cast<char>(utf8.size()));
    bytes.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    return bytes;
}

std::string encodeFrame(const std::string& keyBytes, const Json& value) {
    // Four placeholder bytes for the length, which is known only after the value is encoded.
    std::string frame(4, '\0');
    frame.append(keyBytes);
    TaggedValueCodec::encode(value, frame);
    // The length counts the CRC that is still to be appended, so the check covers the final size.
    if (frame.size() + 4 > 0xFFFFFFFFULL) throw StoreValueError("A value is too large to store");
    // Example: a 4-byte key and a 3-byte value give 11 bytes so far, so the length is 15 and the
    // frame is 15 bytes long.
    setU32(frame, 0, static_cast<std::uint32_t>(frame.size() + 4));
    // The CRC covers the length, key and value. It does not cover the offset, so compaction can
    // copy frames byte for byte.
    appendU32(frame, crc32(frame.data(), frame.size()));
    return frame;
}

// Only regular files are brought to 0600; a file of another kind keeps its mode.
void restrictMode(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) != 0600) ::fchmod(fd, 0600);
}

bool exists(const QString& path) {
    struct stat st {};
    // True for any kind of file, including a directory.
    return ::stat(nativePath(path).constData(), &st) == 0;
}

bool writeAll(int fd, const char* data, std::size_t size, std::uint64_t offset, int* error) {
    while (size > 0) {
        // pwrite at an explicit offset leaves the descriptor's file position alone. Every write
        // goes through _writeOffset instead.
        const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0) {
            // Interrupted calls retry. A zero-byte write would loop forever, so it is reported as
            // EIO.
            if (errno == EINTR) continue;
            *error = errno;
            return false;
        }
        if (n == 0) {
            *error = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// Reads up to size bytes at offset; fewer only at the end of the file.
ssize_t readAt(int fd, char* data, std::size_t size, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            // Returns -1 with errno set. A short count means the end of the file.
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Syncing the directory makes created, renamed or removed names durable. The callers shown here
// ignore the result.
bool syncDirectory(const QString& directory) {
    const int fd = ::open(nativePath(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

class FileCloser {
public:
    explicit FileCloser(int& fd) : _fd(fd) {}
    ~FileCloser() {
        if (_armed && _fd >= 0) {
            ::close(_fd);
            _fd = -1;
        }
    }
    void release() { _armed = false; }

private:
    int& _fd;
    bool _armed = true;
};

}  // namespace

// The data file and its ".compact" and ".lock" siblings all sit in the same directory.
KeyValueStore::Files KeyValueStore::filesIn(const QString& directory) {
    const QDir dir(directory);
    const QString data = dir.filePath(QStringLiteral("toolkit_state.db"));
    return Files{directory, data, data + QStringLiteral(".compact"), data + QStringLiteral(".lock")};
}

KeyValueStore::KeyValueStore(Files files) : _files(std::move(files)) {}

KeyValueStore::~KeyValueStore() {
    // Closing the lock descriptor releases the flock, so another process can open the store.
    if (_fd >= 0) ::close(_fd);
    if (_lockFd >= 0) ::close(_lockFd);
}

std::shared_ptr<KeyValueStore> KeyValueStore::open(const QString& directory) {
    // The store is held from the start. Any throw below destroys it, and its destructor closes
    // whatever was opened, including the lock.
    std::shared_ptr<KeyValueStore> store(new KeyValueStore(filesIn(directory)));
    const Files& f = store->_files;

    if (!QDir().mkpath(directory)) {
        throw StoreOpenError(Reason::io, directory, QStringLiteral("Could not create the directory %1").arg(directory));
    }
    ::chmod(nativePath(directory).constData(), 0700);

    // The lock comes first: a second instance must not touch the files of a
    // running one (its compaction copy above all).
    store->_lockFd = ::open(nativePath(f.lock).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (store->_lockFd < 0) {
        const int error = errno;
        throw StoreOpenError(Reason::io, f.lock,
                             QStringLiteral("Could not open the lock file %1: %2").arg(f.lock, systemError(error)));
    }
    restrictMode(store->_lockFd);
    if (::flock(store->_lockFd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        // Only a lock already held elsewhere counts as locked. Any other flock failure is an io
        // failure.
        const Reason reason = error == EWOULDBLOCK ? Reason::locked : Reason::io;
        throw StoreOpenError(reason, f.lock,
                             QStringLiteral("Could not lock %1: %2").arg(f.lock, systemError(error)));
    }

    if (exists(f.data)) {
        // With the data file present, a leftover copy is incomplete, since rename is what replaces
        // the data, so it is deleted.
        if (exists(f.compactionCopy)) ::unlink(nativePath(f.compactionCopy).constData());
    } else if (exists(f.compactionCopy)) {
        // With no data file but a copy present, the copy becomes the data file.
        print("Restoring compacted file.");
        if (::rename(nativePath(f.compactionCopy).constData(), nativePath(f.data).constData()) != 0) {
            const int error = errno;
            throw StoreOpenError(Reason::io, f.compactionCopy,
                                 QStringLiteral("Could not restore %1: %2").arg(f.compactionCopy, systemError(error)));
        }
    }

    // O_CREAT lets a first start begin with an empty file. Loading an empty file gives no entries
    // and _writeOffset 0.
    store->_fd = ::open(nativePath(f.data).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (store->_fd < 0) {
        const int error = errno;
        throw StoreOpenError(Reason::io, f.data,
                             QStringLiteral("Could not open %1: %2").arg(f.data, systemError(error)));
    }
    restrictMode(store->_fd);

    struct stat st {};
    if (::fstat(store->_fd, &st) != 0) {
        const int error = errno;
        throw StoreOpenError(Reason::io, f.data, QStringLiteral("Could not read %1: %2").arg(f.data, systemError(error)));
    }
    // The whole file is read at once, sized from fstat.
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    const ssize_t n = readAt(store->_fd, bytes.data(), bytes.size(), 0);
    if (n < 0) {
        const int error = errno;
        throw StoreOpenError(Reason::io, f.data, QStringLiteral("Could not read %1: %2").arg(f.data, systemError(error)));
    }
    // The file may hold fewer bytes than fstat reported. Only what was read gets replayed.
    bytes.resize(static_cast<std::size_t>(n));

    store->load(bytes);
    return store;
}

void KeyValueStore::load(const std::string& bytes) {
    const std::size_t size = bytes.size();
    const char* data = bytes.data();
    std::size_t pos = 0;
    // Replay stops at the first frame whose length or CRC fails. That frame and everything after
    // it count as a torn tail, not as damage.
    while (size - pos >= 4) {
        const std::uint32_t length = readU32(data + pos);
        // 8 is the smallest frame: the length plus the CRC. A length running past the end means
        // the frame was cut short.
        if (length < 8 || length > size - pos) break;
        const std::size_t crcAt = pos + length - 4;
        if (crc32(data + pos, length - 4) != readU32(data + crcAt)) break;

        // A frame whose CRC matches but whose key or value cannot be parsed makes the whole file
        // damaged. The open then fails instead of cutting the tail.
        try {
            std::size_t cursor = pos + 4;
            if (cursor >= crcAt) throw StoreFormatError("A frame has no key");
            const unsigned char kind = static_cast<unsigned char>(data[cursor]);
            std::size_t keyEnd = 0;
            if (kind == kIntKey) {
                keyEnd = cursor + 1 + 4;
            } else if (kind == kTextKey) {
                if (cursor + 1 >= crcAt) throw StoreFormatError("A key runs past the end of its frame");
                keyEnd = cursor + 2 + static_cast<unsigned char>(data[cursor + 1]);
            } else {
                throw StoreFormatError("Unknown key kind " + std::to_string(kind));
            }
            if (keyEnd > crcAt) throw StoreFormatError("A key runs past the end of its frame");
            if (kind == kTextKey && !TaggedValueCodec::isValidUtf8(data + cursor + 2, keyEnd - cursor - 2)) {
                throw StoreFormatError("A key is not valid UTF-8");
            }
            std::string keyBytes(data + cursor, keyEnd - cursor);
            // A key with no value is a deletion. It adds to the stale count only if the key
            // existed.
            if (keyEnd == crcAt) {
                if (_entries.erase(keyBytes) > 0) ++_stale;
            } else {
                cursor = keyEnd;
                Json value = TaggedValueCodec::decode(data, cursor, crcAt);
                auto it = _entries.find(keyBytes);
                if (it != _entries.end()) {
                    // Each overwritten frame adds one stale frame, which shouldCompact weighs
                    // against the live count.
                    ++_stale;
                    it.value() = Entry{pos, length, std::move(value)};
                } else {
                    _entries.insert({std::move(keyBytes), Entry{pos, length, std::move(value)}});
                }
            }
        } catch (const StoreFormatError& e) {
            throw StoreOpenError(Reason::damaged, _files.data,
                                 QStringLiteral("%1 (frame at offset %2 of %3)")
                                     .arg(QString::fromStdString(e.what()))
                                     .arg(pos)
                                     .arg(_files.data));
        }
        pos += length;
    }
    // New frames go right after the last good frame. Any tail is cut to this point.
    _writeOffset = pos;
    // Example: a 100-byte file whose good frames end at 92 gets a copy kept and is cut to 92.
    // Fewer than 4 trailing bytes are cut too.
    if (pos < size) cutDamagedTail(bytes, pos);
}

void KeyValueStore::cutDamagedTail(const std::string& bytes, std::uint64_t recoveryPoint) {
    print("Recovering corrupted box.");
    keepDamagedCopy(bytes);
    // Cutting needs no space, and the frames before the cut stay as they are.
    if (::ftruncate(_fd, static_cast<off_t>(recoveryPoint)) != 0 || ::fsync(_fd) != 0) {
        const int error = errno;
        throw StoreOpenError(Reason::io, _files.data,
                             QStringLiteral("Could not cut the damaged tail of %1: %2").arg(_files.data, systemError(error)));
    }
}

// A copy of the whole file beside it, kept when it can be written: on a full
// disk the tail is cut without it.
void KeyValueStore::keepDamagedCopy(const std::string& bytes) const {
    // The UTC time to the millisecond names the copy, so newer copies sort after older ones.
    const QString stem = _files.data + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString copy = stem;
    int fd = -1;
    // Tries the plain name first, then "-1", "-2" and so on, but only while the name is already
    // taken. Any other open error stops the search.
    for (int n = 1; n <= 100; ++n) {
        fd = ::open(nativePath(copy).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) break;
        copy = stem + QStringLiteral("-%1").arg(n);
    }
    int error = 0;
    bool ok = fd >= 0;
    if (!ok) error = errno;
    if (ok) ok = writeAll(fd, bytes.data(), bytes.size(), 0, &error);
    // The comma operator records both the failure and its errno in one statement.
    if (ok && ::fsync(fd) != 0) ok = false, error = errno;
    if (fd >= 0) {
        // A close error counts only when everything before it succeeded, so the first error is the
        // one reported.
        if (::close(fd) != 0 && ok) ok = false, error = errno;
        // Only a copy made here is removed, never one of an earlier start.
        if (!ok) ::unlink(nativePath(copy).constData());
    }
    if (!ok) {
        const QByteArray warning = QStringLiteral("Warning: could not keep a copy of the damaged file %1 as %2: %3\n")
                                       .arg(_files.data, copy, systemError(error))
                                       .toLocal8Bit();
        std::fputs(warning.constData(), stderr);
        std::fflush(stderr);
        // With no copy kept, older copies are not pruned, and the tail is still cut by the caller.
        return;
    }
    removeOldDamagedCopies();
    // Makes the new copy's name, and the removals, durable.
    syncDirectory(_files.directory);
}

void KeyValueStore::removeOldDamagedCopies() const {
    // "<data>.damaged-<yyyyMMdd-HHmmss-zzz>[-<n>]": the time, then n (none
    // before 1) within the same millisecond, give the order.
    const QDir dir(_files.directory);
    const QString prefix = QFileInfo(_files.data).fileName() + QStringLiteral(".damaged-");
    // Only names with exactly this timestamp shape and an optional counter are considered. Other
    // files with the prefix are left alone.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{8}-\\d{6}-\\d{3})(?:-(\\d{1,9}))?$"));
    struct Copy {
        QString time;
        int n;
        QString name;
    };
    std::vector<Copy> copies;
    for (const QString& name : dir.entryList({prefix + QStringLiteral("*")}, QDir::Files | QDir::Hidden)) {
        const auto match = pattern.match(name.mid(prefix.size()));
        if (!match.hasMatch()) continue;
        copies.push_back({match.captured(1), match.captured(2).isEmpty() ? 0 : match.captured(2).toInt(), name});
    }
    // Nothing is removed while there are no more than keptDamagedCopies copies.
    if (copies.size() <= static_cast<std::size_t>(keptDamagedCopies)) return;
    std::sort(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
        // Newest first. The fixed-width digits compare as text in time order, and within the same
        // millisecond a higher counter is newer, with no counter counting as 0.
        return a.time != b.time ? a.time > b.time : a.n > b.n;
    });
    // Every copy after the first keptDamagedCopies is deleted. A failed unlink is ignored.
    for (std::size_t i = keptDamagedCopies; i < copies.size(); ++i) {
        ::unlink(nativePath(dir.filePath(copies[i].name)).constData());
    }
}

std::optional<nlohmann::ordered_json> KeyValueStore::get(const QString& key) const {
    const QByteArray utf8 = key.toUtf8();
    // Checked first so that a key too long to store reads as absent, instead of throwing from
    // textKeyBytes.
    if (utf8.size() > 255) return std::nullopt;
    const auto it = _entries.find(textKeyBytes(key));
    if (it == _entries.end()) return std::nullopt;
    // The value is returned by value, so callers get their own copy.
    return it->second.value;
}

bool KeyValueStore::contains(const QString& key) const { return get(key).has_value(); }

void KeyValueStore::put(const QString& key, nlohmann::ordered_json value, ErrorHandler onError) {
    std::string keyBytes;
    try {
        // A key too long to store goes to onError. Without a handler it is dropped silently.
        keyBytes = textKeyBytes(key);
    } catch (...) {
        if (onError) onError(std::current_exception());
        return;
    }
    _queue.push_back(PendingPut{std::move(keyBytes), std::move(value), std::move(onError)});
    // A put made while the queue is draining, for example from an onError handler, only queues its
    // value. The outer loop writes it in order.
    if (_draining) return;
    _draining = true;
    while (!_queue.empty()) {
        PendingPut next = std::move(_queue.front());
        _queue.pop_front();
        try {
            write(next);
        } catch (const std::exception& e) {
            try {
                if (next.onError) {
                    next.onError(std::current_exception());
                } else {
                    // Errors without a handler are printed. Errors thrown by a handler are
                    // swallowed, so the queue keeps draining.
                    std::fprintf(stderr, "Could not store a value: %s\n", e.what());
                }
            } catch (...) {
            }
        }
    }
    _draining = false;
}

void KeyValueStore::write(const PendingPut& put) {
    // Encoding comes first, so a value that is too large fails before the file is touched.
    const std::string frame = encodeFrame(put.keyBytes, put.value);
    if (_fd < 0) throw std::runtime_error("The store's data file is not open");
    int error = 0;
    if (!writeAll(_fd, frame.data(), frame.size(), _writeOffset, &error)) {
        // Nothing of a failed frame stays behind.
        if (::ftruncate(_fd, static_cast<off_t>(_writeOffset)) != 0) {
        }
        throw std::runtime_error(
            QStringLiteral("Could not write to %1: %2").arg(_files.data, systemError(error)).toStdString());
    }
    auto it = _entries.find(put.keyBytes);
    // Memory is updated only after the frame is on disk, so a failed write leaves the old value
    // readable.
    Entry entry{_writeOffset, static_cast<std::uint32_t>(frame.size()), put.value};
    if (it != _entries.end()) {
        ++_stale;
        it.value() = std::move(entry);
    } else {
        _entries.insert({put.keyBytes, std::move(entry)});
    }
    _writeOffset += frame.size();

    // Compaction errors are printed, not thrown, because the put itself has already succeeded.
    if (shouldCompact()) {
        try {
            compact();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
}

bool KeyValueStore::shouldCompact() const {
    // The stale count must exceed the minimum and also exceed the ratio of live entries.
    if (_stale <= kCompactionStaleMinimum || _entries.empty()) return false;
    return static_cast<double>(_stale) / static_cast<double>(_entries.size()) > kCompactionStaleRatio;
}

void KeyValueStore::compact() {
    std::vector<std::pair<std::uint64_t, std::string>> order;
    order.reserve(_entries.size());
    for (const auto& [key, entry] : _entries) order.emplace_back(entry.offset, key);
    // Sorting by old offset keeps the live frames in their original relative order in the copy.
    std::sort(order.begin(), order.end());

    const QByteArray copyPath = nativePath(_files.compactionCopy);
    int out = ::open(copyPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        throw std::runtime_error(QStringLiteral("Could not compact box: %1").arg(systemError(errno)).toStdString());
    }
    restrictMode(out);
    // Closes and deletes the partial copy, then throws. Nothing in memory has changed by this
    // point.
    auto fail = [&](const QString& message) {
        ::close(out);
        ::unlink(copyPath.constData());
        throw std::runtime_error(message.toStdString());
    };

    std::vector<std::pair<std::string, std::uint64_t>> newOffsets;
    newOffsets.reserve(order.size());
    std::string buffer(kCompactionReadSize, '\0');
    std::uint64_t written = 0;
    for (const auto& [offset, key] : order) {
        // Frames are copied byte for byte without decoding. Their length and CRC stay valid at the
        // new offset.
        const Entry& entry = _entries.at(key);
        // New offsets are collected here and applied only after the rename. Until then a failure
        // leaves the entries pointing into the old file that _fd still reads.
        newOffsets.emplace_back(key, written);
        std::uint64_t done = 0;
        while (done < entry.length) {
            const std::size_t chunk = static_cast<std::size_t>(
                std::min<std::uint64_t>(kCompactionReadSize, entry.length - done));
            const ssize_t n = readAt(_fd, buffer.data(), chunk, offset + done);
            if (n < 0) fail(QStringLiteral("Could not compact box: %1").arg(systemError(errno)));
            if (static_cast<std::size_t>(n) != chunk) fail(QStringLiteral("Could not compact box: Unexpected EOF."));
            int error = 0;
            if (!writeAll(out, buffer.data(), chunk, written, &error)) {
                fail(QStringLiteral("Could not compact box: %1").arg(systemError(error)));
            }
            done += chunk;
            written += chunk;
        }
    }
    // The copy and its name are on disk before it replaces the data file.
    if (::fsync(out) != 0) fail(QStringLiteral("Could not compact box: %1").arg(systemError(errno)));
    ::close(out);
    // The copy's name is on disk before the rename, so after a crash open() finds either the old
    // file or the copy.
    syncDirectory(_files.directory);
    if (::rename(copyPath.constData(), nativePath(_files.data).constData()) != 0) {
        const int error = errno;
        ::unlink(copyPath.constData());
        throw std::runtime_error(QStringLiteral("Could not compact box: %1").arg(systemError(error)).toStdString());
    }
    syncDirectory(_files.directory);

    // After the rename, _fd still refers to the old, now unlinked file, so the path is opened
    // again.
    const int reopened = ::open(nativePath(_files.data).constData(), O_RDWR | O_CLOEXEC);
    if (reopened < 0) {
        const int error = errno;
        ::close(_fd);
        // With no open file, later writes throw "The store's data file is not open" rather than
        // writing to the old file.
        _fd = -1;
        throw std::runtime_error(QStringLiteral("Could not reopen %1 after compaction: %2")
                                     .arg(_files.data, systemError(error))
                                     .toStdString());
    }
    ::close(_fd);
    _fd = reopened;
    for (const auto& [key, offset] : newOffsets) _entries.at(key).offset = offset;
    // The next frame goes at the end of the copied frames, and no stale frames remain.
    _writeOffset = written;
    _stale = 0;
}

std::shared_ptr<KeyValueStore> KeyValueStore::instance() { return processStore(); }

// Replaces the process-wide store. Passing nullptr clears it.
void KeyValueStore::setInstance(std::shared_ptr<KeyValueStore> store) { processStore() = std::move(store); }
