/*
 * Checks InsertionsPacker<Rig>: a template with {key} markers is parsed once against a table that
 * maps each key to a lambda, and build() then renders it for a given Rig by calling the lambda of
 * each marker. The first test runs a table of templates and their expected renderings, then reuses
 * one parsed packer for two rigs. The second test checks the exact InsertionsPackerError text for
 * markers left open, a stray "}" after a marker, unknown keys and an empty insertions table.
 */
#include "toolkit_services/util/insertions_packer.h"

#include "tests/support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// Minimal value the insertions read from; ip and host are plain strings with no checks on their
// form.
struct Rig {
    QString ip;
    QString host;
};

// Function-local static, so every parse shares one table built on first use; its order (ip4, then
// h) is the order the error text lists as "allowed: ip4, h".
const InsertionsPacker<Rig>::Insertions& rigInsertions() {
    static const InsertionsPacker<Rig>::Insertions insertions{
        {QStringLiteral("ip4"), [](const Rig& rig) { return rig.ip.section(u'.', 3); }},
        {QStringLiteral("h"), [](const Rig& rig) { return rig.host; }},
    };
    return insertions;
}

TEST(InsertionsPackerTest, RendersTemplates) {
    const Rig rig{QStringLiteral("10.0.0.17"), QStringLiteral("alpha")};
    // A "}" before any marker stays literal ("a}b{ip4}", "plain}", "}"), adjacent and repeated
    // markers each render, and the empty template renders empty.
    const struct {
        const char* templ;
        const char* rendered;
    } cases[] = {
        {"rig-{ip4}.{h}x", "rig-17.alphax"},
        {"{ip4}-x", "17-x"},
        {"a}b{ip4}", "a}b17"},
        {"{h}{ip4}", "alpha17"},
        {"{h}", "alpha"},
        {"{h}{h}", "alphaalpha"},
        {"plain", "plain"},
        {"plain}", "plain}"},
        {"}", "}"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // Each template is parsed afresh; the template is streamed with a failed check to name its
        // case.
        const auto packer = InsertionsPacker<Rig>::parse(QString::fromUtf8(c.templ), rigInsertions());
        EXPECT_EQ(packer.build(rig), QString::fromUtf8(c.rendered)) << c.templ;
    }

    // Compiled once, rendered per value.
    const auto packer = InsertionsPacker<Rig>::parse(QStringLiteral("{h}-{ip4}"), rigInsertions());
    EXPECT_EQ(packer.build(Rig{QStringLiteral("10.0.0.1"), QStringLiteral("a")}), "a-1");
    EXPECT_EQ(packer.build(Rig{QStringLiteral("10.0.0.2"), QStringLiteral("b")}), "b-2");
    // parts holds the pieces split out at parse time: {h}, "-" and {ip4} make 3.
    EXPECT_EQ(packer.parts.size(), 3u);
}

TEST(InsertionsPackerTest, TemplateErrors) {
    const QString lack = QStringLiteral("A lack of \"}\" curly bracket");
    const QString redundant = QStringLiteral("Redundant \"}\" curly bracket ");
    // The unknown-key text quotes the marker as read: "{a{ip4}" is reported whole, so a "{" inside
    // a marker does not start a new one; keys match case-sensitively ("{IP4}"); in "{h}{ip4 }"
    // only the bad second marker is named.
    const struct {
        const char* templ;
        QString text;
    } cases[] = {
        {"{ip4", lack},
        {"{", lack},
        {"x{ip4}{h", lack},
        {"{ip4}}", redundant},
        {"{ip4}x}", redundant},
        {"}{ip4}}", redundant},
        {"{zz}", QStringLiteral("Not supported insertion: {zz}, allowed: ip4, h")},
        {"{}", QStringLiteral("Not supported insertion: {}, allowed: ip4, h")},
        {"{IP4}", QStringLiteral("Not supported insertion: {IP4}, allowed: ip4, h")},
        {"{a{ip4}", QStringLiteral("Not supported insertion: {a{ip4}, allowed: ip4, h")},
        {"{h}{ip4 }", QStringLiteral("Not supported insertion: {ip4 }, allowed: ip4, h")},
    };
    for (const auto& c : cases) {
        try {
            // parse must throw here; reaching ADD_FAILURE means the template was accepted.
            InsertionsPacker<Rig>::parse(QString::fromUtf8(c.templ), rigInsertions());
            ADD_FAILURE() << "accepted " << c.templ;
        } catch (const InsertionsPackerError& e) {
            EXPECT_EQ(e.text, c.text) << c.templ;
        }
    }

    try {
        // With an empty table every key is unsupported, and nothing follows "allowed: ".
        InsertionsPacker<Rig>::parse(QStringLiteral("{h}"), {});
        ADD_FAILURE() << "accepted a key with no insertions";
    } catch (const InsertionsPackerError& e) {
        EXPECT_EQ(e.text, "Not supported insertion: {h}, allowed: ");
    }
}

}  // namespace
