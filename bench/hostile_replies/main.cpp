// Memory and time that one hostile answer costs the device layer: floods,
// overflowing lengths, endless interim heads, oversize cgminer replies and a
// trickled head, each against a simulated device on loopback. Prints, per
// case, how it ended, the wall time and the growth of the peak resident set
// (VmHWM, reset before each case). Each case is cut off after a bound.
// Meaningful figures need a build without sanitizers.
//
// Usage: bench_hostile_replies [bound-seconds=20]

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "bench/bench_support/resource_meter.h"
#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/repositories/base/http_client.h"
#include "toolkit_services/repositories/base/http_reply_reader.h"
#include "toolkit_services/repositories/cgminer/cgminer_repository.h"
#include "toolkit_services/util/bounded_json_parser.h"
#include "toolkit_services/util/cancel_signal.h"
#include "tools/device_simulator/device_simulator.h"
#include "tools/device_simulator/scripted_family.h"

using namespace std::chrono_literals;
using device_simulator::DeviceSimulator;
using device_simulator::FaultRule;
using device_simulator::ScriptedFamily;
using device_simulator::SimHttpRequest;
using device_simulator::SimHttpResponse;
using device_simulator::SimulatedDevice;
using device_simulator::TcpReply;
using Json = nlohmann::ordered_json;

namespace {

// Runs the case and prints its line; the case gets a cancel signal that fires at the bound.
void measure(const char* name, std::chrono::seconds bound,
             const std::function<QCoro::Task<QString>(std::shared_ptr<CancelSignal>)>& run) {
    // Trimming the heap and resetting the peak before each case makes the printed growth (peak
    // minus base, in KiB, shown as MiB) belong to that case alone.
    ResourceMeter::trimHeap();
    ResourceMeter::resetPeak();
    const auto base = ResourceMeter::rssKiB();
    auto cancel = CancelSignal::create();
    // The timer's lambda keeps its own reference to the signal, so firing after measure has
    // returned still reaches a live object.
    QTimer::singleShot(bound, [cancel] { cancel->cancel(); });
    QElapsedTimer timer;
    timer.start();
    QString outcome;
    try {
        auto task = run(cancel);
        // waitFor runs the event loop until the task finishes. The run call stays inside the try,
        // so a throw while creating the task also becomes outcome text.
        outcome = QCoro::waitFor(task);
    } catch (...) {
        outcome = errorText(std::current_exception());
    }
    const double seconds = timer.elapsed() / 1000.0;
    const auto growth = ResourceMeter::peakRssKiB() - base;
    // The outcome is cut to 90 characters to keep each case on one line.
    std::printf("%-44s %8.2f s %9.1f MiB  %s\n", name, seconds, growth / 1024.0, qPrintable(outcome.left(90)));
    std::fflush(stdout);
    // Cancels once more after printing, so work still tied to this signal stops before the next
    // case starts.
    cancel->cancel();
}

QString failureText(const HttpClientException& e) {
    return QStringLiteral("failed (%1): %2").arg(QString::fromLatin1(HttpClientException::kindName(e.kind())), e.message());
}

// The client and request are taken by value, so the coroutine owns them across its suspensions.
QCoro::Task<QString> request(HttpClient client, HttpRequest request, std::shared_ptr<CancelSignal> cancel,
                             bool parseJson) {
    try {
        const HttpResponse response = co_await client.send(std::move(request), cancel);
        if (parseJson) {
            // With parseJson, the reply body goes through response.json(). The line then reports
            // json.size() against the body length.
            const auto json = response.json();
            co_return QStringLiteral("parsed %1 JSON values from %2 bytes").arg(json.size()).arg(response.body.size());
        }
        co_return QStringLiteral("answered %1 with %2 bytes").arg(response.statusCode).arg(response.body.size());
    } catch (const HttpClientException& e) {
        co_return failureText(e);
    } catch (...) {
        // Nothing may escape: waitFor never returns from a task that throws.
        co_return QStringLiteral("failed: ") + errorText(std::current_exception());
    }
}

// Calls the repository's request with two bounds of 5 s and 20 s. Every failure is caught and
// returned as text, so waitFor always gets a value.
QCoro::Task<QString> cgminerStats(QString host, std::shared_ptr<CancelSignal> cancel) {
    try {
        const auto stats = co_await CgminerRepository::_performRequest<CgminerStatsDto>(
            host, CgminerRequest::stats(), &CgminerStatsDto::fromJson, 5s, 20s, cancel);
        co_return QStringLiteral("answered (%1 status entries)").arg(stats.status.size());
    } catch (...) {
        co_return QStringLiteral("failed: ") + errorText(std::current_exception());
    }
}

// `{` `}` objects in a list, about `bytes` long in all.
QByteArray objectList(qsizetype bytes, const QByteArray& before, const QByteArray& after) {
    QByteArray out = before;
    out.reserve(bytes + after.size());
    out += "{}";
    while (out.size() + 3 + after.size() < bytes) out += ",{}";
    out += after;
    return out;
}

// CPU time of finding the end of a 64 KiB head that arrives one byte at a
// time: scanning only the new bytes, against scanning from the start at each
// arrival (both blank-line forms searched, as a whole-buffer look does).
void headScans() {
    // Each filler line is 92 bytes (10 + 80 + 2). Lines are added until the head is within 64
    // bytes of maxHeadBytes, then the blank line ends it.
    QByteArray head = "HTTP/1.1 200 OK\r\n";
    while (head.size() < HttpReplyReader::maxHeadBytes - 64) head += "X-Filler: " + QByteArray(80, 'v') + "\r\n";
    head += "\r\n";
    QElapsedTimer timer;
    timer.start();
    qsizetype found = -1;
    for (qsizetype n = 1; n <= head.size() && found < 0; ++n) {
        // Each step passes the n-byte prefix and n − 1, the count already seen. The loop stops at
        // the first step that reports an end.
        found = HttpReplyReader::findHeadEnd(QByteArrayView(head).first(n), n - 1);
    }
    const double incremental = timer.nsecsElapsed() / 1e9;
    timer.restart();
    qsizetype rescanned = -1;
    for (qsizetype n = 1; n <= head.size() && rescanned < 0; ++n) {
        const QByteArrayView seen = QByteArrayView(head).first(n);
        const qsizetype crlf = seen.indexOf("\r\n\r\n");
        const qsizetype lf = seen.indexOf("\n\n");
        // The CRLF form is preferred when both blank-line forms appear, giving the index just past
        // the terminator.
        if (crlf >= 0 || lf >= 0) rescanned = crlf >= 0 ? crlf + 4 : lf + 2;
    }
    const double whole = timer.nsecsElapsed() / 1e9;
    std::printf("%-44s %8.4f s   (scanning from the start: %.4f s; both end at %lld)\n",
                "64 KiB head fed byte by byte, scan only", incremental, whole, static_cast<long long>(found == rescanned ? found : -1));
}

// Points the client at the device's "http" port with a 5 s connect bound and 20 s send and receive
// bounds.
HttpClientOptions optionsFor(const SimulatedDevice& device) {
    HttpClientOptions o;
    o.baseUrl = QStringLiteral("http://%1:%2").arg(device.addressText()).arg(device.port(QStringLiteral("http")));
    o.connectTimeout = 5s;
    o.sendTimeout = 20s;
    o.receiveTimeout = 20s;
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const auto bound = std::chrono::seconds(argc > 1 ? std::atoi(argv[1]) : 20);
    DeviceSimulator sim;

    // Each case adds a fresh scripted device, so faults never carry over between cases.
    auto faulty = [&](FaultRule rule) {
        auto device = sim.addDevice(QStringLiteral("scripted"));
        device->addFault(std::move(rule));
        return device;
    };
    // The given bytes become the flood rule's body. The first two cases pass an empty one.
    auto flood = [&](QByteArray head) {
        FaultRule rule = FaultRule::make(FaultRule::flood);
        rule.body = std::move(head);
        return faulty(rule);
    };

    std::printf("%-44s %10s %13s  %s\n", "case", "time", "peak growth", "outcome");

    {
        const auto device = flood({});
        HttpRequest upload("POST", QStringLiteral("/api/v1/firmware/update"));
        // A 32 MiB body of 'f' bytes, built once outside the measured run and copied into the
        // request call.
        upload.body = QByteArray(32 * 1024 * 1024, 'f');
        measure("upload of 32 MiB into a flooding peer", bound, [&](auto cancel) {
            return request(HttpClient(optionsFor(*device)), upload, cancel, false);
        });
    }
    {
        const auto device = flood({});
        measure("endless body without a length", bound, [&](auto cancel) {
            return request(HttpClient(optionsFor(*device)), HttpRequest("GET", QStringLiteral("/")), cancel, false);
        });
    }
    {
        // The declared length is the largest signed 64-bit value.
        const auto device = flood("HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775807\r\n\r\n");
        measure("Content-Length 9223372036854775807, flood", bound, [&](auto cancel) {
            return request(HttpClient(optionsFor(*device)), HttpRequest("GET", QStringLiteral("/")), cancel, false);
        });
    }
    {
        // The chunk size is the same largest signed 64-bit value, written in hex.
        const auto device = flood("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7fffffffffffffff\r\n");
        measure("chunk size 7fffffffffffffff, flood", bound, [&](auto cancel) {
            return request(HttpClient(optionsFor(*device)), HttpRequest("GET", QStringLiteral("/")), cancel, false);
        });
    }
    {
        const auto device = faulty(FaultRule::make(FaultRule::interimFlood));
        measure("endless 100 Continue heads", bound, [&](auto cancel) {
            return request(HttpClient(optionsFor(*device)), HttpRequest("GET", QStringLiteral("/")), cancel, false);
        });
    }
    {
        const auto device = sim.addDevice(QStringLiteral("scripted"));
        // The body target is 4 MiB − 1 KiB = 4,193,280 bytes, and objectList keeps the result at
        // or below that.
        const QByteArray body = objectList(4 * 1024 * 1024 - 1024, "[", "]");
        device->withFamily([&](device_simulator::DeviceFamily& family) {
            // The handler captures the body by value, so it stays valid after this block's local
            // is gone.
            static_cast<ScriptedFamily&>(family).setHttpHandler([body](const SimHttpRequest&) {
                return SimHttpResponse::text(200, body, "application/json");
            });
        });
        measure("JSON body of {} just under 4 MiB, parsed", bound, [&](auto cancel) {
            return request(HttpClient(optionsFor(*device)), HttpRequest("GET", QStringLiteral("/summary")), cancel,
                           true);
        });
    }
    {
        // The most members a text may hold: the costliest answer that is still read.
        const auto device = sim.addDevice(QStringLiteral("scripted"));
        QByteArray body = "{";
        // Builds an object of maxValues − 1 members. Each key is its number right-justified to 10
        // characters with 'k', so member 7 is "kkkkkkkkk7".
        for (std::size_t i = 1; i < BoundedJsonParser::maxValues; ++i) {
            const QByteArray key = QByteArray::number(static_cast<qulonglong>(i)).rightJustified(10, 'k');
            body += (i > 1 ? ",\"" : "\"") + key + "\":0";
        }
        body += "}";
        device->withFamily([&](device_simulator::DeviceFamily& family) {
            static_cast<ScriptedFamily&>(family).setHttpHandler([body](const SimHttpRequest&) {
                return SimHttpResponse::text(200, body, "application/json");
            });
        });
        measure("JSON object of as many members as read", bound, [&](auto cancel) {
            return request(HttpClient(optionsFor(*device)), HttpRequest("GET", QStringLiteral("/summary")), cancel,
                           true);
        });
    }
    {
        FaultRule rule = FaultRule::make(FaultRule::trickle);
        // The trickle rule runs with a delay of 0 ms between pieces.
        rule.delayMs = 0;
        const auto device = faulty(rule);
        device->withFamily([](device_simulator::DeviceFamily& family) {
            static_cast<ScriptedFamily&>(family).setHttpHandler([](const SimHttpRequest&) {
                SimHttpResponse response = SimHttpResponse::text(200, "ok");
                // 600 headers of about 100 bytes each make a head of about 60 KiB, as the case
                // name says.
                for (int i = 0; i < 600; ++i) response.addHeader("X-Filler-" + QByteArray::number(i), QByteArray(90, 'v'));
                return response;
            });
        });
        measure("head of 60 KiB trickled byte by byte", bound, [&](auto cancel) {
            return request(HttpClient(optionsFor(*device)), HttpRequest("GET", QStringLiteral("/")), cancel, false);
        });
    }
    // The two reply sizes print as 1023 KiB and 16284 KiB (16 × 1024 − 100).
    for (const qsizetype size : {qsizetype(1024 * 1024 - 1024), qsizetype(16 * 1024 * 1024 - 100 * 1024)}) {
        // Gives each device a TCP port in the cgminer role, at the repository's port, so
        // cgminerStats reaches the TCP handler.
        const Json config = {{"ports", Json::array({{{"role", "cgminer"}, {"port", CgminerRepository::port}, {"protocol", "tcp"}}})}};
        const auto device = sim.addDevice(QStringLiteral("scripted"), config);
        const QByteArray reply = objectList(
            size, R"({"STATUS":[{"STATUS":"S","When":1,"Code":70,"Msg":"CGMiner stats","Description":"cgminer"}],"STATS":[)",
            "]}");
        device->withFamily([&](device_simulator::DeviceFamily& family) {
            static_cast<ScriptedFamily&>(family).setTcpHandler(
                [reply](const QString&, const QByteArray&) { return TcpReply{reply, true}; });
        });
        const QString name = QStringLiteral("cgminer reply of {} objects, %1 KiB").arg(size / 1024);
        measure(qPrintable(name), bound, [&](auto cancel) { return cgminerStats(device->addressText(), cancel); });
    }
    // Runs outside measure, so this line has no bound and no RSS figure.
    headScans();
    return 0;
}
