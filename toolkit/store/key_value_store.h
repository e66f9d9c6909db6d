#pragma once

#include <QString>

#include <nlohmann/json.hpp>
#include <tsl/ordered_map.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The program's persisted key-value store: one data file of frames, one per
// write, each [u32 length][key][tagged value][u32 CRC-32], appended and never
// rewritten in place; a compaction copy that exists only while the store
// compacts; and an empty lock file, locked with flock(2) while the store is open.
// The directory is kept at mode 0700 and the files at 0600 (they hold device
// passwords).
//
// Main thread only. Every call runs to its end before it returns; puts are
// served first in, first out (a put made from an error handler runs after the
// current one).
class KeyValueStore {
public:
    struct Files {
        QString directory;
        QString data;            // "toolkit_state.db"
        QString compactionCopy;  // "toolkit_state.db.compact"
        QString lock;            // "toolkit_state.db.lock"
    };
    using ErrorHandler = std::function<void(std::exception_ptr)>;

    // The file names of a store in the directory.
    static Files filesIn(const QString& directory);

    // Opens the store in the directory, creating the directory (and its
    // parents) when missing:
    // 1. takes the lock without waiting;
    // 2. with a data file, deletes a leftover compaction copy; with only the
    //    copy, prints "Restoring compacted file." and renames it; with neither,
    //    creates an empty data file;
    // 3. loads every frame. A damaged tail (a torn or unreadable frame) is cut
    //    after printing "Recovering corrupted box." and copying the whole file
    //    to "<data file>.damaged-<UTC time>" beside it; of these copies the
    //    newest keptDamagedCopies stay, older ones are removed. When the copy cannot
    //    be written (a full disk), what was written of it is removed, a warning
    //    naming it and the reason goes to standard error, and the tail is cut
    //    all the same.
    // Throws StoreOpenError: `locked` when another process holds the lock,
    // `damaged` for a frame with a good checksum that cannot be decoded (the
    // file is left as it is), `io` for the rest. The lock is released again on
    // failure.
    static std::shared_ptr<KeyValueStore> open(const QString& directory);

    // How many copies of damaged data files are kept beside the store.
    static constexpr int keptDamagedCopies = 3;

    // Closes the files and releases the lock.
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // The value last stored under a text key.
    std::optional<nlohmann::ordered_json> get(const QString& key) const;
    bool contains(const QString& key) const;

    // Appends a frame that sets the key. On failure (a value the store cannot
    // write, a failed write) nothing changes: the file is cut back, the previous
    // value stays, and the error goes to onError (without one, to standard
    // error). After a successful put the store compacts itself once more than
    // 60 frames are stale and stale frames exceed 15 % of the live keys.
    void put(const QString& key, nlohmann::ordered_json value, ErrorHandler onError = {});

    std::size_t liveCount() const { return _entries.size(); }
    // Frames replaced or deleted since loading or since the last compaction.
    std::size_t staleCount() const { return _stale; }
    const Files& files() const { return _files; }

    // The process-wide store that the state holders use (set by the entry point).
    static std::shared_ptr<KeyValueStore> instance();
    static void setInstance(std::shared_ptr<KeyValueStore> store);

private:
    struct Entry {
        std::uint64_t offset = 0;
        std::uint32_t length = 0;
        nlohmann::ordered_json value;
    };
    struct PendingPut {
        std::string keyBytes;
        nlohmann::ordered_json value;
        ErrorHandler onError;
    };

    explicit KeyValueStore(Files files);

    void load(const std::string& bytes);
    void cutDamagedTail(const std::string& bytes, std::uint64_t recoveryPoint);
    void keepDamagedCopy(const std::string& bytes) const;
    // Removes the copies of damaged files but the newest keptDamagedCopies.
    void removeOldDamagedCopies() const;
    void write(const PendingPut& put);
    bool shouldCompact() const;
    void compact();

    Files _files;
    int _fd = -1;
    int _lockFd = -1;
    std::uint64_t _writeOffset = 0;
    std::size_t _stale = 0;
    // By the encoded key (kind byte and key bytes), in order of first write.
    tsl::ordered_map<std::string, Entry> _entries;
    std::deque<PendingPut> _queue;
    bool _draining = false;
};
