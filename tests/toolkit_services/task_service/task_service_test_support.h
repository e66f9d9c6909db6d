#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <vector>

#include "tests/toolkit_services/operation_tasks/operation_tasks_test_support.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"

namespace task_service_test {

using namespace engine_test;
using namespace operation_test;

// A fresh task service over a fake discoverer, with a presenter for notifications.
class TaskServiceTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        discoverer = std::make_shared<FakeDiscoverer>();
        service = MinersTaskService::initialize(discoverer, SettingsService::instance());
    }

    void TearDown() override {
        service.reset();
        EngineTest::TearDown();
    }

    // The names in the history, oldest first.
    std::vector<QString> historyNames() const {
        std::vector<QString> names;
        for (const auto& task : service->taskHistory()) names.push_back(task->name());
        return names;
    }

    std::shared_ptr<FakeDiscoverer> discoverer;
    std::shared_ptr<MinersTaskService> service;
};

// The name of every current task published ("none" for none), from the
// replay of the value current when it starts listening.
class CurrentTaskLog {
public:
    explicit CurrentTaskLog(MinersTaskService& service)
        : _subscription(service.currentTaskStream().listen(
              [this](const std::shared_ptr<QueuedTask>& queued) {
                  names.push_back(queued ? queued->task->name() : QStringLiteral("none"));
              },
              [this] { closed = true; })) {}

    std::vector<QString> names;
    bool closed = false;

private:
    StreamSubscription _subscription;
};

// Every task the service published as current, in order.
class HandedTasks {
public:
    explicit HandedTasks(MinersTaskService& service)
        : _subscription(service.currentTaskStream().listen([this](const std::shared_ptr<QueuedTask>& queued) {
              if (queued) tasks.push_back(queued->task);
          })) {}

    std::vector<std::shared_ptr<TaskBase>> tasks;

private:
    StreamSubscription _subscription;
};

// The outcome of an operation whose caller the test plays; notes what the
// service showed when the caller resumed.
struct CallerView {
    bool done = false;
    QString error;
    QString currentAtResume;
    std::size_t queuedAtResume = 0;
};

template <typename T>
QCoro::Task<void> playCaller(QCoro::Task<T> operation, std::shared_ptr<MinersTaskService> service,
                             std::shared_ptr<CallerView> view) {
    try {
        co_await std::move(operation);
    } catch (...) {
        view->error = errorText(std::current_exception());
    }
    const auto current = service->currentTask();
    view->currentAtResume = current ? current->task->name() : QStringLiteral("none");
    view->queuedAtResume = service->taskQueue().size();
    view->done = true;
}

template <typename T>
std::shared_ptr<CallerView> callFrom(QCoro::Task<T> operation, const std::shared_ptr<MinersTaskService>& service) {
    auto view = std::make_shared<CallerView>();
    auto running = playCaller(std::move(operation), service, view);
    Q_UNUSED(running);
    return view;
}

// A miner whose reboot, restart and refresh wait for the gate.
inline std::shared_ptr<RecordingMiner> gatedMiner(const QString& ip, Completer<void> gate) {
    auto miner = RecordingMiner::create(ip);
    miner->onReboot = [gate] { return waitFor(gate); };
    miner->onRestart = [gate] { return waitFor(gate); };
    miner->onUpdateStatisticsInfo = [gate](bool) { return waitFor(gate); };
    return miner;
}

}  // namespace task_service_test
