#pragma once

#include <QCoroTask>
#include <QString>

#include <tsl/ordered_map.h>

#include <any>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit_services/models/tasks/base/task_state.h"
#include "toolkit_services/util/cancel_signal.h"
#include "toolkit_services/util/stream_subject.h"

// The part of every task that does not depend on its value types: identity,
// counters, times, errors, progress, abort and the bunched run of iterations.
// The task service, the history and the front ends hold tasks as TaskBase.
// Always held by std::shared_ptr (create<T>() or std::make_shared); everything
// runs on the main thread.
class TaskBase : public std::enable_shared_from_this<TaskBase> {
public:
    using Clock = std::chrono::system_clock;
    using TimePoint = Clock::time_point;

    TaskBase(const TaskBase&) = delete;
    TaskBase& operator=(const TaskBase&) = delete;
    virtual ~TaskBase();

    // Builds a task and lets it announce itself (a notifiable task posts its
    // processing notification). start() announces a task built otherwise.
    template <typename T, typename... Args>
    static std::shared_ptr<T> create(Args&&... args) {
        auto task = std::make_shared<T>(std::forward<Args>(args)...);
        task->announce();
        return task;
    }
    // Runs the announcement once; later calls do nothing.
    void announce();

    const QString& name() const { return _name; }
    int priority() const { return _priority; }
    TimePoint createdAt() const { return _createdAt; }
    const std::optional<TimePoint>& started() const { return _started; }
    const std::optional<TimePoint>& finished() const { return _finished; }
    int iterationsCount() const { return _iterationsCount; }
    int completedIterations() const { return _completedIterations; }
    int parallelExecutionsLimit() const { return _parallelExecutionsLimit; }
    TaskState status() const;

    // Setting a time publishes 0.0 (started) or 1.0 (finished) on progress().
    void setStarted(TimePoint time);
    void setFinished(TimePoint time);
    // finished - started; zero while either is absent.
    std::chrono::microseconds duration() const;

    // Errors by iteration index, in the order the iterations failed.
    const tsl::ordered_map<int, std::exception_ptr>& iterationErrors() const { return _iterationErrors; }
    // The error of one iteration, or null.
    std::exception_ptr iterationError(int index) const;
    std::optional<QString> iterationErrorText(int index) const;

    virtual int iterationResultsCount() const = 0;
    virtual bool hasIterationResult(int index) const = 0;
    // The result of one iteration; empty when there is none or it is nothing.
    virtual std::any iterationResultAny(int index) const = 0;

    // The base progress, 0.0 to 1.0.
    StreamSubject<double>& progress() { return _progress; }
    // What progress displays follow; the base progress unless overridden.
    virtual StreamSubject<double>& progressStream() { return _progress; }

    const std::shared_ptr<CancelSignal>& cancelToken() const { return _cancelToken; }
    bool isAborted() const { return _cancelToken->isCancelled(); }
    // Ends the waiting of start() at once with a TaskAbortException; running
    // and pending iterations still run to their ends and are recorded.
    void abort();

    // Runs the task and gives its overall result (empty for void).
    virtual QCoro::Task<std::any> startAny() = 0;
    // Untyped iteration entry points used by composite tasks.
    virtual std::any getIterationParamAny(int index) = 0;
    virtual QCoro::Task<void> processIterationAny(int index, std::any param) = 0;

    // Releases subjects and subscriptions; safe to call more than once, also
    // while iterations still run.
    virtual void dispose();

    // The sub-tasks of a composite task; null for any other task.
    virtual const std::vector<std::shared_ptr<TaskBase>>* compositeTasks() const { return nullptr; }

    // A composite task: whether any sub-task is a T. Any other: whether this is a T.
    template <typename T>
    bool isTaskOfType() const {
        if (const auto* tasks = compositeTasks()) {
            for (const auto& task : *tasks) {
                if (dynamic_cast<const T*>(task.get())) return true;
            }
            return false;
        }
        return dynamic_cast<const T*>(this) != nullptr;
    }

    // A composite task: its first sub-task that is a T. Any other: this task if it is a T.
    template <typename T>
    std::shared_ptr<T> toTask() {
        if (const auto* tasks = compositeTasks()) {
            for (const auto& task : *tasks) {
                if (auto typed = std::dynamic_pointer_cast<T>(task)) return typed;
            }
            return nullptr;
        }
        return std::dynamic_pointer_cast<T>(weak_from_this().lock());
    }

    // Hours, then ":MM:SS.ffffff"; a leading "-" when negative (0:00:02.500000).
    static QString formatDuration(std::chrono::microseconds duration);

protected:
    // parallelExecutionsLimit: the creator's limit, else parallelTaskCount of
    // the current settings. Throws std::invalid_argument for a negative count.
    TaskBase(QString name, int priority, int iterationsCount,
             std::optional<int> parallelExecutionsLimit = std::nullopt);

    // Hooks: announce() calls onAnnounce once; start() calls onStartSucceeded
    // after a successful run; each successful iteration calls onIterationResult.
    virtual void onAnnounce() {}
    virtual void onStartSucceeded() {}
    // After an iteration's result is stored.
    virtual void onIterationResult(int index) {}
    // When an iteration has ended, whatever its outcome.
    virtual void onIterationEnded(int index) {}

    // Marks the one start() of the task; throws std::logic_error on a second one.
    void claimStart();

    // Fails the running iteration of the index without raising: iterate()
    // calls it and returns any value, which is then not recorded. Cheaper
    // than a throw where most iterations fail (a scan's dead addresses).
    void failIteration(int index, std::exception_ptr error);
    // The failure failIteration set for the index, taken; null when none.
    std::exception_ptr takeIterationFailure(int index);

    // Pieces of one iteration: before it (sets started) and after it.
    void beginIteration();
    void recordIterationError(int index, std::exception_ptr error);
    void endIteration();
    // The run of a task without iterations.
    void completeWithoutIterations();
    // A task that has already ended, for steps that end without waiting.
    static QCoro::Task<void> doneIteration();

    // Runs iterations 0..N-1 with at most parallelExecutionsLimit at a time
    // (all at once when the limit is below 1). launch(index) takes the
    // iteration's parameter and returns the running iteration, which must not
    // fail; an exception thrown by launch ends the run (running iterations
    // go on, no later one begins).
    QCoro::Task<void> runIterations(std::function<QCoro::Task<void>(int)> launch);

    void logInfo(const QString& message) const;

private:
    QString _name;
    int _priority;
    TimePoint _createdAt;
    std::optional<TimePoint> _started;
    std::optional<TimePoint> _finished;
    int _iterationsCount;
    int _completedIterations = 0;
    int _parallelExecutionsLimit;
    bool _announced = false;
    bool _startClaimed = false;
    tsl::ordered_map<int, std::exception_ptr> _iterationErrors;
    // Set by failIteration and taken when the step's iterate() returns, so it
    // holds one or two entries at a time: a flat list costs no allocation.
    std::vector<std::pair<int, std::exception_ptr>> _failedIterations;
    StreamSubject<double> _progress{0.0};
    std::shared_ptr<CancelSignal> _cancelToken = CancelSignal::create();
};
