/*
 * Paints a card body: a rounded rectangle in the card's colour, inset within the widget, over
 * kShadow translucent black rings shifted down.
 */
#include "toolkit/services/ui_notificator/notification_card_frame.h"

#include <QPainter>
#include <QPainterPath>

NotificationCardFrame::NotificationCardFrame(QColor colour, QWidget* parent) : QWidget(parent), _colour(colour) {
    setObjectName(QStringLiteral("notificationCard"));
    setAttribute(Qt::WA_NoMousePropagation, false);
}

void NotificationCardFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With kShadow 3 the body is inset 3 at the sides, 2 at the top and 4 at the bottom, leaving
    // more room below for the shadow.
    const QRectF body = QRectF(rect()).adjusted(kShadow, kShadow - 1, -kShadow, -kShadow - 1);
    // Rings go from widest to narrowest, each 14/255 black, so where they overlap near the body
    // the shadow is darkest.
    for (int i = kShadow; i >= 1; --i) {
        QPainterPath shadow;
        shadow.addRoundedRect(body.adjusted(-i, -i + 2, i, i + 2), 16 + i, 16 + i);
        painter.fillPath(shadow, QColor(0, 0, 0, 14));
    }
    QPainterPath card;
    card.addRoundedRect(body, 16, 16);
    painter.fillPath(card, _colour);
}
