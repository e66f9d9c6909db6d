#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "toolkit_services/services/notification_service/notificator.h"

class AppNotificationRenderer;
#include "toolkit/services/ui_notificator/notification_layer.h"

// The window's presenter of notifications: it shows NotificationService's
// list as cards in a layer above the window's pages (created at the first
// added notification, dropped when a removal leaves the list empty). The
// renderer is chosen by the exact class of the notification; a notification
// of another class shows nothing. A click on a card runs openTaskHistory.
// F6 in the window moves the focus to the cards and back (NotificationLayer).
// Registered once, by the main window; main thread only.
class UiNotificator : public Notificator {
public:
    UiNotificator(QWidget* window, std::function<void()> openTaskHistory);
    ~UiNotificator() override;

    void add(const std::shared_ptr<AppNotification>& notification) override;
    void remove(const std::shared_ptr<AppNotification>& notification) override;

    // The layer of the cards, while there is one.
    NotificationLayer* overlayEntry() const { return _overlayEntry; }

    // The card for a notification, by its exact class; nullptr for another class.
    static AppNotificationRenderer* getNotificationRenderer(const std::shared_ptr<AppNotification>& notification);

private:
    void dropLayer();

    QPointer<QWidget> _window;
    std::function<void()> _openTaskHistory;
    QPointer<NotificationLayer> _overlayEntry;
    QPointer<QObject> _shortcut;
};
