#pragma once

#include <QCoroTask>

#include <tsl/ordered_map.h>

#include <any>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "toolkit_services/exceptions/task_abort_exception.h"
#include "toolkit_services/models/tasks/base/task_base.h"
#include "toolkit_services/models/tasks/base/task_value.h"
#include "toolkit_services/util/cancel_signal.h"
#include "toolkit_services/util/completer.h"
#include "toolkit_services/util/detach.h"

// The typed layer of a task over its overall result R, iteration parameter P
// and iteration result IR (R and IR may be void). Base is TaskBase or one of
// its untyped refinements (NotifiableTaskBase, MinersTaskBase), whose
// constructors it inherits. A concrete task provides getIterationParam,
// iterate and createResultFromIterations.
template <typename Base, typename R, typename P, typename IR>
class TypedTask : public Base {
    static_assert(std::is_base_of_v<TaskBase, Base>);

public:
    using Result = R;
    using Param = P;
    using IterationResult = IR;
    using StoredResult = TaskStored<IR>;

    using Base::Base;

    // Results by iteration index, in the order the iterations succeeded.
    const tsl::ordered_map<int, StoredResult>& iterationResults() const { return _iterationResults; }

    int iterationResultsCount() const override { return static_cast<int>(_iterationResults.size()); }
    bool hasIterationResult(int index) const override { return _iterationResults.contains(index); }
    std::any iterationResultAny(int index) const override {
        auto it = _iterationResults.find(index);
        if (it == _iterationResults.end()) return {};
        return TaskValue<StoredResult>::toAny(it->second);
    }

    // Runs the task: completes with the overall result, fails with the error
    // that ended the run, or with a TaskAbortException at once after abort().
    virtual QCoro::Task<R> start() {
        auto self = typedSelf();
        this->claimStart();
        this->announce();
        this->logInfo(QStringLiteral("started"));
        Completer<R> outcome;
        CancelRegistration abortWatch(this->cancelToken(), [outcome, weak = self->weak_from_this()]() mutable {
            if (auto task = weak.lock()) {
                outcome.completeError(std::make_exception_ptr(TaskAbortException(*task)));
            }
        });
        // Keeps running after an abort; its late outcome is then ignored.
        detach(runInto(self, outcome), QStringLiteral("Run of task ") + this->name());
        if constexpr (std::is_void_v<R>) {
            co_await outcome.future();
            this->onStartSucceeded();
        } else {
            R result = co_await outcome.future();
            this->onStartSucceeded();
            co_return result;
        }
    }

    // Runs one iteration; never fails: the error is recorded instead.
    QCoro::Task<void> processIteration(int index, P param) {
        auto self = typedSelf();
        this->beginIteration();
        try {
            if constexpr (std::is_void_v<IR>) {
                co_await iterate(index, std::move(param));
                if (auto failure = this->takeIterationFailure(index)) {
                    this->recordIterationError(index, std::move(failure));
                } else {
                    _iterationResults.insert_or_assign(index, std::monostate{});
                    this->onIterationResult(index);
                }
            } else {
                IR value = co_await iterate(index, std::move(param));
                if (auto failure = this->takeIterationFailure(index)) {
                    this->recordIterationError(index, std::move(failure));
                } else {
                    _iterationResults.insert_or_assign(index, std::move(value));
                    this->onIterationResult(index);
                }
            }
        } catch (...) {
            this->takeIterationFailure(index);
            this->recordIterationError(index, std::current_exception());
        }
        this->onIterationEnded(index);
        this->endIteration();
    }

    QCoro::Task<std::any> startAny() override {
        auto self = typedSelf();
        if constexpr (std::is_void_v<R>) {
            co_await start();
            co_return std::any();
        } else {
            R result = co_await start();
            co_return std::any(std::move(result));
        }
    }

    std::any getIterationParamAny(int index) override { return std::any(getIterationParam(index)); }

    // Not a coroutine itself: one frame less per step of a composite task.
    QCoro::Task<void> processIterationAny(int index, std::any param) override {
        std::optional<P> typed;
        std::exception_ptr error;
        try {
            typed.emplace(TaskValue<P>::fromAny(param));
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            this->beginIteration();
            this->recordIterationError(index, error);
            this->endIteration();
            return this->doneIteration();
        }
        return processIteration(index, std::move(*typed));
    }

    // The parameter of one iteration; an exception ends start().
    virtual P getIterationParam(int index) = 0;
    // One iteration: its result, or an exception (or failIteration) recorded as its error.
    virtual QCoro::Task<IR> iterate(int index, P param) = 0;
    // The overall result from the iteration results, in the order they succeeded.
    virtual R createResultFromIterations(std::vector<StoredResult> results) = 0;

protected:
    std::shared_ptr<TypedTask> typedSelf() {
        return std::static_pointer_cast<TypedTask>(this->shared_from_this());
    }

private:
    QCoro::Task<R> startInternal() {
        auto self = typedSelf();
        if (this->iterationsCount() == 0) {
            this->completeWithoutIterations();
            co_return createResultFromIterations({});
        }
        co_await this->runIterations([self](int index) -> QCoro::Task<void> {
            P param = self->getIterationParam(index);
            return self->processIteration(index, std::move(param));
        });
        std::vector<StoredResult> values;
        values.reserve(_iterationResults.size());
        for (const auto& entry : _iterationResults) values.push_back(entry.second);
        co_return createResultFromIterations(std::move(values));
    }

    static QCoro::Task<void> runInto(std::shared_ptr<TypedTask> self, Completer<R> outcome) {
        try {
            if constexpr (std::is_void_v<R>) {
                co_await self->startInternal();
                outcome.complete();
            } else {
                R result = co_await self->startInternal();
                outcome.complete(std::move(result));
            }
        } catch (...) {
            outcome.completeError(std::current_exception());
        }
    }

    tsl::ordered_map<int, StoredResult> _iterationResults;
};

// A plain task.
template <typename R, typename P, typename IR>
using Task = TypedTask<TaskBase, R, P, IR>;
