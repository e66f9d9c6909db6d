#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "toolkit_services/services/notification_service/app_notification.h"

class QGraphicsOpacityEffect;
class QLabel;
class QScrollArea;
class QToolButton;
class QVariantAnimation;
class NotificationCardFrame;

// One notification card of the notification layer. The base draws the card:
// 300 units wide, 16 of padding, radius 16, the renderer's colour, a soft
// shadow, the content of buildNotificationContent() (scrolling when taller
// than its room), and a round close button over its top-right corner. It
// slides in from one card width to the right in 100 ms. With a non-zero
// auto-close time T it starts fading at T (opacity and a falling height cap,
// 500 ms) and removes its notification at T + 500 ms, counted from its
// first showing (a card may wait, hidden, for a place). It is never taller
// than its place (CardPlaces); a taller content scrolls inside it.
// Subclasses give the colours, icon and extra content.
//
// From the keyboard (the card layer takes the focus on F6) Escape closes
// the focused card and Enter or Space opens what a click opens; Tab from
// the pages never reaches a card.
//
// The card holds its notification by shared_ptr; the list of shown
// notifications belongs to NotificationService. Object names:
// "notificationCard" (the card), "notificationClose" (its button).
class AppNotificationRenderer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCardWidth = 300;
    static constexpr int kPadding = 16;
    static constexpr int kSideMargin = 16;
    static constexpr int kVerticalMargin = 8;
    static constexpr int kFadeMs = 500;
    static constexpr int kSlideMs = 100;

    ~AppNotificationRenderer() override;

    const std::shared_ptr<AppNotification>& notification() const { return _notification; }
    QColor colour() const { return _colour; }
    std::chrono::milliseconds autoCloseTimeout() const { return _autoCloseTimeout; }
    bool autoClose() const { return _autoClose; }
    QWidget* card() const;
    QToolButton* closeButton() const { return _closeButton; }
    // The card's current opacity (1.0 until it fades).
    double opacity() const;

    // Builds the card's content; called once by the factory after construction.
    void build();
    // Whether it has slid into its place.
    bool isResting() const;
    // Removes the card's notification from NotificationService (and so the
    // card). A second or late call is harmless.
    void remove();
    // Called on every rebuild of the layer.
    virtual void onLayerRebuilt() {}
    // The number of cards that wait for a place, shown on this one ("+3"); 0 shows nothing.
    void setWaitingCount(int count);
    int waitingCount() const { return _waitingCount; }

    // Runs on a click on the card outside its close button.
    std::function<void()> onOpen;

signals:
    // It came to rest in its place.
    void restingChanged();

protected:
    AppNotificationRenderer(std::shared_ptr<AppNotification> notification, QColor colour,
                            std::optional<std::chrono::milliseconds> autoCloseTimeout, QWidget* parent = nullptr);

    // The card's content. The base: an icon, 8 units, then the title (medium
    // title style; when there is one), the message (medium body style) and
    // buildChildContent() in a column.
    virtual QWidget* buildNotificationContent();
    virtual QString iconName() const = 0;
    virtual QColor contentColour() const = 0;
    // A 2-unit spacer stands in for a missing title.
    virtual bool spacerWithoutTitle() const { return false; }
    // Content below the message; none in the base.
    virtual QWidget* buildChildContent() { return nullptr; }

    // Recomputes the card's height after its content changed.
    void relayout();
    // Removes the notification right after the current event, once.
    void scheduleRemoval();

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The slide-in and the times, at the first showing.
    void start();
    void placeChildren();
    void startFade();

    std::shared_ptr<AppNotification> _notification;
    QColor _colour;
    std::chrono::milliseconds _autoCloseTimeout{0};
    bool _autoClose = false;
    bool _removalScheduled = false;
    bool _started = false;
    NotificationCardFrame* _card = nullptr;
    QScrollArea* _scroll = nullptr;
    QToolButton* _closeButton = nullptr;
    QLabel* _more = nullptr;
    int _waitingCount = 0;
    QGraphicsOpacityEffect* _opacity = nullptr;
    QPointer<QVariantAnimation> _slide;
    QPointer<QVariantAnimation> _fade;
    int _slideOffset = kCardWidth;
    int _heightLimit = 1000;
    bool _pressedOnCard = false;
};
