/*
 * Works out where the first cards of the column rest and how far a widget reaches into that
 * column, and keeps a widget's controls out of it. keepClear() attaches a CardBayMargin to the
 * widget as its child. The margin object watches the widget's resizes, moves, showings and
 * reparenting, and each time sets the layout's right margin to the larger of the margin it
 * captured at the start and reach().
 */
#include "toolkit/services/ui_notificator/card_bay.h"

#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace {

// Follows the widget's place in its window and sets its layout's right margin.
class CardBayMargin : public QObject {
public:
    // The widget is the QObject parent, so this object is deleted with it; _base holds the layout
    // margins as they were before any widening.
    explicit CardBayMargin(QWidget* widget)
        : QObject(widget), _widget(widget), _base(widget->layout()->contentsMargins()) {
        widget->installEventFilter(this);
        apply();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _widget) {
            switch (event->type()) {
                case QEvent::Resize:
                case QEvent::Move:
                case QEvent::Show:
                case QEvent::ParentChange:
                    apply();
                    break;
                default:
                    break;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void apply() {
        if (!_widget || _widget->layout() == nullptr) return;
        QMargins margins = _base;
        // Example: in a window 1400 wide the 332-wide column starts at 1068, so a widget whose
        // right edge maps to 1200 reaches 132 and a base right margin of 16 becomes 132.
        margins.setRight(std::max(_base.right(), CardBay::reach(_widget)));
        // Margins are set only when they differ, so the resize they cause, which comes back
        // through this filter, changes nothing and stops there.
        if (_widget->layout()->contentsMargins() != margins) _widget->layout()->setContentsMargins(margins);
    }

    QPointer<QWidget> _widget;
    QMargins _base;
};

}  // namespace

QRect CardBay::keptPlaces(QSize window) {
    const int height = kKeptCards * (kCardPlaceHeight + 2 * AppNotificationRenderer::kVerticalMargin);
    return QRect(window.width() - kColumnWidth, kColumnTop, kColumnWidth, height);
}

bool CardBay::keptClear(int windowWidth) { return windowWidth - kColumnWidth >= kMinRoomBeside; }

int CardBay::reach(const QWidget* widget) {
    if (widget == nullptr) return 0;
    const QWidget* window = widget->window();
    // Without kMinRoomBeside of room beside the column, the pages don't keep it clear, so no
    // widget counts as reaching into it.
    if (!keptClear(window->width())) return 0;
    const int right = widget->mapTo(window, QPoint(widget->width(), 0)).x();
    return std::max(0, right - (window->width() - kColumnWidth));
}

void CardBay::keepClear(QWidget* widget) {
    if (widget == nullptr || widget->layout() == nullptr) return;
    new CardBayMargin(widget);
}
