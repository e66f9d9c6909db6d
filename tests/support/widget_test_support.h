#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <chrono>

#include "tests/support/test_support.h"

// Helpers for window tests (offscreen, real widgets).
namespace widget_test_support {

// The centre of a header section, in the header viewport's coordinates.
inline QPoint sectionCenter(const QHeaderView* header, int section) {
    return {header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2};
}

// Clicks a point of a widget (press and release, left button).
inline void click(QWidget* widget, QPoint pos = QPoint(-1, -1)) {
    if (pos == QPoint(-1, -1)) pos = widget->rect().center();
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, pos);
}

// Clicks the centre of a body cell of an item view.
inline void clickCell(QAbstractItemView* view, const QModelIndex& index) {
    click(view->viewport(), view->visualRect(index).center());
}

// Turns the mouse wheel over the centre of a widget (negative: towards the
// operator, scrolling down). Delivered as the window system's would be (as
// QTest delivers mouse events), so it travels up to the first parent that
// takes it; QApplication::sendEvent would stop at the widget.
inline void wheelOver(QWidget* widget, int angleDelta) {
    const QPointF pos = QRectF(widget->rect()).center();
    QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, angleDelta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(widget, &event);
}

// Delivers the events posted so far (layout requests, geometry updates), and
// those they post in turn.
inline void flushPostedEvents() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Shows a top-level widget and waits until the platform has exposed it.
inline bool showWindow(QWidget* window, QSize size = QSize(1200, 800)) {
    window->resize(size);
    window->show();
    return QTest::qWaitForWindowExposed(window);
}

// The visible descendant of `root` with that object name, or nullptr.
template <typename T = QWidget>
T* visibleChild(const QWidget* root, const QString& name) {
    for (T* child : root->findChildren<T*>(name)) {
        if (child->isVisible()) return child;
    }
    return nullptr;
}

}  // namespace widget_test_support
