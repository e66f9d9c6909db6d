#include "toolkit/ui/focus_indicator.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusFrame>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>
#include <QMenu>
#include <QScrollArea>
#include <QToolTip>

#include <vector>

namespace {

// Qt's frame follows its control and the control's own parent; this one
// follows every widget between them too (a scroll area's content that
// scrolls the control into view), and shows again whenever the control
// comes into view (Qt's stays hidden once it was outside the visible part).
class FocusIndicatorFrame : public QFocusFrame {
public:
    explicit FocusIndicatorFrame(QWidget* parent) : QFocusFrame(parent) {}

    void follow(QWidget* control) {
        for (const auto& watched : _chain) {
            if (watched) watched->removeEventFilter(this);
        }
        _chain.clear();
        setWidget(control);
        if (control == nullptr) return;
        for (QWidget* w = control->parentWidget(); w != nullptr && w != parentWidget(); w = w->parentWidget()) {
            w->installEventFilter(this);
            _chain.emplace_back(w);
        }
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool result = QFocusFrame::eventFilter(watched, event);
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && widget() != nullptr &&
            parentWidget() != nullptr) {
            place();
        }
        return result;
    }

private:
    // Where Qt's frame stands around the control, seen while the control is.
    void place() {
        QWidget* control = widget();
        if (control == nullptr || parentWidget() == nullptr || control->parentWidget() == nullptr) return;
        QStyleOption option;
        option.initFrom(this);
        const int vertical = style()->pixelMetric(QStyle::PM_FocusFrameVMargin, &option, this);
        const int horizontal = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, this);
        const QPoint at = control->parentWidget()->mapTo(parentWidget(), control->pos());
        const QRect area(at.x() - horizontal, at.y() - vertical, control->width() + 2 * horizontal,
                         control->height() + 2 * vertical);
        if (geometry() != area) setGeometry(area);
        const bool inView = control->isVisible() && parentWidget()->rect().intersects(area);
        if (inView != isVisible()) setVisible(inView);
    }

    std::vector<QPointer<QWidget>> _chain;
};

}  // namespace

FocusIndicator::FocusIndicator(QObject* parent) : QObject(parent) {}

FocusIndicator::~FocusIndicator() {
    // Later: the application may be going through its widgets (a change of style).
    if (_frame) {
        static_cast<FocusIndicatorFrame*>(_frame.data())->follow(nullptr);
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
        if (_frame) static_cast<FocusIndicatorFrame*>(_frame.data())->follow(nullptr);
        return;
    }
    if (!_frame) {
        _frame = new FocusIndicatorFrame(control);
        _frame->setObjectName(QStringLiteral("focusFrame"));
    }
    static_cast<FocusIndicatorFrame*>(_frame.data())->follow(control);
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
    if (_frame) static_cast<FocusIndicatorFrame*>(_frame.data())->follow(nullptr);
    if (_tooltipOf) {
        QToolTip::hideText();
        _tooltipOf = nullptr;
    }
}
