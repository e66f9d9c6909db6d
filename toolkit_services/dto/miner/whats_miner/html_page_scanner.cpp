/*
 * Gives the results of fixed regular-expression lookups over an HTML page by walking tags forward
 * instead of backtracking. The positions of '"', '>' and '<' are each collected on first use into
 * sorted lists and answered by binary search. Needles that many lookups share get the same
 * treatment through occurrences, while needles used by one lookup get a Finder that resumes its
 * last search. Each public lookup takes candidate tag starts in order, bounds the tag by its next
 * '>', looks for markers and value attributes inside that bound, and then resumes after that '>'.
 * The scanner keeps only a view of the page, so the page must outlive it.
 */
#include "toolkit_services/dto/miner/whats_miner/html_page_scanner.h"

#include <algorithm>
#include <utility>

namespace {

constexpr QStringView kValueQuoted = u"value=\"";
constexpr QStringView kValue = u"value=";
constexpr QStringView kCellOpen = u"<td";
constexpr QStringView kCellOpenExact = u"<td>";
constexpr QStringView kCellClose = u"</td>";
constexpr QStringView kOption = u"<option";

}  // namespace

// With a shared list, a binary search gives the first occurrence at or after `from`, in any query
// order. Otherwise the last answer is reused when `from` lies between the last query and that
// answer: after next(10) returned 40, next(25) returns 40 without searching. A query past the end
// of the text gives -1.
qsizetype HtmlPageScanner::Finder::next(qsizetype from) {
    if (from > _text.size()) return -1;
    if (_all) {
        const auto it = std::lower_bound(_all->begin(), _all->end(), from);
        return it == _all->end() ? -1 : *it;
    }
    // Nothing lies between the last query and its answer.
    if (_from >= 0 && from >= _from && (_found < 0 || from <= _found)) return _found;
    // Any other query searches again and remembers both ends; a -1 answer then also covers every
    // later query at or past it.
    _from = from;
    _found = _text.indexOf(_needle, from);
    return _found;
}

// _lastGreater is the last '>' of the page, -1 when there is none; valueAt compares against it to
// decide whether a final [^>]*> can still match.
HtmlPageScanner::HtmlPageScanner(QStringView page) : _text(page), _lastGreater(page.lastIndexOf(u'>')) {}

// The first call scans the page once and stores every position of `c` in ascending order;
// lower_bound then gives the first position at or after `from`.
qsizetype HtmlPageScanner::nextOf(std::optional<std::vector<qsizetype>>& positions, char16_t c, qsizetype from) const {
    if (!positions) {
        positions.emplace();
        for (qsizetype at = _text.indexOf(QChar(c)); at >= 0; at = _text.indexOf(QChar(c), at + 1)) {
            positions->push_back(at);
        }
    }
    const auto it = std::lower_bound(positions->begin(), positions->end(), from);
    return it == positions->end() ? -1 : *it;
}

// The cached needles are compared one by one, then a new needle's occurrences are gathered,
// overlapping ones included because the search resumes at at + 1: "aa" in "aaa" gives 0 and 1. The
// returned reference stays valid because emplace_back on a deque leaves existing elements in
// place.
const std::vector<qsizetype>& HtmlPageScanner::occurrences(QStringView needle) const {
    for (const auto& [known, positions] : _occurrences) {
        if (known == needle) return positions;
    }
    std::vector<qsizetype> positions;
    for (qsizetype at = _text.indexOf(needle); at >= 0; at = _text.indexOf(needle, at + 1)) positions.push_back(at);
    _occurrences.emplace_back(needle.toString(), std::move(positions));
    return _occurrences.back().second;
}

// Gives false for a negative position or when `what` would run past the page end, so callers can
// pass a -1 straight from a failed search.
bool HtmlPageScanner::startsWithAt(qsizetype at, QStringView what) const {
    return at >= 0 && at + what.size() <= _text.size() && _text.sliced(at, what.size()) == what;
}

// value="([^"]*)" or value="*([^"]*)", then [^>]*> when closed.
std::optional<HtmlPageScanner::Span> HtmlPageScanner::valueAt(qsizetype at, Quotes quotes, bool closed) const {
    // closes(after) stands for the final [^>]*>: any '>' after the value's closing quote will do,
    // since the first such '>' ends the match.
    const auto closes = [&](qsizetype after) { return !closed || _lastGreater > after; };
    // With one quote the value runs from just after value=" to the next quote; value="ab" at 10
    // gives Span{17, 19}.
    if (quotes == Quotes::one) {
        const qsizetype start = at + kValueQuoted.size();
        const qsizetype end = nextQuote(start);
        if (end < 0 || !closes(end)) return std::nullopt;
        return Span{start, end};
    }
    // With value=""" and no quote after it, the first try finds no closing quote and the second
    // gives the empty span at the third quote.
    const qsizetype quotesStart = at + kValue.size();
    qsizetype start = quotesStart;
    while (start < _text.size() && _text[start] == u'"') ++start;
    // All the quotes, then the text up to the next quote.
    if (const qsizetype end = nextQuote(start); end >= 0 && closes(end)) return Span{start, end};
    // One quote fewer: an empty value closed by the last quote.
    if (start > quotesStart && closes(start - 1)) return Span{start - 1, start - 1};
    return std::nullopt;
}

// Copies the half-open span out of the page.
QString HtmlPageScanner::text(Span span) const { return _text.sliced(span.start, span.end - span.start).toString(); }

std::optional<QString> HtmlPageScanner::inputValueInTag(const InputPattern& pattern, Finder& markers, Finder& values,
                                                        qsizetype bodyStart, qsizetype end) const {
    // The attribute text that must follow the one-character gap exactly.
    const QStringView literal = pattern.quotes == Quotes::one ? kValueQuoted : kValue;
    if (pattern.gap == Gap::any) {
        // Greedy gaps: the last marker before the last value that matches.
        // That value only has to come after the first marker.
        const qsizetype first = pattern.tag.isEmpty() ? bodyStart : markers.next(bodyStart);
        if (first < 0 || first >= end) return std::nullopt;
        std::optional<Span> best;
        // Values must start after the whole first marker; each later value that valueAt accepts
        // replaces best, since the greedy gap before the value gives up characters from the tag's
        // end first.
        for (qsizetype v = values.next(first + pattern.marker.size()); v >= 0 && v < end; v = values.next(v + 1)) {
            if (auto span = valueAt(v, pattern.quotes, pattern.closed)) best = span;
        }
        if (!best) return std::nullopt;
        return text(*best);
    }
    // One character between marker and value: the last marker for which it fits.
    std::vector<qsizetype> found;
    // Every marker start inside the tag, so they can be tried from the last one, as a greedy [^>]*
    // before the marker tries them.
    for (qsizetype p = markers.next(bodyStart); p >= 0 && p < end; p = markers.next(p + 1)) found.push_back(p);
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        const qsizetype between = *it + pattern.marker.size();
        // A marker that reaches the tag's '>' leaves no room for the gap character.
        if (between >= end) continue;
        // The single [^>] can be a surrogate pair, which the regular expression takes as one
        // character, so the value then starts two code units later.
        const bool pair = _text[between].isHighSurrogate() && between + 1 < _text.size() &&
                          _text[between + 1].isLowSurrogate();
        const qsizetype v = between + (pair ? 2 : 1);
        if (!startsWithAt(v, literal)) continue;
        if (auto span = valueAt(v, pattern.quotes, pattern.closed)) return text(*span);
    }
    return std::nullopt;
}

std::optional<QString> HtmlPageScanner::inputValue(const InputPattern& pattern) const {
    const qsizetype n = _text.size();
    // Without a tag the match starts at the marker; only greedy gaps are supported then.
    if (pattern.tag.isEmpty() && pattern.gap != Gap::any) return std::nullopt;
    // Without a tag, `tags` is never asked and tag starts come from the markers instead.
    Finder tags = pattern.tag.isEmpty() ? Finder(_text, pattern.tag) : shared(pattern.tag);
    Finder markers(_text, pattern.marker);
    // Value attributes are shared needles, so their positions are gathered once for the whole
    // page.
    Finder values = shared(pattern.quotes == Quotes::one ? kValueQuoted : kValue);
    qsizetype from = 0;
    while (from <= n) {
        const qsizetype start = pattern.tag.isEmpty() ? markers.next(from) : tags.next(from);
        if (start < 0) return std::nullopt;
        const qsizetype bodyStart = start + pattern.tag.size();
        qsizetype end = nextGreater(bodyStart);
        // A tag without a later '>' runs to the page end; closed patterns then fail in valueAt,
        // while open ones can still match.
        if (end < 0) end = n;
        if (auto value = inputValueInTag(pattern, markers, values, bodyStart, end)) return value;
        // Every later start before the same '>' sees fewer markers and values.
        if (end >= n) return std::nullopt;
        from = end + 1;
    }
    return std::nullopt;
}

// For each tag, the marker must lie before the tag's '>', and the text from that '>' to the next
// '<' must end with `suffix` and be closed by `close`; <th
// class="cbi-section-table-cell">MHSav</th> gives "MHSav", suffix included.
std::optional<QString> HtmlPageScanner::cellText(QStringView tag, QStringView marker, QStringView suffix,
                                                 QStringView close) const {
    Finder tags = shared(tag);
    Finder markers(_text, marker);
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = tags.next(from);
        if (start < 0) return std::nullopt;
        const qsizetype end = nextGreater(start + tag.size());
        // With no '>' after this tag there is none after any later tag either, so nothing more can
        // match.
        if (end < 0) return std::nullopt;
        const qsizetype at = markers.next(start + tag.size());
        if (at >= 0 && at < end) {
            // The text after the tag runs to the next '<', which must close the cell.
            const qsizetype textStart = end + 1;
            const qsizetype less = nextLess(textStart);
            if (less >= 0 && startsWithAt(less, close) && less - textStart >= suffix.size() &&
                _text.sliced(less - suffix.size(), suffix.size()) == suffix) {
                return _text.sliced(textStart, less - textStart).toString();
            }
        }
        // The next tag is searched for after this tag's '>'.
        from = end + 1;
    }
}

// Both alternatives are tried in the order the regular expression tries them, LABEL[^<]* before
// EXACT. Then the next '<' after </td> must open a bare <td>, and its text runs to a '<' that
// starts </td>: <td class="a">Uptime:</td> <td>5m</td> with label "Uptime" gives "5m".
std::optional<QString> HtmlPageScanner::labelledCell(QStringView label, QStringView exactLabel) const {
    Finder cells = shared(kCellOpen);
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = cells.next(from);
        if (start < 0) return std::nullopt;
        const qsizetype end = nextGreater(start + kCellOpen.size());
        // With no '>' after this cell, later cells cannot close either.
        if (end < 0) return std::nullopt;
        const qsizetype labelStart = end + 1;
        // The label cell's closing tag, for each alternative in turn.
        std::vector<qsizetype> closings;
        if (startsWithAt(labelStart, label)) {
            const qsizetype less = nextLess(labelStart + label.size());
            if (less >= 0 && startsWithAt(less, kCellClose)) closings.push_back(less);
        }
        if (startsWithAt(labelStart, exactLabel) && startsWithAt(labelStart + exactLabel.size(), kCellClose)) {
            closings.push_back(labelStart + exactLabel.size());
        }
        for (qsizetype closing : closings) {
            const qsizetype open = nextLess(closing + kCellClose.size());
            if (open < 0 || !startsWithAt(open, kCellOpenExact)) continue;
            const qsizetype valueStart = open + kCellOpenExact.size();
            const qsizetype valueEnd = nextLess(valueStart);
            if (valueEnd >= 0 && startsWithAt(valueEnd, kCellClose)) {
                return _text.sliced(valueStart, valueEnd - valueStart).toString();
            }
        }
        from = end + 1;
    }
}

// For each <option tag this follows MARKER[^"]*"[^>]*value=: the marker's [^"]* may run past the
// tag's '>', so the quote that ends it can lie in a later tag, and the value is then looked for in
// the tag that quote belongs to. After a match the scan resumes past its final '>', so matches
// never overlap.
std::vector<HtmlPageScanner::OptionMatch> HtmlPageScanner::options(QStringView marker) const {
    const qsizetype n = _text.size();
    std::vector<OptionMatch> out;
    Finder tags = shared(kOption);
    Finder markers(_text, marker);
    Finder values = shared(kValueQuoted);
    Finder laterValues = shared(kValueQuoted);
    qsizetype from = 0;
    while (from <= n) {
        const qsizetype start = tags.next(from);
        if (start < 0) break;
        const qsizetype bodyStart = start + kOption.size();
        qsizetype end = nextGreater(bodyStart);
        if (end < 0) end = n;

        // Each marker runs on to its next quote; the value follows in the tag
        // that this quote is in.
        std::vector<std::pair<qsizetype, qsizetype>> found;  // marker, its quote
        for (qsizetype p = markers.next(bodyStart); p >= 0 && p < end; p = markers.next(p + 1)) {
            // nextQuote gives -1 when no quote follows; such markers are skipped below.
            found.emplace_back(p, nextQuote(p + marker.size()));
        }
        std::optional<Span> chosen;
        if (!found.empty()) {
            // The last value that matches after the first marker's quote, in this tag.
            std::optional<Span> lastInTag;
            const qsizetype firstQuote = found.front().second;
            // A first quote beyond this tag leaves no in-tag value that could follow it.
            if (firstQuote >= 0 && firstQuote < end) {
                for (qsizetype v = values.next(firstQuote + 1); v >= 0 && v < end; v = values.next(v + 1)) {
                    if (auto span = valueAt(v, Quotes::one, true)) lastInTag = span;
                }
            }
            // Markers from the last: a marker whose quote lies beyond this tag
            // (only the last can) looks for its value in the tag after the quote.
            for (auto it = found.rbegin(); it != found.rend() && !chosen; ++it) {
                // For a quote at 30 and a value attribute at 45 in the same tag, the value's start
                // is 52 and 52 - 7 = 45 > 30, so that value is chosen.
                const qsizetype quote = it->second;
                if (quote < 0) continue;
                if (quote < end) {
                    // The value attribute starts after the quote.
                    if (lastInTag && lastInTag->start - kValueQuoted.size() > quote) chosen = lastInTag;
                    continue;
                }
                // The later tag runs from the quote to the next '>', or to the page end.
                qsizetype laterEnd = nextGreater(quote + 1);
                if (laterEnd < 0) laterEnd = n;
                for (qsizetype v = laterValues.next(quote + 1); v >= 0 && v < laterEnd; v = laterValues.next(v + 1)) {
                    if (auto span = valueAt(v, Quotes::one, true)) chosen = span;
                }
            }
        }
        if (chosen) {
            // valueAt was called with closed set, so a '>' exists after the value; the match text
            // runs from "<option" through that '>'.
            const qsizetype close = nextGreater(chosen->end + 1);
            out.push_back(OptionMatch{_text.sliced(start, close + 1 - start).toString(), text(*chosen)});
            from = close + 1;
            continue;
        }
        // With no '>' after this tag, no later option can close, so the scan stops.
        if (end >= n) break;
        from = end + 1;
    }
    return out;
}
