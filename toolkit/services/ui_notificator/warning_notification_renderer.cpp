/*
 * Supplies the warning card's look to AppNotificationRenderer: the amber accent background passed
 * to the base constructor, the rounded warning icon name, and black for the icon and text. The
 * timeout and the parent go to the base unchanged.
 */
#include "toolkit/services/ui_notificator/warning_notification_renderer.h"

#include "toolkit/app/app_colors.h"

// With no timeout given, std::nullopt reaches the base, so what happens then is decided there.
WarningNotificationRenderer::WarningNotificationRenderer(
    std::shared_ptr<AppNotification> notification, std::optional<std::chrono::milliseconds> autoCloseTimeout,
    QWidget* parent)
    : AppNotificationRenderer(std::move(notification), AppColors::of(AppColors::amberAccent200), autoCloseTimeout,
                              parent) {}

QString WarningNotificationRenderer::iconName() const { return QStringLiteral("warning_rounded"); }

QColor WarningNotificationRenderer::contentColour() const { return Qt::black; }
