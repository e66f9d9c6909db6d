#include "toolkit/view/component/app_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "toolkit/app/app_colors.h"
#include "toolkit/app/app_theme.h"
#include "toolkit/util/app_icons.h"
#include "toolkit/util/focus_chain.h"
#include "toolkit/util/navigator.h"

AppPage::AppPage(QString title, bool showBack, QWidget* parent) : QWidget(parent) {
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
        connect(back, &QToolButton::clicked, this, [this] {
            if (auto* navigator = Navigator::of(this)) navigator->pop();
        });
        setLeadingWidget(back);
    }
    _title = new QLabel(title, _titleBar);
    _title->setObjectName(QStringLiteral("pageTitle"));
    _title->setFont(AppTheme::titleLarge());
    _title->setStyleSheet(QStringLiteral("color: white;"));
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
    if (_leading != nullptr) {
        _barLayout->removeWidget(_leading);
        _leading->deleteLater();
    }
    _leading = widget;
    if (auto* button = qobject_cast<QToolButton*>(widget)) keepIconSeenUnderTheMouse(button);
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
    }
    _body = body;
    if (body != nullptr) _layout->addWidget(body, 1);
}

bool AppPage::focusNextPrevChild(bool next) { return FocusChain::moveFocus(this, next) || QWidget::focusNextPrevChild(next); }
