// Worker-name templates as the operator types them: "{key}" insertions among
// literal text, compiled once and rendered for a miner.

#include "tests/fuzz/fuzz_support.h"
#include "toolkit_services/util/insertions_packer.h"

namespace {

// The record that fuzzed templates render against holds only an address and a MAC text.
struct Rig {
    QString ip;
    QString mac;
};

// The table is built once, on first call. Templates may name ip, mac and ip4, which is the section
// after the third dot: "17" for 10.0.0.17.
const InsertionsPacker<Rig>::Insertions& insertions() {
    static const InsertionsPacker<Rig>::Insertions all{
        {QStringLiteral("ip"), [](const Rig& rig) { return rig.ip; }},
        {QStringLiteral("ip4"), [](const Rig& rig) { return rig.ip.section(u'.', 3); }},
        {QStringLiteral("mac"), [](const Rig& rig) { return rig.mac; }},
    };
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString templ = fuzz_support::textOf(data, size);
    try {
        // Only the literal parts are joined, giving the length the rendered text must at least
        // reach.
        const auto parts = InsertionsPackerPart::parseAll(templ);
        QString literal;
        for (const auto& part : parts) {
            if (!part.isInsertion) literal += part.text;
        }
        // A template that parseAll accepts may still be refused here. InsertionsPackerError from
        // either step ends the run quietly, and any other exception escapes.
        const auto packer = InsertionsPacker<Rig>::parse(templ, insertions());
        const QString built = packer.build(Rig{QStringLiteral("10.0.0.17"), QStringLiteral("AA:BB")});
        // This check compares lengths only: output shorter than the literal text alone means some
        // literal text was dropped.
        if (built.size() < literal.size()) fuzz_support::finding("the rendered text lost literal text");
    } catch (const InsertionsPackerError&) {
    }
    return 0;
}
