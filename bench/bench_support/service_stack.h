#pragma once

#include <QCoroTask>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "toolkit_services/models/network_range/network_range.h"
#include "toolkit_services/models/settings/app_settings.h"

class MinersService;

// The services as a front end starts them (settings, logging with its
// outputs off, worker pool, discoverer, task service, miners service), for
// the benchmarks. Main thread; needs a QCoreApplication.
class ServiceStack {
public:
    explicit ServiceStack(AppSettings settings);
    ~ServiceStack();

    MinersService& miners() const { return *_miners; }

    // Hands the ranges over (no refresh cycle) and waits for the discovery's
    // result; gives the number of known miners. Throws std::runtime_error on timeout.
    std::size_t discover(std::vector<NetworkRange> ranges, std::chrono::seconds timeout);

    // Runs the event loop until the coroutine has ended (rethrows its error).
    static void run(QCoro::Task<void> task, std::chrono::seconds timeout);
    // Runs the event loop until the predicate holds; false on timeout.
    static bool spinUntil(const std::function<bool()>& predicate, std::chrono::seconds timeout);

private:
    std::shared_ptr<MinersService> _miners;
    std::shared_ptr<std::size_t> _callbacks = std::make_shared<std::size_t>(0);
};
