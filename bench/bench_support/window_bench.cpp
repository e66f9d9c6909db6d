/*
 * Sets up the full toolkit window against simulated miners. The constructor builds five device
 * blocks, one per family, with matching network ranges on 127.<block> addresses, and starts the
 * simulator. It then saves the settings and ranges into a key-value store in a temporary directory
 * and waits until the ranges cubit holds them. open() starts the toolkit and builds and shows the
 * window. The destructor disposes the toolkit and resets the service singletons, waiting for
 * background jobs partway through.
 */
#include "bench/bench_support/window_bench.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "bench/bench_support/service_stack.h"
#include "toolkit/app/app_theme.h"
#include "toolkit/app/quorrel_toolkit_app.h"
#include "toolkit/bloc/background_job.h"
#include "toolkit/bloc/network_ranges_cubit.h"
#include "toolkit/bloc/settings_cubit.h"
#include "toolkit/bloc/state_holders.h"
#include "toolkit/startup/app_startup.h"
#include "toolkit/store/key_value_store.h"
#include "toolkit_services/models/network_range/network_range.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/logging_service/logging_service.h"
#include "toolkit_services/services/miners_service/miners_service.h"
#include "toolkit_services/services/notification_service/notification_service.h"

using namespace std::chrono_literals;

WindowBench::WindowBench(int miners, double refreshSeconds, int rediscoverEvery,
                         std::chrono::seconds simulatorLifetime, int block) {
    const char* families[] = {"quorrel", "antminer", "avalon", "whatsminer", "cgminer"};
    // Integer division drops the remainder; 10,003 miners give 2,000 per family.
    const int perFamily = miners / 5;
    // Counting the .0 address before the first device at .1, perFamily+1 addresses need
    // (perFamily+1)/256 extra /24s beyond the first. For example, 2,000 per family gives 2001/256
    // = 7, so the first family's range runs from base to base+7, that is 2,048 addresses.
    const int extraSubnets = (perFamily + 1) / 256;
    nlohmann::ordered_json devices = nlohmann::ordered_json::array();
    std::vector<NetworkRange> ranges;
    for (int f = 0; f < 5; ++f) {
        // Family bases sit 40 /24s apart: 0, 40, 80, 120 and 160.
        const int base = 40 * f;
        devices.push_back({{"family", families[f]},
                           {"address", QStringLiteral("127.%1.%2.1").arg(block).arg(base).toStdString()},
                           {"count", perFamily}});
        ranges.emplace_back(QStringLiteral("127.%1.%2.0-%3.255").arg(block).arg(base).arg(base + extraSubnets), QString(),
                            true);
    }
    // About two listening sockets a device: within an open-files limit of 20,000 per process.
    const int processes = std::clamp(miners / 5000, 4, 64);
    // The process count is miners/5000 clamped to 4..64. For example, 10,000 miners give 2, raised
    // to 4, and 100,000 give 20.
    _simulator.start({{"devices", devices}}, processes, 300s, simulatorLifetime);

    auto store = KeyValueStore::open(_storeDir.path());
    _holders = std::make_shared<StateHolders>(store);
    const auto defaults = AppSettings::defaults();
    // WINDOW_BENCH_WORKERS: the worker count of the settings (the default's otherwise).
    const int workers = qEnvironmentVariableIntValue("WINDOW_BENCH_WORKERS");
    _holders->settings()->saveSettings(defaults.copyWith(
        std::nullopt, UnlockSettings::defaults().copyWith(false),
        workers > 0 ? std::optional(defaults.isolates.copyWith(workers)) : std::nullopt, std::nullopt,
        defaults.minersService.copyWith(refreshSeconds, rediscoverEvery)));
    for (const auto& range : ranges) _holders->networkRanges()->addNetwork(range);
    // Runs the event loop until the cubit's state lists as many ranges as were added, throwing
    // after 60 s.
    if (!ServiceStack::spinUntil(
            [&] { return _holders->networkRanges()->state().ranges.size() == ranges.size(); }, 60s)) {
        throw std::runtime_error("the ranges were not stored");
    }
}

WindowBench::~WindowBench() {
    // The toolkit is disposed before the window and toolkit pointers are released. Background jobs
    // are waited for before the notification, isolate and logging services are reset.
    if (_toolkit) _toolkit->dispose();
    MinersService::resetForTesting();
    _window.reset();
    _toolkit.reset();
    BackgroundJob::waitForAll();
    NotificationService::resetForTesting();
    IsolateService::dispose();
    LoggingService::resetForTesting();
}

std::unique_ptr<QApplication> WindowBench::startApplication(int& argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto app = std::make_unique<QApplication>(argc, argv);
    // Line buffering makes each printed figure appear at once, even when standard output is a
    // pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    AppTheme::apply(*app);
    return app;
}

double WindowBench::argument(int argc, char** argv, int index, double fallback) {
    // atof gives 0, not the fallback, for an argument that is not a number.
    return argc > index ? std::atof(argv[index]) : fallback;
}

void WindowBench::open(const std::function<void()>& servicesStarted) {
    _toolkit = std::make_unique<QuorrelToolkitApp>(_holders);
    _toolkit->start();
    // The callback runs after the services have started and before the window is built.
    if (servicesStarted) servicesStarted();
    _window.reset(_toolkit->build());
    _window->resize(1280, 800);
    _window->show();
}
