/*
 * Starts the service singletons in dependency order: settings, logging, the isolate pool, the task
 * service with a discoverer, then the miners service. The destructor tears them down. The miners
 * service's update callback counts its calls in a shared counter, which discover() waits on while
 * spinUntil drives the Qt event loop. run() drives the loop the same way for a coroutine, wrapping
 * it so that its completion and any exception land in shared state.
 */
#include "bench/bench_support/service_stack.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <stdexcept>

#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/logging_service/logging_service.h"
#include "toolkit_services/services/miner_discoverer/miner_discoverer.h"
#include "toolkit_services/services/miners_service/miners_service.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"

ServiceStack::ServiceStack(AppSettings settings) {
    auto* settingsService = SettingsService::initialize(std::move(settings));
    LoggingService::initialize(settingsService, false);
    IsolateService::initialize();
    MinersTaskService::initialize(std::make_shared<MinerDiscoverer>(settingsService), settingsService);
    // The callback holds its own copy of the shared counter, so the count stays valid however long
    // the miners service keeps the callback.
    auto callbacks = _callbacks;
    _miners = MinersService::initialize([callbacks](const MinersMap&) { ++*callbacks; });
}

ServiceStack::~ServiceStack() {
    // Teardown runs in roughly the reverse of the start order: the miners service goes first,
    // logging last.
    MinersService::resetForTesting();
    _miners.reset();
    IsolateService::dispose();
    LoggingService::resetForTesting();
}

std::size_t ServiceStack::discover(std::vector<NetworkRange> ranges, std::chrono::seconds timeout) {
    const std::size_t before = *_callbacks;
    _miners->setNetworkRanges(std::move(ranges), false);
    // The clean start, then the result.
    if (!spinUntil([&] { return *_callbacks >= before + 2; }, timeout)) {
        throw std::runtime_error("the discovery did not end in time");
    }
    return _miners->miners().size();
}

void ServiceStack::run(QCoro::Task<void> task, std::chrono::seconds timeout) {
    struct State {
        bool done = false;
        std::exception_ptr error;
    };
    auto state = std::make_shared<State>();
    // The lambda has no captures and takes the task and state as parameters, so both live in the
    // coroutine frame rather than in run()'s locals.
    auto runner = [](QCoro::Task<void> t, std::shared_ptr<State> s) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
    };
    // Keeping the returned task in a local holds the coroutine for as long as the loop spins.
    auto running = runner(std::move(task), state);
    if (!spinUntil([state] { return state->done; }, timeout)) throw std::runtime_error("timed out");
    if (state->error) std::rethrow_exception(state->error);
}

bool ServiceStack::spinUntil(const std::function<bool()>& predicate, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // processEvents with a time limit never blocks (it spins the loop and
    // burns the main thread); this one blocks, and the timer wakes it.
    QTimer wake;
    // The 20 ms timer makes WaitForMoreEvents return at least that often, so the predicate and the
    // deadline are checked again even when nothing else arrives.
    wake.start(20);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
