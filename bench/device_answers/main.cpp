// Time and memory to read hostile device answers of the largest size the
// transport lets through: cgminer replies (1 MiB) that need their repair or
// hold many members, HTTP JSON bodies (4 MiB) with many members or deep
// nesting, the clone map of such settings, and Avalon pages with many script
// calls. The memory is the growth of the peak resident set (VmHWM, reset
// before each case); meaningful figures need a build without sanitizers.
// Usage: bench_device_answers [cgminerKiB=1024] [bodyKiB=4096]

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "bench/bench_support/resource_meter.h"
#include "toolkit_services/dto/miner/quorrel/settings/antminer_cloneable_settings_mixin.h"
#include "toolkit_services/repositories/avalon/avalon_repository.h"
#include "toolkit_services/repositories/cgminer/cgminer_reply_decoder.h"
#include "toolkit_services/util/bounded_json_parser.h"

namespace {

void measure(const char* name, qsizetype bytes, const std::function<void()>& run) {
    ResourceMeter::trimHeap();
    ResourceMeter::resetPeak();
    const auto base = ResourceMeter::rssKiB();
    QElapsedTimer timer;
    timer.start();
    const char* outcome = "read";
    try {
        run();
    } catch (const std::exception&) {
        outcome = "refused";
    }
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const double growth = static_cast<double>(ResourceMeter::peakRssKiB() - base) / 1024.0;
    std::printf("  %-58s %6lld KiB %10.2f ms %8.1f MiB  %s\n", name, static_cast<long long>(bytes / 1024), ms, growth,
                outcome);
}

// {"k0":null,"k1":null,...} of about `size` bytes, at most `count` members.
std::string manyMembers(qsizetype size, const char* value, std::size_t count = std::string::npos) {
    std::string text = "{";
    for (std::size_t i = 0; static_cast<qsizetype>(text.size()) < size && i < count; ++i) {
        if (i > 0) text += ',';
        text += "\"k" + std::to_string(i) + "\":" + value;
    }
    return text + "}";
}

QString repeated(const QString& piece, qsizetype size) {
    QString text;
    while (text.size() < size) text += piece;
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const qsizetype cgminer = (argc > 1 ? std::atoi(argv[1]) : 1024) * qsizetype(1024);
    const qsizetype body = (argc > 2 ? std::atoi(argv[2]) : 4096) * qsizetype(1024);

    std::printf("cgminer replies:\n");
    const auto reply = [](const QString& text) { return [text] { (void)CgminerReplyDecoder::handleJsonConversion(text); }; };
    measure("unclosed lists: {\"a\": then [[[[...", cgminer, reply(QStringLiteral("{\"a\":") + QString(cgminer, u'[')));
    measure("unclosed objects in a list: {\"a\":[{{{{...", cgminer,
            reply(QStringLiteral("{\"a\":[") + QString(cgminer, u'{')));
    measure("unclosed texts: {\"a\":[\"x\",\"x\",... cut", cgminer,
            reply(QStringLiteral("{\"a\":[") + repeated(QStringLiteral("\"x\","), cgminer)));
    measure("many members", cgminer, reply(QString::fromStdString(manyMembers(cgminer, "0"))));
    measure("plain text, many pieces: STATUS=S,a0=1,a1=1,...", cgminer,
            reply(QStringLiteral("STATUS=S") + repeated(QStringLiteral(",a=1,b=x"), cgminer)));
    measure("plain text, many keys", cgminer, [cgminer] {
        QString text = QStringLiteral("STATUS=S");
        for (int i = 0; text.size() < cgminer; ++i) text += QStringLiteral(",k%1=%1").arg(i);
        (void)CgminerReplyDecoder::handleJsonConversion(text);
    });

    std::printf("HTTP JSON bodies:\n");
    const std::string members = manyMembers(body, "null");
    measure("many members", body, [&] { (void)BoundedJsonParser::parse(members); });
    // The library's own builder looks every new key up among the earlier ones.
    const std::string fewerMembers = manyMembers(body / 16, "null");
    measure("many members, the library's builder (for comparison)", body / 16,
            [&] { (void)nlohmann::ordered_json::parse(fewerMembers); });
    measure("many members, the same with the bounded parser", body / 16,
            [&] { (void)BoundedJsonParser::parse(fewerMembers); });
    // The most members a text may hold, with the rest of the value budget.
    const std::string mostMembers = manyMembers(body, "null", BoundedJsonParser::maxValues - 1);
    measure("as many members as read", static_cast<qsizetype>(mostMembers.size()),
            [&] { (void)BoundedJsonParser::parse(mostMembers); });
    measure("nested lists", body, [&] { (void)BoundedJsonParser::parse(std::string(body / 2, '[') + std::string(body / 2, ']')); });
    const auto settings = BoundedJsonParser::parse(mostMembers);
    measure("clone map of settings with as many members as read", static_cast<qsizetype>(mostMembers.size()),
            [&] { (void)AntminerCloneableSettingsMixin::createCloneableSettingsMap(settings); });

    std::printf("Avalon pages:\n");
    measure("many calls without a closing brace: minerinfoCallback({...", body, [&] {
        (void)AvalonRepository::_getJsonFromValue(repeated(QStringLiteral("minerinfoCallback({"), body),
                                                  QStringLiteral("minerinfoCallback"));
    });
    measure("many calls closed wrong: minerinfoCallback({}x...", body, [&] {
        (void)AvalonRepository::_getJsonFromValue(repeated(QStringLiteral("minerinfoCallback({}x"), body),
                                                  QStringLiteral("minerinfoCallback"));
    });
    return 0;
}
