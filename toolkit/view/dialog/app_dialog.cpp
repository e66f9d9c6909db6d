#include "toolkit/view/dialog/app_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "toolkit/app/app_colors.h"
#include "toolkit/app/app_theme.h"
#include "toolkit/util/dialog_runner.h"
#include "toolkit/ui/focus_chain.h"
#include "toolkit/ui/window_focus.h"

AppDialog::AppDialog(const QString& title, OutsideTap outsideTap, QWidget* parent)
    : QDialog(parent), _popup(outsideTap == OutsideTap::closes) {
    WindowFocus::install();
    if (_popup) setWindowFlags(Qt::Popup);
    setWindowTitle(title.section(QLatin1Char('\n'), 0, 0));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    // The constraint overrides setMinimumWidth(): the strut keeps the width.
    layout->addStrut(320 - 2 * 24);

    _title = new QLabel(title, this);
    _title->setObjectName(QStringLiteral("dialogTitle"));
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(AppTheme::titleLarge());
    _title->setWordWrap(false);
    layout->addWidget(_title);

    _content = new QVBoxLayout;
    _content->setSpacing(8);
    layout->addLayout(_content);

    _buttons = new QHBoxLayout;
    _buttons->setSpacing(8);
    _buttons->addStretch(1);
    layout->addLayout(_buttons);
    FocusChain::keep(this);
}

void AppDialog::setTitle(const QString& title) {
    _title->setText(title);
    setWindowTitle(title.section(QLatin1Char('\n'), 0, 0));
}

QString AppDialog::title() const { return _title->text(); }

void AppDialog::setContentText(const QString& text) {
    if (_contentText == nullptr) {
        _contentText = new QLabel(this);
        _contentText->setObjectName(QStringLiteral("dialogContent"));
        _contentText->setTextFormat(Qt::PlainText);
        _contentText->setFont(AppTheme::bodyMedium());
        QPalette p = _contentText->palette();
        p.setColor(QPalette::WindowText, AppColors::of(AppColors::grey700));
        _contentText->setPalette(p);
        _content->insertWidget(0, _contentText);
    }
    _contentText->setText(text);
}

QPushButton* AppDialog::addButton(const QString& text, const QString& objectName) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumWidth(64);
    QPalette p = button->palette();
    p.setColor(QPalette::ButtonText, AppColors::of(AppColors::blueGrey800));
    button->setPalette(p);
    _buttons->addWidget(button);
    _buttonList.push_back(button);
    return button;
}

QCoro::Task<std::optional<int>> AppDialog::run() { return DialogRunner::run(this); }

void AppDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred over the parent's window (a popup is not placed by the platform).
    adjustSize();
    QRect area;
    if (parentWidget() != nullptr) {
        const QWidget* window = parentWidget()->window();
        area = QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    } else if (screen() != nullptr) {
        area = screen()->availableGeometry();
    }
    if (area.isValid()) move(area.center() - rect().center());
}

void AppDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (!_popup) return;
    // A popup has no window frame: a thin border sets it off.
    QPainter painter(this);
    painter.setPen(AppColors::of(AppColors::blueGrey100));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
