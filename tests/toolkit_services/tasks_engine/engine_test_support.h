/*
 * Test scaffolding for the tasks engine, shared by the engine test files. EngineTest installs a
 * RecordingNotificator as the notification presenter, resets logging, sets settings with two
 * logging levels overridden, and restores the defaults afterwards. ScriptedTask runs its
 * iterations from a Step script: it records start order, end order, parameters and concurrency in
 * a shared Probe, and parks gated steps on per-index Completers in Gates until the test opens
 * them. startCollecting runs a task's start() up to its first suspension and stores the value or
 * exception in an Outcome, so a test without an event loop can check done after opening gates.
 * ValueLog records what a progress stream publishes. GatedMiner and RebootingTask exercise miners
 * tasks.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QString>

#include <algorithm>
#include <any>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/models/network_range/network_range.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/models/tasks/base/miners_task/void_result_miners_task.h"
#include "toolkit_services/models/tasks/base/notifiable_task.h"
#include "toolkit_services/models/tasks/base/task.h"
#include "toolkit_services/services/logging_service/logging_service.h"
#include "toolkit_services/services/notification_service/notification_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "toolkit_services/util/completer.h"
#include "toolkit_services/util/stream_subscription.h"

namespace engine_test {

// Keeps every notification handed to the presenter.
class RecordingNotificator : public Notificator {
public:
    // Every notification is kept in call order. remove does nothing, so added only shrinks when a
    // test clears it itself.
    void add(const std::shared_ptr<AppNotification>& notification) override { added.push_back(notification); }
    void remove(const std::shared_ptr<AppNotification>&) override {}

    std::vector<std::shared_ptr<AppNotification>> added;
};

// A presenter for notifications, logging into the ring buffer, default settings.
class EngineTest : public ::testing::Test {
protected:
    // The recorder is installed before any task is created, because tasks made with create() post
    // their processing notification during construction.
    void SetUp() override {
        NotificationService::resetForTesting();
        notificator = std::make_shared<RecordingNotificator>();
        NotificationService::initialize(notificator);
        LoggingService::resetForTesting();
        // Only the two given levels (off and info) differ from the logging defaults; the nullopt
        // arguments keep the other fields as they are.
        auto logging = LoggingSettings::defaults().copyWith(std::nullopt, LogLevel::off, std::nullopt,
                                                            LogLevel::info);
        SettingsService::initialize(AppSettings::defaults().copyWith(
            std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, logging));
        // Logging starts after the settings are set, so it reads the overridden levels from
        // SettingsService::instance().
        LoggingService::initialize(SettingsService::instance(), false);
    }

    // Restoring default settings keeps the overrides from leaking into whatever runs next in the
    // same process.
    void TearDown() override {
        LoggingService::resetForTesting();
        NotificationService::resetForTesting();
        SettingsService::initialize(AppSettings::defaults());
    }

    // "[tag][tag]message" of every info line logged by the tasks logger.
    std::vector<QString> taskLogLines() const {
        std::vector<QString> lines;
        // With no logging instance the result is empty rather than a failure.
        if (auto* logging = LoggingService::instance()) {
            for (const auto& record : logging->memoryEvents()) {
                // Only records tagged "tasks" are kept; lines from other loggers in the same
                // buffer are skipped.
                if (!record.message.tags.contains(QStringLiteral("tasks"))) continue;
                lines.push_back(record.message.toString());
            }
        }
        return lines;
    }

    std::shared_ptr<RecordingNotificator> notificator;
};

// Iterations that wait until the test opens their gate.
class Gates {
public:
    // operator[] creates a gate on first use, so gate(i) and open(i) can come in either order. The
    // gated iteration waits on the Completer handed out here, and open(i) completes it through the
    // stored entry.
    Completer<void> gate(int index) { return _gates[index]; }
    void open(int index) { _gates[index].complete(); }
    // This completes only the gates created so far; an index never asked for gets no entry.
    void openAll() {
        for (auto& [index, gate] : _gates) gate.complete();
    }

private:
    std::map<int, Completer<void>> _gates;
};

// What happened to the iterations of a task: start order and concurrency.
struct Probe {
    std::vector<int> startOrder;
    std::vector<int> endOrder;
    int running = 0;
    int maxRunning = 0;
    std::vector<int> params;

    // running counts iterations between begin and end. For example, two gated steps that both
    // begin before either ends raise maxRunning to 2.
    void begin(int index, int param) {
        startOrder.push_back(index);
        params.push_back(param);
        maxRunning = std::max(maxRunning, ++running);
    }
    void end(int index) {
        endOrder.push_back(index);
        --running;
    }
};

// How one scripted iteration behaves.
struct Step {
    // value finishes inside iterate(). failAtCall throws from iterate() before any Task exists.
    // The gated kinds suspend until their gate opens and then return the value or throw.
    enum class Kind { value, failAtCall, gatedValue, gatedFailure } kind = Kind::value;
    std::optional<int> value;  // nullopt: the iteration succeeds with nothing
};

// Tests compare the text "step N failed" of this error against what the engine records for index
// N.
inline std::exception_ptr stepError(int index) {
    return std::make_exception_ptr(AppException(QStringLiteral("step %1 failed").arg(index), nullptr, true));
}

// A notifiable task whose iterations follow a script. Parameter: index * 10;
// result: the step's value (or nothing); overall result: the results in the
// order the iterations succeeded.
class ScriptedTask : public NotifiableTask<std::vector<std::optional<int>>, int, std::optional<int>> {
public:
    // The base is built before the members, so steps.size() is read before the vector is moved
    // into the steps member.
    ScriptedTask(std::vector<Step> steps, bool quiet, QString name, std::optional<int> limit = std::nullopt,
                 bool detailed = false)
        : TypedTask(static_cast<int>(steps.size()), quiet, std::move(name), detailed, limit),
          steps(std::move(steps)),
          probe(std::make_shared<Probe>()),
          gates(std::make_shared<Gates>()) {}

    int getIterationParam(int index) override {
        // A test sets paramFailureAt to make one index's parameter lookup throw paramError.
        // Otherwise index 3, for example, gets parameter 30.
        if (paramFailureAt && *paramFailureAt == index) std::rethrow_exception(paramError);
        return index * 10;
    }

    QCoro::Task<std::optional<int>> iterate(int index, int param) override {
        // The step is copied because it outlives this call inside the gated coroutine.
        const Step step = steps.at(static_cast<std::size_t>(index));
        probe->begin(index, param);
        switch (step.kind) {
            case Step::Kind::value:
                // end runs before the Task is returned, so immediate steps never leave running
                // above zero.
                probe->end(index);
                return ready(step.value);
            case Step::Kind::failAtCall:
                probe->end(index);
                std::rethrow_exception(stepError(index));
            case Step::Kind::gatedValue:
            case Step::Kind::gatedFailure:
                break;
        }
        // The Probe and the gate are passed by value, which keeps them alive in the coroutine
        // frame for as long as the iteration waits.
        return gated(probe, gates->gate(index), index, step);
    }

    std::vector<std::optional<int>> createResultFromIterations(std::vector<std::optional<int>> results) override {
        return results;
    }

    std::vector<Step> steps;
    std::shared_ptr<Probe> probe;
    std::shared_ptr<Gates> gates;
    std::optional<int> paramFailureAt;
    std::exception_ptr paramError = std::make_exception_ptr(std::runtime_error("no parameter"));

private:
    static QCoro::Task<std::optional<int>> ready(std::optional<int> value) { co_return value; }

    // The end of the iteration is recorded only after the gate opens, and before the failure is
    // thrown, so a gated failure still appears in endOrder.
    static QCoro::Task<std::optional<int>> gated(std::shared_ptr<Probe> probe, Completer<void> gate, int index,
                                                 Step step) {
        co_await gate.future();
        probe->end(index);
        if (step.kind == Step::Kind::gatedFailure) std::rethrow_exception(stepError(index));
        co_return step.value;
    }
};

// Every step gets value valueBase + i. For example, steps(3, value, 5) gives the values 5, 6 and
// 7.
inline std::vector<Step> steps(int count, Step::Kind kind, int valueBase = 0) {
    std::vector<Step> result;
    for (int i = 0; i < count; ++i) result.push_back({kind, valueBase + i});
    return result;
}

// The outcome of a start() run by a test without an event loop.
template <typename T>
struct Outcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    QString errorText() const { return ::errorText(error); }
};

// R is the type of value that start() produces, and TaskStored<R> is what Outcome stores. For a
// void task, value.emplace() marks success without storing any data.
template <typename TaskT>
auto startCollecting(std::shared_ptr<TaskT> task) {
    using R = typename decltype(task->start())::value_type;
    using Stored = TaskStored<R>;
    auto outcome = std::make_shared<Outcome<Stored>>();
    // The lambda captures nothing and takes its arguments by value, so the coroutine frame owns
    // its own copies of the task and the outcome pointers.
    auto runner = [](std::shared_ptr<TaskT> t, std::shared_ptr<Outcome<Stored>> out) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<R>) {
                co_await t->start();
                out->value.emplace();
            } else {
                out->value.emplace(co_await t->start());
            }
        } catch (...) {
            out->error = std::current_exception();
        }
        // done is set on both the success path and the failure path, after the value or error is
        // stored.
        out->done = true;
    };
    // The returned coroutine Task is dropped. Progress is seen only through the shared Outcome.
    runner(task, outcome);
    return outcome;
}

// Every value a subject publishes, consecutive repeats folded.
class ValueLog {
public:
    explicit ValueLog(StreamSubject<double>& subject)
        : _subscription(subject.listen(
              [this](double v) {
                  // Consecutive repeats are folded: publishing 0.25, 0.25, 0.5 logs 0.25 and 0.5.
                  if (values.empty() || values.back() != v) values.push_back(v);
              },
              [this] { closed = true; })) {}

    std::vector<double> values;
    bool closed = false;

private:
    StreamSubscription _subscription;
};

// A miner whose reboot waits for a gate, or fails at the call like the base
// operation when no gate is set.
class GatedMiner : public Miner {
public:
    // The miner's network range is built from its own IP, and its type is avalon.
    explicit GatedMiner(QString ip) : Miner(ip, NetworkRange(ip), MinerTypeEnum::avalon) {}

    QCoro::Task<void> reboot() override {
        // Without a gate, the base reboot runs. The miners tests show that it fails with "Reboot
        // is not supported for Avalon".
        if (!gate) return Miner::reboot();
        return waitFor(*gate);
    }

    std::optional<Completer<void>> gate;

private:
    static QCoro::Task<void> waitFor(Completer<void> gate) { co_await gate.future(); }
};

// Reboots every miner of its map.
class RebootingTask : public VoidResultMinersTask<> {
public:
    RebootingTask(MinersMap miners, bool quiet, QString name = QStringLiteral("Reboot"),
                  std::optional<int> limit = std::nullopt)
        : VoidResultMinersTask(std::move(miners), quiet, std::move(name), false, limit) {}

    // The index is ignored; each iteration only awaits its miner's reboot.
    QCoro::Task<void> iterate(int, std::shared_ptr<Miner> miner) override { return miner->reboot(); }
};

}  // namespace engine_test
