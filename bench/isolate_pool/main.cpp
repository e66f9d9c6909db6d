// Throughput of the worker pool: N trivial jobs, then N loopback TCP
// round-trips (connect, send, read the echo, close), at most L in flight.
// Usage: bench_isolate_pool [N=5000] [workers=2] [inFlight=256]

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "toolkit_services/models/settings/app_settings.h"
#include "toolkit_services/services/isolate_service/isolate_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "toolkit_services/util/cancel_signal.h"
#include "toolkit_services/util/completer.h"

namespace {

using Job = std::function<QCoro::Task<int>(WorkerContext)>;

// On the worker: one round-trip to the echo server.
QCoro::Task<int> roundTrip(quint16 port, std::shared_ptr<CancelSignal> cancel) {
    // `done` is completed by whichever comes first: a reply ending in a newline, a socket error,
    // or the cancel signal.
    auto* socket = new QTcpSocket();
    Completer<bool> done;
    auto received = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::connected, socket, [socket] { socket->write("ping\n"); });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, received, done]() mutable {
        *received += socket->readAll();
        if (received->endsWith('\n')) done.complete(true);
    });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket,
                     [done]() mutable { done.complete(false); });
    // The registration lives until the coroutine returns, so cancelling while awaiting `done`
    // aborts the socket and completes it with false.
    CancelRegistration registration(cancel, [socket, done]() mutable {
        done.complete(false);
        socket->abort();
    });
    socket->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    const bool ok = co_await done.future();
    // The socket is aborted on every path after the wait, and deleteLater defers the delete to the
    // event loop.
    socket->abort();
    socket->deleteLater();
    // A failed round-trip throws, so the lane counts it as a failure.
    if (!ok) throw std::runtime_error("round-trip failed");
    // On success this returns the echoed byte count, 5 for "ping\n".
    co_return static_cast<int>(received->size());
}

// One lane runs jobs next[0]++ until all are taken; never throws.
QCoro::Task<void> lane(std::shared_ptr<int> next, int count, Job job, std::shared_ptr<int> failures) {
    // All lanes run on one thread, and nothing suspends between the check and the increment. Each
    // pass therefore claims a distinct slot, and exactly `count` jobs run in total.
    while (*next < count) {
        ++*next;
        try {
            co_await IsolateService::instance()->runIsolated<int>(job);
        } catch (...) {
            ++*failures;
        }
    }
}

QCoro::Task<void> runAll(int count, int inFlight, Job job, std::shared_ptr<int> failures) {
    auto next = std::make_shared<int>(0);
    std::vector<QCoro::Task<void>> lanes;
    // Each lane starts when created, so up to inFlight jobs are handed to the pool at once.
    for (int i = 0; i < inFlight; ++i) lanes.push_back(lane(next, count, job, failures));
    // Awaiting the lanes in order ends only when the slowest one has finished.
    for (auto& l : lanes) co_await std::move(l);
}

// The rate is count over wall time: 5,000 jobs in 2.5 s prints 2000 jobs/s.
void measure(const char* label, int count, int inFlight, const Job& job) {
    auto failures = std::make_shared<int>(0);
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(runAll(count, inFlight, job, failures));
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    std::printf("%-22s %7d jobs  %8.3f s  %10.0f jobs/s  failures %d\n", label, count, seconds,
                count / seconds, *failures);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int workers = argc > 2 ? std::atoi(argv[2]) : 2;
    const int inFlight = argc > 3 ? std::atoi(argv[3]) : 256;

    // The worker count from the command line goes into the isolate settings before the service is
    // initialized.
    SettingsService::initialize(AppSettings::defaults().copyWith(
        std::nullopt, std::nullopt, IsolateSettings::defaults().copyWith(workers, 60.0)));
    IsolateService::initialize();

    QTcpServer echo;
    // Port 0 lets the system choose a free port, which serverPort returns below.
    if (!echo.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    // The echo server writes back whatever it reads, and each socket is deleted when its peer
    // disconnects.
    QObject::connect(&echo, &QTcpServer::newConnection, &echo, [&echo] {
        while (QTcpSocket* socket = echo.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [socket] { socket->write(socket->readAll()); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    const quint16 port = echo.serverPort();

    std::printf("workers %d, in flight %d\n", workers, inFlight);
    // Jobs that do nothing give the pool's own cost per job.
    measure("trivial", count, inFlight, [](WorkerContext) -> QCoro::Task<int> { co_return 1; });
    measure("loopback round-trip", count, inFlight, [port](WorkerContext context) {
        // The worker's cancel signal is passed on, so the pool can abort a round-trip in progress.
        return roundTrip(port, context.cancel);
    });

    IsolateService::dispose();
    return 0;
}
