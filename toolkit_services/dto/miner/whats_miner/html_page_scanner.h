#pragma once

#include <QString>
#include <QStringView>

#include <deque>
#include <optional>
#include <utility>
#include <vector>

// Picks values out of the device's pages in time linear in the page size.
// Each lookup gives exactly what the regular expression named in its comment
// gives with QRegularExpression (first match, case-sensitive), without the
// backtracking that costs such an expression the square or the cube of the
// page size on hostile pages: starts that share a tag cannot fare
// differently, so each tag is tried once, and every search moves forward.
class HtmlPageScanner {
public:
    explicit HtmlPageScanner(QStringView page);

    // How the value follows the marker inside the tag.
    enum class Gap {
        any,           // [^>]*
        oneCharacter,  // [^>]
    };
    enum class Quotes {
        one,  // value="([^"]*)"
        any,  // value="*([^"]*)"
    };
    struct InputPattern {
        // "<input" or empty: the match then starts at the marker itself.
        QStringView tag;
        QStringView marker;
        Gap gap = Gap::any;
        Quotes quotes = Quotes::one;
        // The tag must close after the value: a final [^>]*>.
        bool closed = true;
    };

    // The value group of TAG[^>]*MARKER GAP VALUE [^>]*>, for instance
    // <input[^>]*id="cbid\.table\.1\.power"[^>]*value="*([^"]*)"[^>]*>.
    std::optional<QString> inputValue(const InputPattern& pattern) const;

    // Group 2 of <th[^>]*(MARKER)[^>]*>([^<]*SUFFIX)</th> (tag "<th",
    // close "</th>").
    std::optional<QString> cellText(QStringView tag, QStringView marker, QStringView suffix, QStringView close) const;

    // Group 2 of <td[^>]*>(LABEL[^<]*|EXACT)</td>[^<]*<td>([^<]*)</td>.
    std::optional<QString> labelledCell(QStringView label, QStringView exactLabel) const;

    // One match of <option[^>]*MARKER[^"]*"[^>]*value="([^"]*)"[^>]*>: the
    // whole match and the value group.
    struct OptionMatch {
        QString text;
        QString value;
    };
    // Every match, in order, without overlaps (as a global match gives them).
    std::vector<OptionMatch> options(QStringView marker) const;

    qsizetype size() const { return _text.size(); }

private:
    // The first occurrence of `needle` at or after a position, -1 for none.
    // Either from every occurrence, found once for the page (needles that
    // many lookups share), or by searching on from the last answer, so that
    // forward queries scan each character once.
    class Finder {
    public:
        Finder(QStringView text, QStringView needle, const std::vector<qsizetype>* all = nullptr)
            : _text(text), _needle(needle), _all(all) {}
        qsizetype next(qsizetype from);

    private:
        QStringView _text;
        QStringView _needle;
        const std::vector<qsizetype>* _all;
        qsizetype _from = -1;
        qsizetype _found = -1;
    };

    // Every occurrence of a needle that many lookups search for, found once.
    const std::vector<qsizetype>& occurrences(QStringView needle) const;
    Finder shared(QStringView needle) const { return Finder(_text, needle, &occurrences(needle)); }

    // The first position at or after `from` that holds the character, -1 for none.
    qsizetype nextQuote(qsizetype from) const { return nextOf(_quotes, u'"', from); }
    qsizetype nextGreater(qsizetype from) const { return nextOf(_greaters, u'>', from); }
    qsizetype nextLess(qsizetype from) const { return nextOf(_lesses, u'<', from); }
    // Every position of `c`, found once; queries in any order then cost O(log n).
    qsizetype nextOf(std::optional<std::vector<qsizetype>>& positions, char16_t c, qsizetype from) const;

    // A stretch [start, end) of the page.
    struct Span {
        qsizetype start;
        qsizetype end;
    };

    bool startsWithAt(qsizetype at, QStringView what) const;
    // The value group after a value attribute at `at`, when the rest matches.
    std::optional<Span> valueAt(qsizetype at, Quotes quotes, bool closed) const;
    QString text(Span span) const;
    std::optional<QString> inputValueInTag(const InputPattern& pattern, Finder& markers, Finder& values,
                                           qsizetype bodyStart, qsizetype end) const;

    QStringView _text;
    qsizetype _lastGreater;
    mutable std::optional<std::vector<qsizetype>> _quotes;
    mutable std::optional<std::vector<qsizetype>> _greaters;
    mutable std::optional<std::vector<qsizetype>> _lesses;
    // A deque: the lists stay where they are while others join.
    mutable std::deque<std::pair<QString, std::vector<qsizetype>>> _occurrences;
};
