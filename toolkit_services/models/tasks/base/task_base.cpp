/*
 * Implements the type-independent task machinery: construction with a checked iteration count and
 * a resolved parallel limit, status and duration from the started and finished times,
 * per-iteration error bookkeeping, abort through the cancel signal, and the bunched run of
 * iterations. runIterations launches iterations in index order and keeps at most the limit running
 * through a shared SlotTable. occupySlot wraps each running iteration, frees its slot when it ends
 * and wakes the launcher waiting on nextRelease. The typed layer calls beginIteration,
 * takeIterationFailure, recordIterationError and endIteration around each iterate(); endIteration
 * sets the finished time once the completed count reaches the iteration count.
 */
#include "toolkit_services/models/tasks/base/task_base.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/models/settings/isolate_settings.h"
#include "toolkit_services/services/logging_service/app_logger.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "toolkit_services/util/completer.h"

namespace {

// An explicit limit is returned as given, even below 1; otherwise the settings value, when a
// settings service exists, replaces the default, and the 64-bit value is clamped into int range.
int resolveLimit(std::optional<int> given) {
    if (given) return *given;
    int64_t limit = IsolateSettings::defaults().parallelTaskCount;
    if (auto* settings = SettingsService::instance()) {
        limit = settings->currentSettings().isolates.parallelTaskCount;
    }
    return static_cast<int>(std::clamp<int64_t>(limit, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

int checkedCount(int count) {
    if (count < 0) throw std::invalid_argument("A task can not have a negative number of iterations");
    return count;
}

// The slots of a bunched run. A slot is freed before the waiting run resumes.
struct SlotTable {
    // free counts open slots and running counts iterations holding one; there is a single waiter
    // because only the launching loop waits.
    int free = 0;
    int running = 0;
    std::optional<Completer<void>> waiter;

    void release() {
        // The slot is counted free before the waiter is completed, so the resumed loop sees it.
        ++free;
        --running;
        if (waiter) {
            // The waiter is moved out and reset before completing, so a nextRelease call made
            // while completing installs a fresh waiter that is not then cleared.
            Completer<void> woken = std::move(*waiter);
            waiter.reset();
            woken.complete();
        }
    }

    Completer<void> nextRelease() {
        waiter.emplace();
        return *waiter;
    }
};

// Holds one slot for the length of one iteration. Never throws.
QCoro::Task<void> occupySlot(QCoro::Task<void> iteration, std::shared_ptr<SlotTable> table) {
    // Any exception is swallowed so release() always runs; without it the slot would stay taken
    // and runIterations could wait forever.
    try {
        co_await iteration;
    } catch (...) {
        // An iteration records its own errors; nothing may escape a slot.
    }
    table->release();
}

}  // namespace

// checkedCount throws before the limit is resolved; the creation time is taken at construction.
TaskBase::TaskBase(QString name, int priority, int iterationsCount,
                   std::optional<int> parallelExecutionsLimit)
    : _name(std::move(name)),
      _priority(priority),
      _createdAt(Clock::now()),
      _iterationsCount(checkedCount(iterationsCount)),
      _parallelExecutionsLimit(resolveLimit(parallelExecutionsLimit)) {}

TaskBase::~TaskBase() = default;

void TaskBase::announce() {
    if (_announced) return;
    _announced = true;
    onAnnounce();
}

// abort() sets the finished time, so an aborted task also reads completed.
TaskState TaskBase::status() const {
    if (!_started) return TaskState::notStarted;
    if (!_finished) return TaskState::processing;
    return TaskState::completed;
}

void TaskBase::setStarted(TimePoint time) {
    _started = time;
    _progress.add(0.0);
}

void TaskBase::setFinished(TimePoint time) {
    _finished = time;
    _progress.add(1.0);
}

std::chrono::microseconds TaskBase::duration() const {
    if (!_started || !_finished) return std::chrono::microseconds(0);
    return std::chrono::duration_cast<std::chrono::microseconds>(*_finished - *_started);
}

std::exception_ptr TaskBase::iterationError(int index) const {
    auto it = _iterationErrors.find(index);
    return it == _iterationErrors.end() ? nullptr : it->second;
}

std::optional<QString> TaskBase::iterationErrorText(int index) const {
    auto error = iterationError(index);
    if (!error) return std::nullopt;
    return errorText(error);
}

// A repeated abort finds the token cancelled and does nothing.
void TaskBase::abort() {
    if (_cancelToken->isCancelled()) return;
    // The times are set before the waiting start() resumes, so its caller
    // already sees the task completed.
    setFinished(Clock::now());
    logInfo(QStringLiteral("aborted (duration: ") + formatDuration(duration()) + QStringLiteral(")"));
    _cancelToken->cancel();
}

void TaskBase::dispose() { _progress.close(); }

QString TaskBase::formatDuration(std::chrono::microseconds duration) {
    const bool negative = duration.count() < 0;
    // Unsigned arithmetic keeps the most negative value representable.
    const uint64_t total = negative ? uint64_t(0) - static_cast<uint64_t>(duration.count())
                                    : static_cast<uint64_t>(duration.count());
    // -2,500,000 µs gives total 2,500,000: 500000 µs, 2 s, 0 min, 0 h, so the result is
    // "-0:00:02.500000".
    const uint64_t micros = total % 1000000;
    const uint64_t seconds = (total / 1000000) % 60;
    const uint64_t minutes = (total / 60000000) % 60;
    // Hours are not wrapped, so long durations show any number of hours.
    const uint64_t hours = total / 3600000000ULL;
    return QStringLiteral("%1%2:%3:%4.%5")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(micros, 6, 10, QLatin1Char('0'));
}

void TaskBase::claimStart() {
    if (_startClaimed) throw std::logic_error("A task can be started only once");
    _startClaimed = true;
}

void TaskBase::beginIteration() {
    // Only the first iteration to begin sets the started time.
    if (!_started) setStarted(Clock::now());
}

void TaskBase::failIteration(int index, std::exception_ptr error) {
    // A second failure for the same index replaces the first, so only the last one is taken.
    for (auto& entry : _failedIterations) {
        if (entry.first == index) {
            entry.second = std::move(error);
            return;
        }
    }
    _failedIterations.emplace_back(index, std::move(error));
}

std::exception_ptr TaskBase::takeIterationFailure(int index) {
    for (auto it = _failedIterations.begin(); it != _failedIterations.end(); ++it) {
        if (it->first != index) continue;
        // The entry is erased as it is taken, so a stale failure is not applied to a later run of
        // the same index.
        std::exception_ptr error = std::move(it->second);
        _failedIterations.erase(it);
        return error;
    }
    return nullptr;
}

void TaskBase::recordIterationError(int index, std::exception_ptr error) {
    // A repeated index overwrites its error but keeps its place in the failure order.
    _iterationErrors.insert_or_assign(index, std::move(error));
}

void TaskBase::endIteration() {
    // With 4 iterations, the third end publishes 0.75; the fourth sets the finished time and
    // publishes 1.0.
    ++_completedIterations;
    if (_iterationsCount != 0) {
        _progress.add(static_cast<double>(_completedIterations) / _iterationsCount);
    }
    if (_completedIterations == _iterationsCount) {
        setFinished(Clock::now());
        _progress.add(1.0);
        // Tasks without iterations log through completeWithoutIterations instead.
        if (_iterationsCount > 0) {
            logInfo(QStringLiteral("completed (duration: ") + formatDuration(duration()) +
                    QStringLiteral(")"));
        }
    }
}

QCoro::Task<void> TaskBase::doneIteration() { co_return; }

void TaskBase::completeWithoutIterations() {
    const auto now = Clock::now();
    // One shared time makes the duration zero.
    setStarted(now);
    setFinished(now);
    _progress.add(1.0);
    logInfo(QStringLiteral("completed with no iterations (duration: ") + formatDuration(duration()) +
            QStringLiteral(")"));
}

QCoro::Task<void> TaskBase::runIterations(std::function<QCoro::Task<void>(int)> launch) {
    // self keeps the task alive across the suspensions below.
    auto self = shared_from_this();
    const int count = _iterationsCount;
    // A limit of 0 with 5 iterations allows 5; a limit of 3 allows 3; a limit of 8 with 2
    // iterations allows 2.
    const int limit = _parallelExecutionsLimit < 1 ? count : std::min(_parallelExecutionsLimit, count);
    // Only the number of free slots matters: each start and each end is O(1).
    auto table = std::make_shared<SlotTable>();
    // At least one slot, so a count of 0 (limit 0) still leaves a valid table while the loop runs
    // no iterations.
    table->free = std::max(limit, 1);

    for (int index = 0; index < count; ++index) {
        // Rechecked after each wake, because a wake only means one slot was released.
        while (table->free == 0) {
            co_await table->nextRelease().future();
        }
        // launch runs before a slot is taken, so if it throws, the counters are unchanged and the
        // run ends with that exception.
        QCoro::Task<void> iteration = launch(index);
        --table->free;
        ++table->running;
        // Runs on its own: it keeps the slot table alive and frees its slot at
        // its end. It never throws, so it needs no detach() guard (and a scan
        // starts one per address).
        [[maybe_unused]] auto running = occupySlot(std::move(iteration), table);
    }
    // The run ends only after every launched iteration has freed its slot.
    while (table->running > 0) {
        co_await table->nextRelease().future();
    }
}

void TaskBase::logInfo(const QString& message) const {
    // The task name is passed to the tasks logger with each message.
    AppLogger(LoggerNamesEnum::tasks).i(message, {_name});
}
