/*
 * Builds the page frame in the constructor: a vertical layout with the fixed-height title bar and,
 * after setBody, the body with stretch. The bar's layout takes the leading widget at index 0, the
 * title in the middle with stretch, and later widgets at its end. The floating widget is a child
 * of the body, placed again whenever the body is resized or moved through the event filter that
 * setBody installs; replacing the body drops the floating widget with it.
 */
#include "toolkit/view/component/app_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "toolkit/app/app_colors.h"
#include "toolkit/app/app_theme.h"
#include "toolkit/util/app_icons.h"
#include "toolkit/util/navigator.h"
#include "toolkit/ui/card_places.h"
#include "toolkit/ui/card_places_reserve.h"
#include "toolkit/ui/focus_chain.h"
#include "toolkit/ui/window_focus.h"

AppPage::AppPage(QString title, bool showBack, QWidget* parent) : QWidget(parent) {
    WindowFocus::install();
    // Before any widget of the page: the chain's anchor comes first.
    FocusChain::keep(this, this);
    setAutoFillBackground(true);
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);

    _titleBar = new QWidget(this);
    _titleBar->setObjectName(QStringLiteral("pageTitleBar"));
    _titleBar->setFixedHeight(kTitleBarHeight);
    _titleBar->setAutoFillBackground(true);
    QPalette barPalette = _titleBar->palette();
    barPalette.setColor(QPalette::Window, AppColors::of(AppColors::blueGrey));
    barPalette.setColor(QPalette::WindowText, Qt::white);
    _titleBar->setPalette(barPalette);
    _barLayout = new QHBoxLayout(_titleBar);
    _barLayout->setContentsMargins(8, 0, 8, 0);
    _barLayout->setSpacing(8);

    if (showBack) {
        auto* back = new QToolButton(_titleBar);
        back->setObjectName(QStringLiteral("pageBack"));
        back->setAutoRaise(true);
        back->setIcon(AppIcons::icon(QStringLiteral("arrow_back"), Qt::white));
        back->setIconSize(QSize(24, 24));
        back->setToolTip(QStringLiteral("Back"));
        back->setAccessibleName(QStringLiteral("Back"));
        connect(back, &QToolButton::clicked, this, [this] {
            if (auto* navigator = Navigator::of(this)) navigator->pop();
        });
        // Goes through setLeadingWidget, so the arrow gets the hover palette and index 0.
        setLeadingWidget(back);
    }
    _title = new QLabel(title, _titleBar);
    _title->setObjectName(QStringLiteral("pageTitle"));
    _title->setFont(AppTheme::titleLarge());
    _title->setStyleSheet(QStringLiteral("color: white;"));
    // Stretch 1 pushes the widgets added later to the bar's right end.
    _barLayout->addWidget(_title, 1);
    _layout->addWidget(_titleBar);
}

QString AppPage::title() const { return _title->text(); }

void AppPage::keepIconSeenUnderTheMouse(QToolButton* button) {
    // The hover panel: a darker blue grey than the bar, so the white icon stays seen.
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, AppColors::of(AppColors::blueGrey600));
    palette.setColor(QPalette::ButtonText, Qt::white);
    button->setPalette(palette);
}

void AppPage::setLeadingWidget(QWidget* widget) {
    // The old widget leaves the layout and is deleted on return to the event loop.
    if (_leading != nullptr) {
        _barLayout->removeWidget(_leading);
        _leading->deleteLater();
    }
    _leading = widget;
    if (auto* button = qobject_cast<QToolButton*>(widget)) keepIconSeenUnderTheMouse(button);
    // A null widget just clears the slot.
    if (widget != nullptr) _barLayout->insertWidget(0, widget);
}

void AppPage::addTitleBarWidget(QWidget* widget) {
    if (auto* button = qobject_cast<QToolButton*>(widget)) keepIconSeenUnderTheMouse(button);
    _barLayout->addWidget(widget);
}

void AppPage::setBody(QWidget* body) {
    if (_body != nullptr) {
        _layout->removeWidget(_body);
        _body->deleteLater();
        // The floating widget is a child of the old body and goes with it, so the pointer is
        // cleared.
        _floating = nullptr;
    }
    _body = body;
    // A null body leaves the page without one; setFloatingWidget then does nothing.
    if (body == nullptr) return;
    _layout->addWidget(body, 1);
    new CardPlacesReserve(body);
    body->installEventFilter(this);
    FocusChain::keep(this, body);
}

void AppPage::setFloatingWidget(QWidget* floating) {
    if (_body == nullptr || floating == nullptr) return;
    // Setting the same widget again only places it anew; a different one replaces the old, which
    // is deleted.
    if (_floating != nullptr && _floating != floating) _floating->deleteLater();
    _floating = floating;
    floating->setParent(_body);
    floating->show();
    placeFloatingWidget();
}

void AppPage::placeFloatingWidget() {
    if (_body == nullptr || _floating == nullptr) return;
    _floating->adjustSize();
    // Example: a 1000x600 body and a 120x40 widget give the top left (864, 528), 16 in from the
    // right and 32 up from the bottom.
    QRect placed(QPoint(_body->width() - _floating->width() - 16, _body->height() - _floating->height() - 32),
                 _floating->size());
    // Left of the card places where it would meet them.
    const QWidget* window = _body->window();
    const QRect places = CardPlaces::rect(window->size());
    const QRect inWindow(_body->mapTo(window, placed.topLeft()), placed.size());
    // QRect's right is its last pixel, so the extra 1 leaves a gap of exactly 16 before the card
    // places; the height stays as it was.
    if (inWindow.intersects(places)) placed.moveRight(_body->mapFrom(window, places.topLeft()).x() - 16 - 1);
    if (_floating->geometry() != placed) _floating->setGeometry(placed);
    _floating->raise();
    emit floatingWidgetPlaced(placed);
}

bool AppPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _body && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        placeFloatingWidget();
    }
    // The filter only watches: every event still goes on to the body.
    return QWidget::eventFilter(watched, event);
}

