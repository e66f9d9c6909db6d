#pragma once

#include <QByteArray>
#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include <vector>

class QPainter;

// Paints the small subset of SVG that the bundled icons use: a root <svg> with
// a viewBox, <g>, <path> (M L H V C S Q T Z and their relative forms),
// <circle>, <rect> (with rx), <line>, <polyline> and <polygon>; the
// attributes fill, stroke, stroke-width, stroke-linecap, stroke-linejoin and
// fill-rule, inherited from <g>. "currentColor" is the colour asked for.
class SvgIconPainter {
public:
    // Parses the document; an unreadable one paints nothing.
    explicit SvgIconPainter(const QByteArray& svg);

    bool isValid() const { return _valid; }
    // Paints the icon scaled into `target`, in `colour`.
    void paint(QPainter& painter, const QRectF& target, const QColor& colour) const;

    // The outline that a path's "d" text describes (exposed for tests).
    static QPainterPath parsePathData(const QString& data);

private:
    struct Shape {
        QPainterPath path;
        QString fill;    // "none", "currentColor" or a colour name
        QString stroke;  // "none", "currentColor" or a colour name
        double strokeWidth = 1.0;
        Qt::PenCapStyle cap = Qt::FlatCap;
        Qt::PenJoinStyle join = Qt::MiterJoin;
    };

    std::vector<Shape> _shapes;
    QRectF _viewBox{0, 0, 24, 24};
    bool _valid = false;
};
