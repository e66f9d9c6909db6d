/*
 * Builds the shared dialog frame and its two ways of opening. Constructors fill a title label, a
 * content column and a right-aligned button row; setTitle() and setContentText() each refresh the
 * accessible name and description from those two labels. open() either defers to QDialog's
 * window-modal open or, for a dialog that an outside tap closes, shows it non-modal with a
 * see-through backdrop in the window's overlay host. hideEvent() takes that backdrop away again,
 * and showEvent() re-centres the dialog over its parent's window each time it is shown.
 */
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
#include "toolkit/util/backdrop.h"
#include "toolkit/util/overlay_host.h"

AppDialog::AppDialog(const QString& title, OutsideTap outsideTap, QWidget* parent)
    : QDialog(parent), _popup(outsideTap == OutsideTap::closes) {
    WindowFocus::install();
    // A window of its own (a Qt::Popup would be missing from the accessibility tree).
    if (_popup) setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Only the first line becomes the window title: "Add Api Key for 3 miners\nS19" gives "Add Api
    // Key for 3 miners".
    setWindowTitle(title.section(QLatin1Char('\n'), 0, 0));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    // With the strut below, 272 wide plus the 24-unit left and right margins, the dialog is at
    // least 320 wide.
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    // The constraint overrides setMinimumWidth(): the strut keeps the width.
    layout->addStrut(320 - 2 * 24);

    _title = new QLabel(title, this);
    _title->setObjectName(QStringLiteral("dialogTitle"));
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(AppTheme::titleLarge());
    _title->setWordWrap(false);
    // An empty title hides the label, and updateAccessibleName() then names the dialog by its
    // content text.
    _title->setVisible(!title.isEmpty());
    layout->addWidget(_title);

    _content = new QVBoxLayout;
    _content->setSpacing(8);
    layout->addLayout(_content);

    _buttons = new QHBoxLayout;
    _buttons->setSpacing(8);
    // The stretch comes first, so each button appended later lands at the right end in the order
    // it was added.
    _buttons->addStretch(1);
    layout->addLayout(_buttons);
    FocusChain::keep(this);
    updateAccessibleName();
}

void AppDialog::setTitle(const QString& title) {
    _title->setText(title);
    _title->setVisible(!title.isEmpty());
    setWindowTitle(title.section(QLatin1Char('\n'), 0, 0));
    updateAccessibleName();
}

// For example, title "Add Api Key for 3 miners\nS19" with content "x" gives the name "Add Api Key
// for 3 miners" and the description "S19\nx". section(..., 1) keeps every line from the second one
// on.
void AppDialog::updateAccessibleName() {
    // A screen reader names the dialog by its title, and reads the rest as its description.
    const QString title = _title->text();
    const QString text = _contentText != nullptr ? _contentText->text() : QString();
    if (!title.isEmpty()) {
        setAccessibleName(title.section(QLatin1Char('\n'), 0, 0));
        QStringList rest;
        if (title.contains(QLatin1Char('\n'))) rest << title.section(QLatin1Char('\n'), 1);
        if (!text.isEmpty()) rest << text;
        setAccessibleDescription(rest.join(QLatin1Char('\n')));
    } else {
        setAccessibleName(text);
        setAccessibleDescription(QString());
    }
}

QString AppDialog::title() const { return _title->text(); }

void AppDialog::setContentText(const QString& text) {
    // The label is created on the first call and reused after that. It is inserted at index 0, so
    // it sits above any inputs already added to the content layout.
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
    updateAccessibleName();
}

QPushButton* AppDialog::addButton(const QString& text, const QString& objectName) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumWidth(64);
    QPalette p = button->palette();
    p.setColor(QPalette::ButtonText, AppColors::of(AppColors::blueGrey800));
    button->setPalette(p);
    _buttons->addWidget(button);
    _buttonList.push_back(button);
    // Every new button takes the default role, so once all buttons are added the last one holds
    // it.
    setDefaultButton(button);
    return button;
}

// Clears the default role from every other button in the row; a null button leaves none as
// default.
void AppDialog::setDefaultButton(QPushButton* button) {
    for (QPushButton* other : _buttonList) {
        if (other != button) other->setDefault(false);
    }
    if (button != nullptr) button->setDefault(true);
}

void AppDialog::open() {
    if (!_popup) {
        QDialog::open();
        return;
    }
    // Not modal: the window stays free for the tap beside the dialog, which its backdrop takes.
    setWindowModality(Qt::NonModal);
    // Clears any earlier result code, because this path does not go through QDialog::open().
    setResult(0);
    QWidget* window = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    // The backdrop exists only when the parent has a window and the overlay host attaches;
    // otherwise the popup opens with nothing that takes the outside tap.
    if (OverlayHost* host = window != nullptr ? OverlayHost::attach(window) : nullptr) {
        auto* backdrop = new Backdrop(Qt::transparent);
        backdrop->setObjectName(QStringLiteral("dialogBackdrop"));
        connect(backdrop, &Backdrop::clicked, this, &QDialog::reject);
        host->insert(backdrop);
        // _backdrop is a QPointer, so it reads as null if the backdrop is deleted elsewhere first.
        _backdrop = backdrop;
    }
    show();
    raise();
    activateWindow();
}

// Runs on each hide, including accept and reject, so the backdrop is gone whenever the dialog is
// not shown. It is removed through the host that still holds it; otherwise it is deleted later.
void AppDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (_backdrop) {
        if (OverlayHost* host = OverlayHost::of(_backdrop); host != nullptr && host->contains(_backdrop)) {
            host->remove(_backdrop);
        } else {
            _backdrop->deleteLater();
        }
        _backdrop = nullptr;
    }
}

QCoro::Task<std::optional<int>> AppDialog::run() { return DialogRunner::run(this); }

// adjustSize() runs first so that rect() has the laid-out size before centring. For example, a
// window at (100,100) sized 800x600 has its centre at (499,399); a 320x200 dialog has its rect
// centre at (159,99), so it moves to (340,300).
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
    // With neither a parent nor a screen, the area stays invalid and the position is left as it
    // is.
    if (area.isValid()) move(area.center() - rect().center());
}

void AppDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (!_popup) return;
    // A popup has no window frame: a thin border sets it off.
    QPainter painter(this);
    painter.setPen(AppColors::of(AppColors::blueGrey100));
    // The rect is shrunk by one on the right and bottom so that the 1-unit pen's lines fall inside
    // the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
