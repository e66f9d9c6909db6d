#include "toolkit/util/backdrop.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

Backdrop::Backdrop(QColor colour, QWidget* parent) : QWidget(parent), _colour(colour) {
    setObjectName(QStringLiteral("backdrop"));
    setAttribute(Qt::WA_NoMousePropagation);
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

void Backdrop::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    const bool wasPressed = _pressed;
    _pressed = false;
    if (wasPressed && rect().contains(event->position().toPoint())) emit clicked();
}

void Backdrop::wheelEvent(QWheelEvent* event) { event->accept(); }
