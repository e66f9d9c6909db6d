#include "toolkit/util/backdrop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include "toolkit/util/focus_chain.h"

Backdrop::Backdrop(QColor colour, QWidget* parent) : QWidget(parent), _colour(colour) {
    setObjectName(QStringLiteral("backdrop"));
    setAttribute(Qt::WA_NoMousePropagation);
    connect(qApp, &QApplication::focusChanged, this, &Backdrop::keepFocusInside);
}

Backdrop::~Backdrop() {
    // The widget's own destruction moves the focus: this part is gone by then.
    disconnect(qApp, &QApplication::focusChanged, this, &Backdrop::keepFocusInside);
}

void Backdrop::makeWhitePanel(QWidget* panel) {
    panel->setAttribute(Qt::WA_NoMousePropagation);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
}

void Backdrop::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), _colour);
}

void Backdrop::mousePressEvent(QMouseEvent* event) {
    _pressed = true;
    event->accept();
}

void Backdrop::mouseDoubleClickEvent(QMouseEvent* event) {
    // Comes in place of the second press of a double click.
    event->accept();
}

void Backdrop::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const bool wasPressed = _pressed;
    _pressed = false;
    if (wasPressed && rect().contains(event->position().toPoint())) emit clicked();
}

void Backdrop::wheelEvent(QWheelEvent* event) { event->accept(); }

void Backdrop::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Backdrop::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;  // the window came back
    QWidget* focus = QApplication::focusWidget();
    if (focus != this && !isAncestorOf(focus)) _focusBefore = focus;
    if (_initialFocus && _initialFocus->isVisible() && _initialFocus->isEnabled()) {
        _initialFocus->setFocus(Qt::OtherFocusReason);
    } else if (!FocusChain::focusFirst(this)) {
        setFocus(Qt::OtherFocusReason);  // Escape still reaches the layer
    }
}

void Backdrop::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;  // the window went away
    QWidget* focus = QApplication::focusWidget();
    const bool focusInside = focus == nullptr || focus == this || isAncestorOf(focus);
    if (focusInside && _focusBefore && _focusBefore->isVisible()) _focusBefore->setFocus(Qt::OtherFocusReason);
}

void Backdrop::keepFocusInside(QWidget* old, QWidget* now) {
    if (!isVisible() || now == nullptr || now == this || isAncestorOf(now) || now->window() != window()) return;
    // Another modal layer (one shown above this one) keeps its own focus.
    for (const QWidget* w = now; w != nullptr; w = w->parentWidget()) {
        if (w != this && w->isVisible() && qobject_cast<const Backdrop*>(w) != nullptr) return;
    }
    // A page below took it (set from code): back to where it was inside.
    if (old != nullptr && (old == this || isAncestorOf(old)) && old->isVisible()) {
        old->setFocus(Qt::OtherFocusReason);
    } else if (!FocusChain::focusFirst(this)) {
        setFocus(Qt::OtherFocusReason);
    }
}

bool Backdrop::focusNextPrevChild(bool next) {
    // Being hidden: the focus may go elsewhere.
    if (!isVisible()) return QWidget::focusNextPrevChild(next);
    // Never to the pages below.
    FocusChain::moveFocus(this, next);
    return true;
}
