/*
 * Draws one notification as a card that slides in from the right, can close itself after a
 * timeout, and fades and collapses before removal. The constructor only settles the timeout. build
 * creates the card, its scrolling content and the close button, and must run before start, which
 * showEvent calls after sizing. relayout derives the card and widget sizes from the content and
 * the window, and placeChildren positions the card, the scroll area, the close button and the
 * waiting badge from the current slide offset. The timer, the button, Escape and scheduleRemoval
 * each close the card through remove, which hands the notification to the notification service.
 */
#include "toolkit/services/ui_notificator/app_notification_renderer.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>

#include "toolkit/app/app_theme.h"
#include "toolkit/ui/card_places.h"
#include "toolkit/services/ui_notificator/notification_card_frame.h"
#include "toolkit/util/app_icons.h"
#include "toolkit_services/services/notification_service/notification_service.h"
#include "toolkit_services/services/settings_service/settings_service.h"

namespace {

constexpr int kCloseSize = 20;
constexpr int kCloseOverlap = 4;
constexpr int kShadow = NotificationCardFrame::kShadow;

// Returns zero, meaning no auto close, when there is no settings service or the type has no
// duration.
std::chrono::milliseconds settingsTimeout(NotificationTypeEnum type) {
    auto* service = SettingsService::instance();
    if (service == nullptr) return std::chrono::milliseconds(0);
    const auto durations = service->currentSettings().notifications.autoHideDurations();
    auto it = durations.find(type);
    return it == durations.end() ? std::chrono::milliseconds(0) : it->second;
}

}  // namespace

AppNotificationRenderer::AppNotificationRenderer(std::shared_ptr<AppNotification> notification, QColor colour,
                                                 std::optional<std::chrono::milliseconds> autoCloseTimeout,
                                                 QWidget* parent)
    : QWidget(parent), _notification(std::move(notification)), _colour(colour) {
    setObjectName(QStringLiteral("notificationRenderer"));
    // An explicit timeout wins even when it is zero; without one the type's settings duration is
    // used. A negative value is clamped to zero, which turns auto close off.
    _autoCloseTimeout = autoCloseTimeout ? *autoCloseTimeout
                                         : (_notification ? settingsTimeout(_notification->type)
                                                          : std::chrono::milliseconds(0));
    if (_autoCloseTimeout.count() < 0) _autoCloseTimeout = std::chrono::milliseconds(0);
    _autoClose = _autoCloseTimeout.count() != 0;
}

AppNotificationRenderer::~AppNotificationRenderer() = default;

QWidget* AppNotificationRenderer::card() const { return _card; }

// Reports full opacity before build creates the effect.
double AppNotificationRenderer::opacity() const { return _opacity ? _opacity->opacity() : 1.0; }

void AppNotificationRenderer::build() {
    // Building twice does nothing, so the card is made only once.
    if (_card != nullptr) return;
    _opacity = new QGraphicsOpacityEffect(this);
    _opacity->setOpacity(1.0);
    setGraphicsEffect(_opacity);

    _card = new NotificationCardFrame(_colour, this);
    // The card, the viewport and the content all report to eventFilter: key presses on the card,
    // layout requests from the content, and clicks on any of them.
    _card->installEventFilter(this);
    // Reached from the keyboard through the card layer (F6), never by Tab from the pages.
    _card->setFocusPolicy(Qt::ClickFocus);
    if (_notification) {
        _card->setAccessibleName(_notification->title ? *_notification->title : _notification->message);
        _card->setAccessibleDescription(_notification->message);
    }
    _scroll = new QScrollArea(_card);
    _scroll->setFocusPolicy(Qt::NoFocus);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    _scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    _scroll->viewport()->installEventFilter(this);
    QWidget* content = buildNotificationContent();
    content->setObjectName(QStringLiteral("notificationContent"));
    content->installEventFilter(this);
    _scroll->setWidget(content);
    // The card paints the background: the scroll area and its content stay see-through.
    content->setAutoFillBackground(false);
    _scroll->viewport()->setAutoFillBackground(false);
    _scroll->setAutoFillBackground(false);

    // The close button is a child of the renderer, not the card, so it can sit over the card's
    // corner outside the card's own area.
    _closeButton = new QToolButton(this);
    _closeButton->setObjectName(QStringLiteral("notificationClose"));
    _closeButton->setFixedSize(kCloseSize, kCloseSize);
    _closeButton->setIcon(AppIcons::icon(QStringLiteral("close"), Qt::white));
    _closeButton->setIconSize(QSize(12, 12));
    _closeButton->setCursor(Qt::PointingHandCursor);
    _closeButton->setFocusPolicy(Qt::NoFocus);  // Escape on the card closes it
    _closeButton->setToolTip(QStringLiteral("Close"));
    _closeButton->setAccessibleName(QStringLiteral("Close notification"));
    _closeButton->setStyleSheet(QStringLiteral(
        "QToolButton { background: black; border: 2px solid white; border-radius: 10px; padding: 0; }"));
    connect(_closeButton, &QToolButton::clicked, this, &AppNotificationRenderer::remove);

    relayout();
}

void AppNotificationRenderer::start() {
    if (_started || _card == nullptr) return;
    _started = true;
    // The slide offset runs from the card width down to zero, moving the card in from the right;
    // the animation's end emits restingChanged.
    _slide = new QVariantAnimation(this);
    _slide->setStartValue(kCardWidth);
    _slide->setEndValue(0);
    _slide->setDuration(kSlideMs);
    _slide->setEasingCurve(QEasingCurve::Linear);
    connect(_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _slideOffset = v.toInt();
        placeChildren();
    });
    connect(_slide, &QVariantAnimation::finished, this, &AppNotificationRenderer::restingChanged);
    _slide->start(QAbstractAnimation::DeleteWhenStopped);

    if (_autoClose) {
        // Both timers die with the card: a card closed by hand is never removed twice.
        QTimer::singleShot(_autoCloseTimeout, this, &AppNotificationRenderer::startFade);
        QTimer::singleShot(_autoCloseTimeout + std::chrono::milliseconds(kFadeMs), this,
                           &AppNotificationRenderer::remove);
    }
}

bool AppNotificationRenderer::isResting() const { return _started && _slideOffset == 0; }

QWidget* AppNotificationRenderer::buildNotificationContent() {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const QColor colour = contentColour();
    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("notificationIcon"));
    icon->setPixmap(AppIcons::pixmap(iconName(), colour, 24));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    const QString style = QStringLiteral("color: %1; background: transparent;").arg(colour.name(QColor::HexArgb));
    if (_notification && _notification->title) {
        auto* title = new QLabel(*_notification->title);
        title->setObjectName(QStringLiteral("notificationTitle"));
        title->setFont(AppTheme::titleMedium());
        title->setWordWrap(true);
        title->setStyleSheet(style);
        column->addWidget(title);
    } else if (spacerWithoutTitle()) {
        column->addSpacing(2);
    }
    auto* message = new QLabel(_notification ? _notification->message : QString());
    message->setObjectName(QStringLiteral("notificationMessage"));
    message->setFont(AppTheme::bodyMedium());
    message->setWordWrap(true);
    message->setStyleSheet(style);
    column->addWidget(message);
    // buildChildContent may add extra content under the message; a null result adds nothing.
    if (QWidget* child = buildChildContent()) column->addWidget(child);
    row->addLayout(column, 1);
    return content;
}

void AppNotificationRenderer::relayout() {
    // Does nothing until build has created the card and set the content.
    if (_card == nullptr || _scroll == nullptr || _scroll->widget() == nullptr) return;
    const int contentWidth = kCardWidth - 2 * kPadding;
    QWidget* content = _scroll->widget();
    // The layout is activated first so the height read below reflects the current texts.
    if (content->layout() != nullptr) content->layout()->activate();
    const int contentHeight = content->hasHeightForWidth() ? content->heightForWidth(contentWidth)
                                                           : content->sizeHint().height();
    // The room: the card's place, less the margins.
    const int room = CardPlaces::placeHeight(window()->height()) - 2 * kVerticalMargin;
    // A scroll bar only when the content cannot fit: it would narrow the text and change its height.
    const bool fits = contentHeight + 2 * kPadding <= room;
    _scroll->setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // The card grows with its content up to the room and scrolls beyond it; the shadow band is
    // added on both sides.
    const int cardHeight = std::min(contentHeight + 2 * kPadding, room) + 2 * kShadow;
    _card->resize(kCardWidth + 2 * kShadow, cardHeight);
    // The widget's height trades the card's shadows for the vertical margins. During a fade it is
    // cut to _heightLimit, never below zero.
    const int fullHeight = cardHeight + 2 * kVerticalMargin - 2 * kShadow;
    setFixedSize(kCardWidth + 2 * kSideMargin, std::max(0, std::min(fullHeight, _heightLimit)));
    placeChildren();
}

void AppNotificationRenderer::setWaitingCount(int count) {
    // Nothing happens before build or when the count is unchanged.
    if (count == _waitingCount || _card == nullptr) return;
    _waitingCount = count;
    if (_more == nullptr) {
        _more = new QLabel(_card);
        _more->setObjectName(QStringLiteral("notificationMore"));
        _more->setFont(AppTheme::labelSmall());
        _more->setAlignment(Qt::AlignCenter);
        _more->setStyleSheet(QStringLiteral(
            "QLabel { background: #37474F; color: white; border-radius: 8px; padding: 0 6px; }"));
    }
    // A count of 3 shows "+3" and reads as "3 more notifications"; zero hides the badge.
    _more->setText(QStringLiteral("+%1").arg(count));
    _more->setAccessibleName(QStringLiteral("%1 more notifications").arg(count));
    _more->setVisible(count > 0);
    placeChildren();
}

void AppNotificationRenderer::placeChildren() {
    if (_card == nullptr) return;
    // The card is shifted left and up by the shadow width so its face starts at the margins, and
    // shifted right by the current slide offset.
    const int x = kSideMargin + _slideOffset - kShadow;
    const int y = kVerticalMargin - kShadow;
    _card->move(x, y);
    _scroll->setGeometry(kShadow + kPadding, kShadow + kPadding, kCardWidth - 2 * kPadding,
                         _card->height() - 2 * kShadow - 2 * kPadding);
    // The button's right edge sits 4 pixels right of x + kShadow + kCardWidth and its top 4 pixels
    // above y + kShadow, so it overhangs the card's corner.
    _closeButton->move(x + kShadow + kCardWidth + kCloseOverlap - kCloseSize, y + kShadow - kCloseOverlap);
    _closeButton->raise();
    if (_more != nullptr) {
        // In the card's lower right corner, over its padding.
        _more->adjustSize();
        _more->setFixedHeight(16);
        _more->move(kShadow + kCardWidth - 8 - _more->width(), _card->height() - kShadow - 4 - _more->height());
        _more->raise();
    }
}

void AppNotificationRenderer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Sizes are worked out against the window first, then start runs; start ignores any later
    // show.
    relayout();
    // Its times count from its first showing.
    start();
}

void AppNotificationRenderer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChildren();
}

void AppNotificationRenderer::startFade() {
    // Only one fade runs, however many times it is requested.
    if (_fade) return;
    _fade = new QVariantAnimation(this);
    _fade->setStartValue(0.0);
    _fade->setEndValue(1.0);
    _fade->setDuration(kFadeMs);
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double t = v.toDouble();
        if (_opacity) _opacity->setOpacity(1.0 - t);
        // The height limit collapses quickly: 1000 at t = 0, about 30 halfway through with the
        // OutExpo curve, and 0 at the end, so the widget shrinks while it fades.
        _heightLimit = static_cast<int>(1000.0 * (1.0 - QEasingCurve(QEasingCurve::OutExpo).valueForProgress(t)));
        relayout();
    });
    _fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void AppNotificationRenderer::remove() {
    // The local copy keeps the notification alive for the call, in case removing it destroys this
    // renderer and its member.
    const auto notification = _notification;
    NotificationService::instance().remove(notification);
}

void AppNotificationRenderer::scheduleRemoval() {
    if (_removalScheduled) return;
    _removalScheduled = true;
    // The zero timer defers the removal to the event loop, and the flag keeps repeated calls to a
    // single removal.
    QTimer::singleShot(0, this, &AppNotificationRenderer::remove);
}

bool AppNotificationRenderer::eventFilter(QObject* watched, QEvent* event) {
    // The content's size follows its fonts and texts once polished.
    if (event->type() == QEvent::LayoutRequest && _scroll != nullptr && watched == _scroll->widget()) {
        // Returning false lets the content handle its own layout request; the renderer's relayout
        // waits for the event loop.
        QTimer::singleShot(0, this, &AppNotificationRenderer::relayout);
        return false;
    }
    // From the keyboard: Escape closes the card, Enter or Space opens what a click opens.
    if (event->type() == QEvent::KeyPress && watched == _card) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keypad keys pass; any other modifier leaves the key to the card's normal handling.
        if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (key->key() == Qt::Key_Escape) {
                remove();
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space) {
                // onOpen is copied before the call and called only when it is set.
                if (auto open = onOpen) open();
                return true;
            }
        }
        return false;
    }
    // A click anywhere on the card but its close button opens the task history.
    if (event->type() == QEvent::MouseButtonPress) {
        // A press on any watched object returns false, so it still reaches its target; only a left
        // press arms the release.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) _pressedOnCard = true;
        return false;
    }
    if (event->type() == QEvent::MouseButtonRelease && _pressedOnCard) {
        _pressedOnCard = false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The release opens the target only when it ends inside the card, so dragging off the card
        // cancels the open; the release itself is consumed either way.
        if (_card && _card->rect().contains(_card->mapFromGlobal(mouse->globalPosition().toPoint()))) {
            if (auto open = onOpen) open();
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
