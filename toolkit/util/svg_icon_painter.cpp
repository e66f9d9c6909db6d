/*
 * Parses a small SVG icon once into painter paths, each paired with fill and stroke settings, then
 * paints them scaled into any rectangle in a requested colour. The constructor walks the XML with
 * a stack of inherited styles, pushed at <svg> and <g> and popped at their end tags, and turns
 * each shape element into a path. Path data goes through parsePathData, which reads PathTokens
 * while tracking the current point, the subpath start and the last control point.
 */
#include "toolkit/util/svg_icon_painter.h"

#include <QPainter>
#include <QXmlStreamReader>

#include <cmath>

namespace {

// Values a shape inherits from its enclosing groups; by default it fills with the requested colour
// and has no stroke.
struct Style {
    QString fill = QStringLiteral("currentColor");
    QString stroke = QStringLiteral("none");
    double strokeWidth = 1.0;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    Qt::FillRule fillRule = Qt::WindingFill;
};

// Takes the parent's style by value and overrides only the attributes present; cap and join change
// only for the listed keywords, and any other value keeps the inherited one.
Style styleOf(const QXmlStreamAttributes& a, Style inherited) {
    if (a.hasAttribute(QLatin1String("fill"))) inherited.fill = a.value(QLatin1String("fill")).toString();
    if (a.hasAttribute(QLatin1String("stroke"))) inherited.stroke = a.value(QLatin1String("stroke")).toString();
    if (a.hasAttribute(QLatin1String("stroke-width"))) {
        inherited.strokeWidth = a.value(QLatin1String("stroke-width")).toDouble();
    }
    const auto cap = a.value(QLatin1String("stroke-linecap"));
    if (cap == QLatin1String("round")) inherited.cap = Qt::RoundCap;
    if (cap == QLatin1String("square")) inherited.cap = Qt::SquareCap;
    const auto join = a.value(QLatin1String("stroke-linejoin"));
    if (join == QLatin1String("round")) inherited.join = Qt::RoundJoin;
    if (join == QLatin1String("bevel")) inherited.join = Qt::BevelJoin;
    if (a.value(QLatin1String("fill-rule")) == QLatin1String("evenodd")) inherited.fillRule = Qt::OddEvenFill;
    return inherited;
}

double number(const QXmlStreamAttributes& a, const char* name) {
    return a.value(QLatin1String(name)).toDouble();
}

// Commas count as spaces and values pair up as x,y; an odd trailing value is dropped. "0,0 10,0
// 10,10" with close gives two lines and an edge back to (0,0).
QPainterPath pointsPath(const QString& text, bool close) {
    QPainterPath path;
    const QStringList parts = text.simplified().replace(QLatin1Char(','), QLatin1Char(' ')).split(QLatin1Char(' '),
                                                                                                  Qt::SkipEmptyParts);
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QPointF p(parts[i].toDouble(), parts[i + 1].toDouble());
        if (i == 0) path.moveTo(p); else path.lineTo(p);
    }
    if (close) path.closeSubpath();
    return path;
}

QColor colourOf(const QString& paint, const QColor& current) {
    if (paint == QLatin1String("currentColor")) return current;
    return QColor(paint);
}

// Reads numbers and command letters of a path's "d" text.
class PathTokens {
public:
    explicit PathTokens(const QString& text) : _text(text) {}

    bool atEnd() {
        skipSeparators();
        return _pos >= _text.size();
    }
    bool nextIsCommand() {
        skipSeparators();
        return _pos < _text.size() && _text.at(_pos).isLetter() && _text.at(_pos) != QLatin1Char('e') &&
               _text.at(_pos) != QLatin1Char('E');
    }
    QChar command() { return _text.at(_pos++); }
    // Scans an optional sign, digits, at most one dot and an exponent, so "1.5.5" reads as 1.5
    // then 0.5, and "-3-4" reads as -3 then -4.
    double number() {
        skipSeparators();
        const int start = _pos;
        if (_pos < _text.size() && (_text.at(_pos) == QLatin1Char('-') || _text.at(_pos) == QLatin1Char('+'))) ++_pos;
        bool dot = false;
        while (_pos < _text.size()) {
            const QChar c = _text.at(_pos);
            if (c.isDigit()) {
                ++_pos;
            } else if (c == QLatin1Char('.') && !dot) {
                dot = true;
                ++_pos;
            } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && _pos + 1 < _text.size()) {
                ++_pos;
                if (_text.at(_pos) == QLatin1Char('-') || _text.at(_pos) == QLatin1Char('+')) ++_pos;
            } else {
                break;
            }
        }
        // Still advancing here keeps the loop in parsePathData from stalling on unexpected text.
        if (start == _pos) {
            ++_pos;  // skip a stray character
            return 0.0;
        }
        return _text.mid(start, _pos - start).toDouble();
    }

private:
    void skipSeparators() {
        while (_pos < _text.size() && (_text.at(_pos).isSpace() || _text.at(_pos) == QLatin1Char(','))) ++_pos;
    }
    QString _text;
    int _pos = 0;
};

}  // namespace

// A command letter is read only when one is present, so one command repeats over later argument
// groups: "L 1 1 2 2" draws two lines.
QPainterPath SvgIconPainter::parsePathData(const QString& data) {
    QPainterPath path;
    PathTokens tokens(data);
    QPointF current;
    QPointF start;
    QPointF lastControl;
    QChar previous;
    QChar command;
    while (!tokens.atEnd()) {
        if (tokens.nextIsCommand()) command = tokens.command();
        else if (command.isNull()) break;
        const bool relative = command.isLower();
        const QPointF origin = relative ? current : QPointF();
        const QChar upper = command.toUpper();
        auto point = [&] {
            const double x = tokens.number();
            const double y = tokens.number();
            return origin + QPointF(x, y);
        };
        if (upper == QLatin1Char('M')) {
            current = start = point();
            path.moveTo(current);
            // With this, "M 0 0 5 5" moves to (0,0) and then draws a line to (5,5).
            command = relative ? QLatin1Char('l') : QLatin1Char('L');  // later pairs are lines
        } else if (upper == QLatin1Char('L')) {
            current = point();
            path.lineTo(current);
        } else if (upper == QLatin1Char('H')) {
            current.setX((relative ? current.x() : 0.0) + tokens.number());
            path.lineTo(current);
        } else if (upper == QLatin1Char('V')) {
            current.setY((relative ? current.y() : 0.0) + tokens.number());
            path.lineTo(current);
        } else if (upper == QLatin1Char('C')) {
            const QPointF c1 = point(), c2 = point(), end = point();
            path.cubicTo(c1, c2, end);
            lastControl = c2;
            current = end;
        } else if (upper == QLatin1Char('S')) {
            const bool follows = previous == QLatin1Char('C') || previous == QLatin1Char('S');
            // Reflects the previous second control point about the current point: after a C with
            // control (8,2) ending at (10,0), S starts from (12,-2). Otherwise it starts from the
            // current point.
            const QPointF c1 = follows ? 2 * current - lastControl : current;
            const QPointF c2 = point(), end = point();
            path.cubicTo(c1, c2, end);
            lastControl = c2;
            current = end;
        } else if (upper == QLatin1Char('Q')) {
            const QPointF c = point(), end = point();
            path.quadTo(c, end);
            lastControl = c;
            current = end;
        } else if (upper == QLatin1Char('T')) {
            const bool follows = previous == QLatin1Char('Q') || previous == QLatin1Char('T');
            const QPointF c = follows ? 2 * current - lastControl : current;
            const QPointF end = point();
            path.quadTo(c, end);
            // Storing the reflected point lets a chain of T commands keep reflecting.
            lastControl = c;
            current = end;
        } else if (upper == QLatin1Char('Z')) {
            path.closeSubpath();
            // A relative command after Z is measured from the subpath start.
            current = start;
        } else {
            break;  // arcs and unknown commands are not used by the icons
        }
        previous = upper;
    }
    return path;
}

// The default style sits at the bottom of the stack and is never popped, so stray end tags can't
// empty it.
SvgIconPainter::SvgIconPainter(const QByteArray& svg) {
    QXmlStreamReader xml(svg);
    std::vector<Style> styles{Style{}};
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == QLatin1String("g") || xml.name() == QLatin1String("svg")) {
                if (styles.size() > 1) styles.pop_back();
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        const auto name = xml.name();
        const auto attributes = xml.attributes();
        const Style style = styleOf(attributes, styles.back());
        QPainterPath path;
        if (name == QLatin1String("svg")) {
            const QStringList box = attributes.value(QLatin1String("viewBox")).toString().split(
                QLatin1Char(' '), Qt::SkipEmptyParts);
            // Needs exactly four space-separated values; otherwise the 0 0 24 24 default stays.
            if (box.size() == 4) _viewBox = QRectF(box[0].toDouble(), box[1].toDouble(), box[2].toDouble(),
                                                   box[3].toDouble());
            styles.push_back(style);
            // Only a root <svg> makes the icon valid; shapes without one paint nothing.
            _valid = true;
            continue;
        }
        if (name == QLatin1String("g")) {
            styles.push_back(style);
            continue;
        }
        if (name == QLatin1String("path")) {
            path = parsePathData(attributes.value(QLatin1String("d")).toString());
        } else if (name == QLatin1String("circle")) {
            const double r = number(attributes, "r");
            path.addEllipse(QPointF(number(attributes, "cx"), number(attributes, "cy")), r, r);
        } else if (name == QLatin1String("rect")) {
            const QRectF r(number(attributes, "x"), number(attributes, "y"), number(attributes, "width"),
                           number(attributes, "height"));
            const double rx = number(attributes, "rx");
            // Without ry, the corners use rx for both radii; with no rx, the corners are square.
            path.addRoundedRect(r, rx, attributes.hasAttribute(QLatin1String("ry")) ? number(attributes, "ry") : rx);
        } else if (name == QLatin1String("line")) {
            path.moveTo(number(attributes, "x1"), number(attributes, "y1"));
            path.lineTo(number(attributes, "x2"), number(attributes, "y2"));
        } else if (name == QLatin1String("polyline") || name == QLatin1String("polygon")) {
            path = pointsPath(attributes.value(QLatin1String("points")).toString(), name == QLatin1String("polygon"));
        } else {
            // Other elements add no shape and push no style; their children are still read.
            continue;
        }
        path.setFillRule(style.fillRule);
        _shapes.push_back(Shape{path, style.fill, style.stroke, style.strokeWidth, style.cap, style.join});
    }
    // A parse error anywhere discards all shapes, so a truncated document paints nothing rather
    // than part of the icon.
    if (xml.hasError()) {
        _shapes.clear();
        _valid = false;
    }
}

void SvgIconPainter::paint(QPainter& painter, const QRectF& target, const QColor& colour) const {
    // A zero-sized viewBox would make the scale divide by zero.
    if (!_valid || _viewBox.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The smaller ratio keeps the aspect ratio: a 24x24 viewBox in a 48x32 target scales by 32/24,
    // giving a 32x32 icon with 8 pixels free on each side.
    const double scale = std::min(target.width() / _viewBox.width(), target.height() / _viewBox.height());
    // Read these transforms bottom-up: shapes move so the viewBox centre is at the origin, are
    // scaled, then move to the target centre.
    painter.translate(target.center());
    painter.scale(scale, scale);
    painter.translate(-_viewBox.center());
    for (const auto& shape : _shapes) {
        // Fill comes before stroke, so the stroke is drawn over it.
        if (shape.fill != QLatin1String("none")) painter.fillPath(shape.path, colourOf(shape.fill, colour));
        if (shape.stroke != QLatin1String("none")) {
            QPen pen(colourOf(shape.stroke, colour), shape.strokeWidth, Qt::SolidLine, shape.cap, shape.join);
            painter.strokePath(shape.path, pen);
        }
    }
    painter.restore();
}
