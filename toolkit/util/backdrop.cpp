/*
 * Implements the modal overlay layer. It fills itself with a colour and accepts presses, releases
 * and wheel events, so the pages below see none of them. A press and release on the layer, or a
 * bare Escape, becomes clicked(). A show by code, not the window coming back, registers the layer
 * with WindowFocus, arms ClickGuard and moves the focus inside; hiding it alone returns the focus
 * through WindowFocus. focusNextPrevChild keeps Tab cycling among the layer's own descendants.
 */
#include "toolkit/util/backdrop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include "toolkit/ui/click_guard.h"
#include "toolkit/ui/focus_chain.h"
#include "toolkit/ui/window_focus.h"

namespace {

// Whether Tab may stop on the widget, as Qt's own chain decides.
bool backdropTakesTab(const QWidget* widget) {
    // Unlike FocusChain's own test, this one also needs visibility, since Qt's chain includes
    // hidden widgets.
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->focusProxy() == nullptr &&
           widget->isVisibleTo(widget->window()) && widget->isEnabled();
}

}  // namespace

Backdrop::Backdrop(QColor colour, QWidget* parent) : QWidget(parent), _colour(colour) {
    setObjectName(QStringLiteral("backdrop"));
    setAttribute(Qt::WA_NoMousePropagation);
    // Installed before the first show, so the focus listeners already exist when showEvent calls
    // opened().
    WindowFocus::install();
    FocusChain::keep(this);
}

Backdrop::~Backdrop() = default;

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

void Backdrop::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // A release emits only after a press the layer itself received and only inside its rect:
    // pressing on the layer and releasing outside it emits nothing.
    const bool wasPressed = _pressed;
    _pressed = false;
    if (wasPressed && rect().contains(event->position().toPoint())) emit clicked();
}

void Backdrop::wheelEvent(QWheelEvent* event) { event->accept(); }

void Backdrop::keyPressEvent(QKeyEvent* event) {
    // Escape with any modifier, such as Shift+Escape, goes on to QWidget's default handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Backdrop::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Re-running opened() here would remember the control inside the layer as a new opener.
    if (event->spontaneous()) return;  // the window came back
    WindowFocus::opened(this);
    ClickGuard::arm(this);
    // The focus goes to the first of these that applies: the initial focus if it is visible and
    // enabled, then the first stop in reading order, then the layer itself.
    if (_initialFocus && _initialFocus->isVisible() && _initialFocus->isEnabled()) {
        _initialFocus->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* first = FocusChain::firstStop(this)) {
        first->setFocus(Qt::OtherFocusReason);
    } else {
        setFocus(Qt::OtherFocusReason);  // Escape still reaches the layer
    }
}

void Backdrop::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // When the whole window is hidden, nothing is handed back; only hiding the layer alone calls
    // closed().
    if (event->spontaneous() || !window()->isVisible()) return;  // the window went away
    WindowFocus::closed(this);
    // The rest of the burst that closed it lands on the window below.
    ClickGuard::arm(window());
}

bool Backdrop::focusNextPrevChild(bool next) {
    // Being hidden: the focus may go elsewhere.
    if (!isVisible()) return QWidget::focusNextPrevChild(next);
    // Qt's chain, but never to the pages below.
    QWidget* start = QApplication::focusWidget();
    // Focus outside the layer, or no focus at all, starts the walk from the layer itself.
    if (start == nullptr || (start != this && !isAncestorOf(start))) start = this;
    QWidget* widget = start;
    // Walks Qt's circular chain once round back to the start and takes the first descendant that
    // may take Tab. From the layer's last button, next passes over the pages' widgets and wraps to
    // its first control.
    do {
        widget = next ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (widget != this && isAncestorOf(widget) && backdropTakesTab(widget)) {
            widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (widget != start);
    // True even when no control qualifies, so Qt never moves the focus out of the layer.
    return true;
}
