#include "toolkit/ui/focus_indicator.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusFrame>
#include <QMenu>
#include <QScrollArea>
#include <QToolTip>

namespace {

// Qt's frame stays hidden once its control was outside the visible part of a
// scroll area; this one shows again whenever the control comes into view.
class FocusIndicatorFrame : public QFocusFrame {
public:
    explicit FocusIndicatorFrame(QWidget* parent) : QFocusFrame(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool result = QFocusFrame::eventFilter(watched, event);
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && widget() != nullptr &&
            parentWidget() != nullptr) {
            const bool inView = widget()->isVisible() && parentWidget()->rect().intersects(geometry());
            if (inView != isVisible()) setVisible(inView);
        }
        return result;
    }
};

}  // namespace

FocusIndicator::FocusIndicator(QObject* parent) : QObject(parent) {}

FocusIndicator::~FocusIndicator() {
    // Later: the application may be going through its widgets (a change of style).
    if (_frame) {
        _frame->setWidget(nullptr);
        _frame->deleteLater();
    }
}

QWidget* FocusIndicator::markedControl(QWidget* focus) {
    QWidget* parent = focus != nullptr ? focus->parentWidget() : nullptr;
    if (parent != nullptr && parent->focusProxy() == focus &&
        (qobject_cast<QComboBox*>(parent) != nullptr || qobject_cast<QAbstractSpinBox*>(parent) != nullptr)) {
        return parent;
    }
    return focus;
}

bool FocusIndicator::isMarked(const QWidget* control) {
    if (control == nullptr || control->isWindow() || control->focusPolicy() == Qt::NoFocus) return false;
    // A plain scroll area only holds other controls.
    if (control->metaObject() == &QScrollArea::staticMetaObject) return false;
    const QWidget* window = control->window();
    return !window->inherits("QComboBoxPrivateContainer") && qobject_cast<const QMenu*>(window) == nullptr;
}

bool FocusIndicator::showsTooltipOnFocus(const QWidget* control) {
    const auto* button = qobject_cast<const QAbstractButton*>(control);
    return button != nullptr && button->text().isEmpty() && !button->toolTip().isEmpty();
}

void FocusIndicator::focusIn(QWidget* focus, Qt::FocusReason reason) {
    QWidget* control = markedControl(focus);
    if (_tooltipOf && _tooltipOf != control) {
        QToolTip::hideText();
        _tooltipOf = nullptr;
    }
    if (!isMarked(control)) {
        if (_frame) _frame->setWidget(nullptr);
        return;
    }
    if (!_frame) {
        _frame = new FocusIndicatorFrame(control);
        _frame->setObjectName(QStringLiteral("focusFrame"));
    }
    _frame->setWidget(control);
    const bool fromKeyboard =
        reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    if (fromKeyboard && showsTooltipOnFocus(control)) {
        QToolTip::showText(control->mapToGlobal(QPoint(0, control->height() + 4)), control->toolTip(), control);
        _tooltipOf = control;
    }
}

void FocusIndicator::focusOut() {
    // The next control's FocusIn follows at once; the focus may also leave the window.
    if (QApplication::focusWidget() != nullptr) return;
    if (_frame) _frame->setWidget(nullptr);
    if (_tooltipOf) {
        QToolTip::hideText();
        _tooltipOf = nullptr;
    }
}
