#pragma once

#include <QPointer>

#include <functional>
#include <map>
#include <memory>

#include "toolkit/util/pass_through_layer.h"
#include "toolkit_services/services/notification_service/app_notification.h"

class AppNotificationRenderer;
class QScrollArea;
class QVBoxLayout;

// The overlay layer of the notification cards: the card places at the
// window's right edge, below the pages' title bar (CardPlaces), which the
// pages keep clear of controls. The cards float over the pages; clicks
// outside the cards reach the window. A rebuild (after the current event)
// shows NotificationService's list, oldest first: it keeps the cards of
// notifications still listed (their timers and animations go on), adds cards
// for new ones and drops the others. The oldest cards take the places; the
// others wait, hidden, until a place is free, and the last card shown counts
// them. Object name: "notificationLayer".
class NotificationLayer : public PassThroughLayer {
    Q_OBJECT
public:
    using RendererFactory = std::function<AppNotificationRenderer*(const std::shared_ptr<AppNotification>&)>;

    explicit NotificationLayer(RendererFactory factory, QWidget* parent = nullptr);

    // Rebuilds after the current event (several requests give one rebuild).
    void scheduleRebuild();
    void rebuild();
    // The cards shown, in list order.
    std::vector<AppNotificationRenderer*> cards() const;
    // How many notifications wait for a place.
    int waitingCount() const;
    AppNotificationRenderer* cardOf(const std::shared_ptr<AppNotification>& notification) const;

    // Called after a rebuild that found the list empty.
    std::function<void()> onEmpty;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeColumn();

    RendererFactory _factory;
    QScrollArea* _scroll;
    QWidget* _column;
    QVBoxLayout* _columnLayout;
    std::map<std::shared_ptr<AppNotification>, QPointer<AppNotificationRenderer>> _cards;
    bool _rebuildScheduled = false;
};
