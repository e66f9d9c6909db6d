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
// them.
//
// The keyboard reaches the cards through the layer: takeFocus() (F6, see
// UiNotificator) puts the focus on the first card and Tab and Shift+Tab go
// round the cards shown; F6 again, or closing the last card, gives the focus
// back to where it was (WindowFocus). Object name: "notificationLayer".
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
    // Whether the focus is on one of the cards.
    bool hasCardFocus() const;
    // F6: the focus to the first card shown, or back from the cards to where it was.
    // False when there was no card to take it.
    bool toggleFocus();

    // Called after a rebuild that found the list empty.
    std::function<void()> onEmpty;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void placeColumn();
    // The focus goes back to where it was before the cards took it.
    void giveFocusBack();

    RendererFactory _factory;
    QScrollArea* _scroll;
    QWidget* _column;
    QVBoxLayout* _columnLayout;
    std::map<std::shared_ptr<AppNotification>, QPointer<AppNotificationRenderer>> _cards;
    bool _rebuildScheduled = false;
    bool _hadCardFocus = false;
};
