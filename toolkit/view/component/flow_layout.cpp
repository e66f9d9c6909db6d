/*
 * Implements a wrapping row layout over a vector of QLayoutItem pointers that it owns until takeAt
 * hands one back. setGeometry and heightForWidth share doLayout: setGeometry places each visible
 * item at its size hint, and heightForWidth runs the same walk with testOnly set to measure the
 * height a width needs. sizeHint reports every item on one line, minimumSize the largest single
 * item's minimum, and expandingDirections claims neither direction.
 */
#include "toolkit/view/component/flow_layout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), _hSpacing(horizontalSpacing), _vSpacing(verticalSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // Items still held are deleted here; an item removed through takeAt is no longer in the vector
    // and belongs to the caller.
    for (auto* item : _items) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { _items.push_back(item); }

int FlowLayout::count() const { return static_cast<int>(_items.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? _items[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = _items[index];
    _items.erase(_items.begin() + index);
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int width) const { return doLayout(QRect(0, 0, width, 0), true); }

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const auto* item : _items) size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // One line of everything.
    int width = 0;
    int height = 0;
    for (const auto* item : _items) {
        const QSize hint = item->sizeHint();
        // Spacing goes only between items, so the first item adds none.
        width += hint.width() + (width > 0 ? _hSpacing : 0);
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

int FlowLayout::doLayout(const QRect& rect, bool testOnly) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (auto* item : _items) {
        // Hidden widgets take neither space nor spacing, so the next item moves up into their
        // place.
        if (item->widget() != nullptr && item->widget()->isHidden()) continue;
        const QSize hint = item->sizeHint();
        // A line wraps only when it already holds an item, so an item wider than the area still
        // gets a line of its own. Example: area x 0 to 99, so right() + 1 is 100; at x 60 an item
        // 50 wide wraps (110 > 100), while at x 50 it fits (100).
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + _vSpacing;
            lineHeight = 0;
        }
        // In measuring mode the same walk runs without moving anything, so the measured height and
        // the real placement agree.
        if (!testOnly) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + _hSpacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y() + m.bottom();
}
