/*
 * Shared fixtures for the holder tests. StoreFixture gives each test a temporary directory, opens
 * a key-value store there and reads the store's data file back as parsed frames. Recorder
 * subscribes to a Cubit and appends every state it publishes. Tests call craft before openStore to
 * seed the data file, then inspect frames, framesOf or lastRecord after their operations.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/toolkit/store/store_file_builder.h"
#include "toolkit/bloc/background_job.h"
#include "toolkit/bloc/cubit.h"
#include "toolkit/store/key_value_store.h"

namespace bloc_test {

using Json = nlohmann::ordered_json;

// A store in a temporary directory, with the frames its data file holds.
class StoreFixture : public ::testing::Test {
protected:
    QString dir() const { return _dir.path(); }
    std::string dataPath() const { return KeyValueStore::filesIn(dir()).data.toStdString(); }
    std::string data() const { return store_file::readFile(dataPath()); }
    std::vector<store_file::Frame> frames() const { return store_file::parse(data()); }
    // Re-reads and re-parses the whole data file on each call, then counts the frames whose key
    // matches exactly.
    size_t framesOf(const std::string& key) const {
        size_t n = 0;
        for (const auto& f : frames()) n += f.key == key ? 1 : 0;
        return n;
    }
    Json lastRecord(const std::string& key) const { return store_file::lastRecord(frames(), key); }

    // Data-file content written before the store opens.
    void craft(const std::string& bytes) const { store_file::writeFile(dataPath(), bytes); }

    std::shared_ptr<KeyValueStore> openStore() {
        // Drops the fixture's reference to any earlier store before the reopen, so that store is
        // not held alongside the new one on the same directory.
        _store.reset();
        _store = KeyValueStore::open(dir());
        return _store;
    }

    void TearDown() override {
        // No sort may outlive the test's objects.
        BackgroundJob::waitForAll();
        // The short spin lets publications queued by the finished jobs run now, while the
        // fixture's members still exist.
        test_support::spinFor(std::chrono::milliseconds(1));
    }

    QTemporaryDir _dir;
    std::shared_ptr<KeyValueStore> _store;
};

// Every state a holder publishes, in arrival order.
template <typename State>
class Recorder {
public:
    explicit Recorder(Cubit<State>& cubit)
        : _subscription(cubit.listen([this](const State& s) { states.push_back(s); })) {}
    bool waitFor(size_t count) {
        // Spins the event loop until at least count states have arrived and returns spinUntil's
        // result, which tests wrap in ASSERT_TRUE.
        return test_support::spinUntil([&] { return states.size() >= count; });
    }
    std::vector<State> states;

private:
    StreamSubscription _subscription;
};

}  // namespace bloc_test
