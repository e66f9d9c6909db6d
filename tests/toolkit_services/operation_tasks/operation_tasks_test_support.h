/*
 * Shared helpers for the operation-task tests. Small coroutine factories give FakeMiner hooks a
 * ready result, a thrown AppException or a wait on a gate. RecordingMiner installs succeeding
 * hooks that log their arguments into Received. The helpers mapOf and countOf build a MinersMap
 * keyed by ip() and count entries in a miner's call log. FakeDiscoverer answers discovery per
 * address from maps a test fills in, optionally held until a gate opens.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QString>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "tests/support/fake_miner.h"
#include "tests/support/test_support.h"
#include "tests/toolkit_services/tasks_engine/engine_test_support.h"
#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/models/common/unlock_method.h"
#include "toolkit_services/models/miners/base/miner_restart_response.h"
#include "toolkit_services/services/miner_discoverer/miner_discoverer.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "toolkit_services/util/completer.h"

namespace operation_test {

// Coroutines that FakeMiner hooks return.
inline QCoro::Task<void> succeed() { co_return; }
// The unreachable co_return makes this a coroutine, so the exception is raised when the task is
// awaited rather than when the hook is called.
inline QCoro::Task<void> failWith(QString message) { throw AppException(message, nullptr, true); co_return; }
// Suspends until the test completes the gate, which keeps an operation in flight for as long as
// the test needs.
inline QCoro::Task<void> waitFor(Completer<void> gate) { co_await gate.future(); }
inline QCoro::Task<MinerRestartResponse> answer(MinerRestartResponse response) { co_return response; }
// The same deferred throw as failWith, typed for hooks that return a restart response.
inline QCoro::Task<MinerRestartResponse> refuse(QString message) {
    throw AppException(message, nullptr, true);
    co_return MinerRestartResponse::none();
}

// What a fake miner was asked to do, with the arguments the tests look at.
struct Received {
    std::vector<UnlockMethod> unlocks;
    std::vector<bool> forces;
    std::vector<std::vector<std::optional<MinerPool>>> pools;
    std::vector<QString> apiKeys;
};

// A fake miner whose operations all succeed and record their arguments; an
// unlock marks the miner as attempted and unlocked. Hooks may be replaced.
class RecordingMiner : public FakeMiner {
public:
    using FakeMiner::FakeMiner;

    // Hooks are installed before the miner is handed out, so a test can replace any of them before
    // a task starts.
    static std::shared_ptr<RecordingMiner> create(QString ip, MinerTypeEnum type = MinerTypeEnum::quorrel,
                                                  std::optional<NetworkRange> range = std::nullopt) {
        auto miner = std::make_shared<RecordingMiner>(std::move(ip), type, std::move(range));
        miner->acceptEverything();
        return miner;
    }

    Received received;

private:
    void acceptEverything() {
        // Capturing a shared_ptr to the miner instead would keep the miner alive through its own
        // hooks.
        RecordingMiner* self = this;  // hooks live in the miner and die with it
        // Setting unlockAttempted and readings.unlocked lets code that runs after the unlock see
        // the miner as unlocked.
        onUnlock = [self](UnlockMethod method) {
            self->received.unlocks.push_back(method);
            self->unlockAttempted = true;
            self->readings.unlocked = true;
            return succeed();
        };
        onUpdateStatisticsInfo = [self](bool force) {
            self->received.forces.push_back(force);
            return succeed();
        };
        onChangePools = [self](std::vector<std::optional<MinerPool>> pools) {
            self->received.pools.push_back(pools);
            return answer(MinerRestartResponse::none());
        };
        onAddApiKey = [self](QString key, QString) {
            self->received.apiKeys.push_back(key);
            return succeed();
        };
        onDeleteApiKey = [self](QString key) {
            self->received.apiKeys.push_back(key);
            return succeed();
        };
        // These hooks record nothing. Removing firmware answers withReboot, while every other hook
        // answers none or plain success.
        onChangePassword = [](QString, QString) { return answer(MinerRestartResponse::none()); };
        onReboot = [] { return succeed(); };
        onRestart = [] { return succeed(); };
        onStart = [] { return succeed(); };
        onStop = [] { return succeed(); };
        onToggleFindMiner = [](bool) { return succeed(); };
        onResetAutotuneProfiles = [] { return succeed(); };
        onRemoveFirmware = [] { return answer(MinerRestartResponse::withReboot()); };
    }
};

// Keys each miner by ip(), so two miners with the same address would collide.
template <typename M>
inline MinersMap mapOf(const std::vector<std::shared_ptr<M>>& miners) {
    MinersMap map;
    for (const auto& miner : miners) map.insert({miner->ip(), miner});
    return map;
}

// Counts only exact matches of the call name in the miner's log.
inline int countOf(const FakeMiner& miner, const QString& call) {
    return static_cast<int>(std::count(miner.calls.begin(), miner.calls.end(), call));
}

// A discoverer without a network: each address answers what the test set for
// it (a miner, the known miner, or nothing), at once or when its gate opens.
class FakeDiscoverer : public MinerDiscoverer {
public:
    struct Call {
        std::shared_ptr<Miner> existing;
        QString ip;
        QString range;
    };

    FakeDiscoverer() : MinerDiscoverer(SettingsService::instance()) {}

    // Every call is logged first. An entry in answers wins over answerExisting, which returns the
    // caller's existing miner; otherwise the answer is null. A gate for the address defers the
    // answer until the test completes it.
    QCoro::Task<std::shared_ptr<Miner>> discoverMiner(std::shared_ptr<Miner> existing, QString ip,
                                                      NetworkRange range) override {
        calls.push_back({existing, ip, range.query()});
        std::shared_ptr<Miner> answer = answerExisting.count(ip) ? existing : nullptr;
        if (auto found = answers.find(ip); found != answers.end()) answer = found->second;
        if (auto gate = gates.find(ip); gate != gates.end()) return later(gate->second, answer);
        return now(answer);
    }

    std::map<QString, std::shared_ptr<Miner>> answers;
    std::set<QString> answerExisting;
    std::map<QString, Completer<void>> gates;
    std::vector<Call> calls;

private:
    static QCoro::Task<std::shared_ptr<Miner>> now(std::shared_ptr<Miner> miner) { co_return miner; }
    static QCoro::Task<std::shared_ptr<Miner>> later(Completer<void> gate, std::shared_ptr<Miner> miner) {
        co_await gate.future();
        co_return miner;
    }
};

// Address to range for every address of the range.
inline tsl::ordered_map<QString, NetworkRange> rangesOf(const NetworkRange& range) {
    tsl::ordered_map<QString, NetworkRange> map;
    for (const auto& ip : range.ipAddresses()) map.insert({ip, range});
    return map;
}

}  // namespace operation_test
