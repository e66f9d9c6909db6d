// How long a worker-count change (a settings save) holds the main thread
// while the workers are busy: `inFlight` lanes keep a request open each to a
// loopback listener that never answers (each lane starts its next request as
// soon as the last one fails), and, with blocked=1, one worker is held by a
// call that ignores its cancel for blockMs. Each change alternates the worker
// count between 2 and 3; the figures are the time spent in the save and the
// longest gap of a 1 ms main-thread timer around it.
// Usage: bench_pool_rebuild [changes=10] [inFlight=256] [blocked=1] [blockMs=1000]

#include <QCoreApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "bench/bench_support/service_stack.h"
#include "bench/bench_support/stall_meter.h"
#include "toolkit_services/exceptions/app_exception.h"
#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "toolkit_services/util/cancel_signal.h"
#include "toolkit_services/util/completer.h"

namespace {

using namespace std::chrono_literals;

AppSettings benchSettings(int workers) {
    return AppSettings::defaults().copyWith(std::nullopt, std::nullopt,
                                            IsolateSettings::defaults().copyWith(workers, 600.0));
}

// On the worker: connects and waits for an answer that never comes, until cancelled.
QCoro::Task<int> silentRequest(quint16 port, std::shared_ptr<CancelSignal> cancel) {
    auto* socket = new QTcpSocket();
    Completer<int> done;
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket, [done]() mutable { done.complete(0); });
    CancelRegistration registration(cancel, [socket, done]() mutable {
        done.complete(0);
        socket->abort();
    });
    socket->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    const int result = co_await done.future();
    socket->abort();
    socket->deleteLater();
    co_return result;
}

// Runs the event loop for the time (blocking between events).
void spinFor(std::chrono::milliseconds time) {
    QElapsedTimer clock;
    clock.start();
    QTimer wake;
    wake.start(5);
    while (clock.elapsed() < time.count()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct LaneState {
    bool stop = false;
    int killed = 0;
    int otherFailures = 0;
    int noPool = 0;
    int running = 0;
};

// Runs requests one after another, as a task's step does, until told to stop.
QCoro::Task<void> lane(quint16 port, std::shared_ptr<LaneState> state) {
    ++state->running;
    while (!state->stop) {
        auto* pool = IsolateService::instance();
        if (!pool) {
            // A step that finds no pool fails; the next one is tried a little later.
            ++state->noPool;
            co_await QCoro::sleepFor(1ms);
            continue;
        }
        try {
            co_await pool->runIsolated<int>(
                [port](WorkerContext context) { return silentRequest(port, context.cancel); });
        } catch (const AppException& e) {
            if (e.message() == QLatin1String("Isolate killed")) {
                ++state->killed;
            } else {
                ++state->otherFailures;
            }
        } catch (...) {
            ++state->otherFailures;
        }
    }
    --state->running;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int changes = argc > 1 ? std::atoi(argv[1]) : 10;
    const int inFlight = argc > 2 ? std::atoi(argv[2]) : 256;
    const bool blocked = argc > 3 ? std::atoi(argv[3]) != 0 : true;
    const int blockMs = argc > 4 ? std::atoi(argv[4]) : 1000;

    SettingsService::initialize(benchSettings(2));
    IsolateService::initialize();

    // The listener runs on a thread of its own: its accepts are not the main thread's work.
    QThread listenerThread;
    listenerThread.start();
    auto* silent = new QTcpServer();
    silent->moveToThread(&listenerThread);
    quint16 port = 0;
    QMetaObject::invokeMethod(
        silent,
        [silent, &port] {
            if (!silent->listen(QHostAddress(QStringLiteral("127.0.0.1")), 0)) return;
            QObject::connect(silent, &QTcpServer::newConnection, silent, [silent] {
                while (QTcpSocket* socket = silent->nextPendingConnection()) {
                    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                }
            });
            port = silent->serverPort();
        },
        Qt::BlockingQueuedConnection);
    if (port == 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }

    auto state = std::make_shared<LaneState>();
    std::vector<QCoro::Task<void>> lanes;
    for (int i = 0; i < inFlight; ++i) lanes.push_back(lane(port, state));

    std::printf("in flight %d, blocking call %s (%d ms)\n", inFlight, blocked ? "yes" : "no", blockMs);
    std::vector<double> saves;
    std::vector<double> stalls;
    std::vector<double> quiet;
    for (int change = 0; change < changes; ++change) {
        spinFor(1s);  // the lanes reach their sockets
        StallMeter meter;
        // The same span without a change, for comparison.
        meter.start();
        spinFor(1020ms);
        quiet.push_back(meter.stop());
        if (blocked) {
            auto call = IsolateService::instance()->runIsolated<int>([blockMs](WorkerContext) -> QCoro::Task<int> {
                QThread::msleep(static_cast<unsigned long>(blockMs));
                co_return 0;
            });
            Q_UNUSED(call);
            spinFor(50ms);  // the call has started
        }
        meter.start();
        spinFor(20ms);
        QElapsedTimer clock;
        clock.start();
        SettingsService::instance()->saveSettings(benchSettings(change % 2 == 0 ? 3 : 2));
        saves.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        spinFor(1s);
        stalls.push_back(meter.stop());
        std::printf("change %2d: save %8.2f ms, longest main-loop gap %8.2f ms (%6.2f ms without a change), "
                    "lanes running %d\n",
                    change + 1, saves.back(), stalls.back(), quiet.back(), state->running);
    }
    state->stop = true;
    IsolateService::dispose();
    ServiceStack::spinUntil([state] { return state->running == 0; }, 10s);
    QMetaObject::invokeMethod(silent, [silent] { delete silent; }, Qt::BlockingQueuedConnection);
    listenerThread.quit();
    listenerThread.wait();

    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    std::printf("save: median %.2f ms, max %.2f ms; gap: median %.2f ms, max %.2f ms; without a change: "
                "median %.2f ms, max %.2f ms\n",
                median(saves), *std::max_element(saves.begin(), saves.end()), median(stalls),
                *std::max_element(stalls.begin(), stalls.end()), median(quiet),
                *std::max_element(quiet.begin(), quiet.end()));
    std::printf("requests killed %d, steps that found no pool %d, other failures %d\n", state->killed,
                state->noPool, state->otherFailures);
    return 0;
}
