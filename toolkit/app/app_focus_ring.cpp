/*
 * Draws a focus ring around the widget that has the keyboard focus, as a separate child widget
 * placed over the target's parent. AppFocusRing follows the application's focusChanged signal and
 * swaps the focused widget for the control that should be marked. It skips widgets that get no
 * ring, watches the target with an event filter, and re-places the ring when the target moves,
 * resizes, shows, hides, changes parent or stacking order. The ring widget is made on the first
 * placement and moved to a new parent as the target changes.
 */
#include "toolkit/app/app_focus_ring.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QWidget>

#include "toolkit/app/app_colors.h"

namespace {

// The ring lies this far outside the marked area: two pixels of the focus
// colour, then one white one.
constexpr int kFocusRingWidth = 3;

class FocusRingWidget : public QWidget {
public:
    // Mouse events pass through the ring to the widgets under it, and it never takes the focus
    // itself, which would change the target it follows.
    explicit FocusRingWidget(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("appFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // Only the frame is painted: for a 100×30 ring, blue fills rows 0–1 and 28–29 and columns 0–1
    // and 98–99, white fills row 2, row 27, column 2 and column 97, and the inside is left
    // unpainted.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect r = rect();
        auto frame = [&painter](const QRect& box, int width, const QColor& colour) {
            painter.fillRect(QRect(box.left(), box.top(), box.width(), width), colour);
            painter.fillRect(QRect(box.left(), box.bottom() - width + 1, box.width(), width), colour);
            painter.fillRect(QRect(box.left(), box.top(), width, box.height()), colour);
            painter.fillRect(QRect(box.right() - width + 1, box.top(), width, box.height()), colour);
        };
        frame(r, 2, AppColors::of(AppColors::focusRing));
        frame(r.adjusted(2, 2, -2, -2), 1, Qt::white);
    }
};

// A combo box or spin box gives its focus to its own line edit: the ring
// goes around the whole control.
QWidget* ringMarkedControl(QWidget* widget) {
    // For null, or for a widget that is not the focus proxy of a combo box or spin box, the widget
    // itself is returned.
    QWidget* parent = widget != nullptr ? widget->parentWidget() : nullptr;
    if (parent != nullptr && parent->focusProxy() == widget &&
        (qobject_cast<QComboBox*>(parent) != nullptr || qobject_cast<QAbstractSpinBox*>(parent) != nullptr)) {
        return parent;
    }
    return widget;
}

}  // namespace

// Marks a widget that already had the focus before this object existed.
AppFocusRing::AppFocusRing(QObject* parent) : QObject(parent) {
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    follow(QApplication::focusWidget());
}

AppFocusRing::~AppFocusRing() {
    // After this, a focus change no longer reaches the object being destroyed.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    if (_target) _target->removeEventFilter(this);
    // Later: the application may be going through its widgets (a change of style).
    if (_ring) {
        _ring->hide();
        _ring->deleteLater();
    }
}

// Gives the area in the widget's own coordinates; it is empty for null.
QRect AppFocusRing::markedArea(const QWidget* widget) {
    if (widget == nullptr) return {};
    const QRect whole = widget->rect();
    if (qobject_cast<const QCheckBox*>(widget) != nullptr || qobject_cast<const QRadioButton*>(widget) != nullptr) {
        // A box stretched by its layout: only its box and text.
        QRect content(QPoint(0, 0), widget->sizeHint().boundedTo(whole.size()));
        content.moveTop((whole.height() - content.height()) / 2);
        if (widget->layoutDirection() == Qt::RightToLeft) content.moveRight(whole.right());
        return content;
    }
    return whole;
}

bool AppFocusRing::isMarked(const QWidget* widget) {
    // Only controls reached with Tab get a ring, and a window itself never does.
    if (widget == nullptr || widget->isWindow() || !(widget->focusPolicy() & Qt::TabFocus)) return false;
    // A plain scroll area only holds other controls.
    if (widget->metaObject() == &QScrollArea::staticMetaObject) return false;
    // The lists of open drop-downs and menus show their own current entry.
    const QWidget* window = widget->window();
    return !window->inherits("QComboBoxPrivateContainer") && qobject_cast<const QMenu*>(window) == nullptr;
}

void AppFocusRing::follow(QWidget* widget) {
    // If the target is unchanged, only the ring's place is updated. An unmarked widget leaves no
    // target, and place() then hides the ring.
    QWidget* target = ringMarkedControl(widget);
    if (target != _target) {
        if (_target) _target->removeEventFilter(this);
        _target = isMarked(target) ? target : nullptr;
        if (_target) _target->installEventFilter(this);
    }
    place();
}

void AppFocusRing::place() {
    QWidget* parent = _target ? _target->parentWidget() : nullptr;
    // The ring is a sibling of the target in the parent's coordinates, so without a parent or with
    // the target hidden it is only hidden.
    if (parent == nullptr || !_target->isVisible()) {
        if (_ring) _ring->hide();
        return;
    }
    if (!_ring) _ring = new FocusRingWidget(parent);
    // setParent leaves the ring hidden; the show() below makes it visible again.
    if (_ring->parentWidget() != parent) _ring->setParent(parent);
    const QRect area = AppFocusRing::markedArea(_target);
    // An area of 100×30 at (10, 20) in the parent gives a ring at (7, 17) of 106×36, clipped to
    // the parent so it never reaches past its edges.
    const QRect ring = QRect(_target->mapToParent(area.topLeft()), area.size())
                           .adjusted(-kFocusRingWidth, -kFocusRingWidth, kFocusRingWidth, kFocusRingWidth)
                           .intersected(parent->rect());
    _ring->setGeometry(ring);
    // Kept above its siblings, the target among them, so the ring is not drawn over.
    _ring->raise();
    _ring->show();
}

bool AppFocusRing::eventFilter(QObject* watched, QEvent* event) {
    // Only the target's events move the ring; a ZOrderChange is handled because a raised target
    // would cover it.
    if (watched == _target) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ParentChange:
            case QEvent::ZOrderChange:
            case QEvent::LayoutDirectionChange:
                place();
                break;
            default:
                break;
        }
    }
    // The base class returns false, so every event still reaches the target.
    return QObject::eventFilter(watched, event);
}
