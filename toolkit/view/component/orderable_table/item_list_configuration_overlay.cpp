/*
 * Builds the column configuration overlay: a transparent outer scroll area centres a white card
 * holding a title, a RowsScrollArea of one row per entry, an optional footer, and the Reset and
 * Close buttons. Every edit goes through publish, which shows the list and then pushes _shown to
 * the shared subject; the subject's listener skips any list equal to _shown, so an echo of the
 * overlay's own publish is not shown again. showList keeps the rows when only ticks changed, and
 * otherwise rebuildRows replaces them, tagging each box and handle with a "position" property that
 * eventFilter reads back. Drags run beginDrag, updateDrag and endDrag over the _drag state and
 * finish through moveRow.
 */
#include "toolkit/view/component/orderable_table/item_list_configuration_overlay.h"

#include <QCheckBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "toolkit/app/app_colors.h"
#include "toolkit/app/app_theme.h"
#include "toolkit/util/app_icons.h"

namespace {
// Each row's fixed height; it is also the size of the gap opened above a drop target, and half of
// it is the margin kept when a moved row is scrolled into view.
constexpr int kRowHeight = 32;

// The rows' scroll area inside the card: it asks for the height of every row
// (the card then grows up to the window's height) and gives way down to a
// few rows, so the title, the footer and the buttons stay in view.
class RowsScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        const QSize rows = widget() != nullptr ? widget()->sizeHint() : QSize();
        // The frame counts on both sides, and a vertical scroll bar's width is always added, so
        // the asked-for width does not depend on whether the bar shows.
        const int frame = 2 * frameWidth();
        return {rows.width() + frame + verticalScrollBar()->sizeHint().width(), rows.height() + frame};
    }
    QSize minimumSizeHint() const override {
        // When squeezed, the area shrinks to at most three rows, or to its full height if that is
        // smaller.
        return {sizeHint().width(), std::min(sizeHint().height(), 3 * kRowHeight)};
    }

protected:
    // Rows added, removed or resized change the size asked for.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

}  // namespace

ItemListConfigurationOverlay::ItemListConfigurationOverlay(
    std::shared_ptr<ItemConfigurationsSubject> settingsStreamController, QString title, QStringList itemNames,
    std::function<void()> onClose, QWidget* footer, std::optional<ItemConfigurations> initialColumnSettings,
    QWidget* parent)
    : Backdrop(QColor(0x9E, 0x9E, 0x9E, 0x80), parent),
      _subject(std::move(settingsStreamController)),
      _itemNames(std::move(itemNames)),
      _onClose(std::move(onClose)) {
    setObjectName(QStringLiteral("configurationOverlay"));
    // An explicit initial list takes precedence over the subject's current value; with neither,
    // the overlay starts with no rows.
    _shown = initialColumnSettings ? *initialColumnSettings
                                   : (_subject ? _subject->value() : ItemConfigurations{});

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    // The outer scroll area lets the whole card be scrolled when the overlay is smaller than the
    // card's minimum size.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("configurationScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Transparent, together with the viewport, so the backdrop's colour shows around the card.
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* holder = new QWidget;
    holder->setAttribute(Qt::WA_TranslucentBackground);
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setAlignment(Qt::AlignCenter);

    _card = new QFrame;
    _card->setObjectName(QStringLiteral("configurationCard"));
    // Mouse events the card does not use stop at the card, so a click on its empty space does not
    // reach the backdrop and close the overlay.
    _card->setAttribute(Qt::WA_NoMousePropagation);
    _card->setAutoFillBackground(true);
    _card->setStyleSheet(QStringLiteral("#configurationCard { background: white; border-radius: 12px; }"));
    _card->setMinimumWidth(320);
    auto* cardLayout = new QVBoxLayout(_card);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    cardLayout->setSpacing(8);
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("configurationTitle"));
    titleLabel->setFont(AppTheme::titleMedium());
    cardLayout->addWidget(titleLabel);

    _rowsArea = new QWidget;
    _rowsArea->setObjectName(QStringLiteral("configurationRows"));
    _rowsLayout = new QVBoxLayout(_rowsArea);
    _rowsLayout->setContentsMargins(0, 0, 0, 0);
    _rowsLayout->setSpacing(0);
    auto* rowsScroll = new RowsScrollArea;
    _rowsScroll = rowsScroll;
    rowsScroll->setObjectName(QStringLiteral("configurationRowsScroll"));
    rowsScroll->setFrameShape(QFrame::NoFrame);
    rowsScroll->setWidgetResizable(true);
    rowsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowsScroll->setWidget(_rowsArea);
    // The card's white shows through.
    rowsScroll->viewport()->setAutoFillBackground(false);
    _rowsArea->setAutoFillBackground(false);
    // The stretch gives the rows all the spare height of the card; the title, footer and buttons
    // keep their own.
    cardLayout->addWidget(rowsScroll, 1);

    if (footer != nullptr) cardLayout->addWidget(footer);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* reset = new QPushButton(QStringLiteral("Reset"));
    reset->setObjectName(QStringLiteral("configurationReset"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("configurationClose"));
    buttons->addWidget(reset);
    buttons->addWidget(close);
    cardLayout->addLayout(buttons);

    holderLayout->addWidget(_card, 0, Qt::AlignCenter);
    scroll->setWidget(holder);
    holder->setAutoFillBackground(false);  // setWidget turned it on: the backdrop shows through
    outer->addWidget(scroll);

    connect(reset, &QPushButton::clicked, this, &ItemListConfigurationOverlay::reset);
    // The callback runs from a local copy, so it stays alive even if running it destroys the
    // overlay and its _onClose.
    auto closeAction = [this] {
        if (auto onClose = _onClose) onClose();
    };
    connect(close, &QPushButton::clicked, this, closeAction);
    connect(this, &Backdrop::clicked, this, closeAction);
    // A click in the empty space around the centred card counts as a click beside it.
    scroll->viewport()->installEventFilter(this);
    holder->installEventFilter(this);

    rebuildRows();
    if (_subject) {
        _subscription = _subject->listen([this](const ItemConfigurations& list) {
            // Lists equal to the one shown, including the echo of the overlay's own publish,
            // change nothing and keep the focus where it is.
            if (ItemConfigurationList::equal(list, _shown)) return;
            showList(list);
        });
    }
}

// The listener captures this; cancelling it at the start of destruction stops lists from reaching
// members that are being destroyed.
ItemListConfigurationOverlay::~ItemListConfigurationOverlay() { _subscription.cancel(); }

void ItemListConfigurationOverlay::publish(ItemConfigurations list) {
    showList(std::move(list));
    // _shown is sent rather than list, because list has been moved into showList.
    if (_subject) _subject->add(_shown);
}

void ItemListConfigurationOverlay::showList(ItemConfigurations list) {
    // The order is the same when both lists hold the same indexes at the same positions and the
    // row count matches. Example: [0 on, 1 on, 2 on] to [0 on, 1 off, 2 on] keeps the rows, while
    // [1, 0, 2] rebuilds them.
    const bool sameOrder =
        list.size() == _rows.size() &&
        std::equal(list.begin(), list.end(), _shown.begin(), _shown.end(),
                   [](const ItemConfiguration& a, const ItemConfiguration& b) {
                       return a.configurationIndex == b.configurationIndex;
                   });
    _shown = std::move(list);
    if (!sameOrder) {
        rebuildRows();
        return;
    }
    // Only ticks changed: the rows stay (a rebuilt row would take the focus
    // away from the box just clicked, and the list would scroll after it).
    for (int p = 0; p < static_cast<int>(_rows.size()); ++p) {
        // Rows are QPointers and may already be gone, so an empty one is skipped.
        auto* box = _rows[p] ? _rows[p]->findChild<QCheckBox*>() : nullptr;
        if (box == nullptr || box->isChecked() == _shown[p].isVisible) continue;
        // Blocking the box stops toggled from firing setVisibleAt and publishing the same list
        // again.
        const QSignalBlocker quiet(box);
        box->setChecked(_shown[p].isVisible);
    }
}

void ItemListConfigurationOverlay::setVisibleAt(int position, bool isVisible) {
    publish(ItemConfigurationList::withVisibility(_shown, position, isVisible));
}

void ItemListConfigurationOverlay::moveRow(int from, int to) {
    const int size = static_cast<int>(_shown.size());
    if (from == to || from < 0 || to < 0 || from >= size || to >= size) return;  // refused
    publish(ItemConfigurationList::moved(_shown, from, to));
}

void ItemListConfigurationOverlay::moveRowBy(int position, int step) {
    const int target = position + step;
    if (step == 0 || target < 0 || target >= static_cast<int>(_shown.size())) return;
    // The drag that does it: a row dropped on the row above takes its place;
    // for a place down, the row below is dropped on this one (a drop on the
    // row below leaves the order as it is).
    if (step < 0) {
        // Example: position 2, step -1 in [A,B,C,D] is moveRow(2, 1), giving [A,C,B,D]; step +1 is
        // moveRow(3, 2), giving [A,B,D,C]. Either way the moved entry ends at the target.
        moveRow(position, target);
    } else {
        moveRow(target, position);
    }
    // When the order changed, the rows have been rebuilt, so _rows[target] is the new row of the
    // entry just moved, and its box takes the focus.
    if (target >= static_cast<int>(_rows.size()) || !_rows[target]) return;
    if (auto* box = _rows[target]->findChild<QCheckBox*>()) {
        box->setFocus(Qt::OtherFocusReason);
        if (_rowsScroll != nullptr) _rowsScroll->ensureWidgetVisible(_rows[target], 0, kRowHeight / 2);
    }
}

void ItemListConfigurationOverlay::reset() {
    // One entry per item: a damaged list with more entries than items never
    // yields an index past the names.
    publish(ItemConfigurationList::defaults(static_cast<int>(_itemNames.size())));
}

void ItemListConfigurationOverlay::rebuildRows() {
    for (auto& row : _rows) {
        if (row) {
            // The row is hidden now so it leaves the view at once, and its deletion is deferred
            // because a rebuild can run inside an event of a box in that row (Ctrl+Up or
            // Ctrl+Down).
            row->hide();
            row->deleteLater();
        }
    }
    _rows.clear();
    for (int p = 0; p < static_cast<int>(_shown.size()); ++p) {
        const auto& item = _shown[p];
        auto* row = new QWidget(_rowsArea);
        row->setObjectName(QStringLiteral("configurationRow%1").arg(p));
        row->setFixedHeight(kRowHeight);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        auto* handle = new QLabel(row);
        handle->setObjectName(QStringLiteral("configurationHandle%1").arg(p));
        handle->setPixmap(AppIcons::pixmap(QStringLiteral("drag_handle"), AppColors::of(AppColors::grey), 20));
        handle->setCursor(Qt::OpenHandCursor);
        // eventFilter and beginDrag read this back to learn which row a handle belongs to.
        handle->setProperty("position", p);
        handle->installEventFilter(this);
        auto* box = new QCheckBox(row);
        box->setObjectName(QStringLiteral("configurationVisible%1").arg(p));
        box->setChecked(item.isVisible);
        box->setProperty("position", p);
        box->installEventFilter(this);
        const int index = item.configurationIndex;
        // An index outside the names gives an empty label instead of an out-of-range read.
        auto* name = new QLabel(index >= 0 && index < _itemNames.size() ? _itemNames[index] : QString(), row);
        name->setObjectName(QStringLiteral("configurationName%1").arg(p));
        name->setBuddy(box);  // the box is named by the item's name
        layout->addWidget(handle);
        layout->addWidget(box);
        layout->addWidget(name, 1);
        // Capturing p by value is enough, because any change of order rebuilds the rows with new
        // positions.
        connect(box, &QCheckBox::toggled, this, [this, p](bool checked) { setVisibleAt(p, checked); });
        _rowsLayout->addWidget(row);
        row->show();
        _rows.emplace_back(row);
    }
    // Activating the layout sets the rows' geometries now, so rowAt and ensureWidgetVisible called
    // right after see the new places.
    _rowsLayout->activate();
}

int ItemListConfigurationOverlay::rowAt(const QPoint& rowsAreaPosition) const {
    for (int p = 0; p < static_cast<int>(_rows.size()); ++p) {
        // Geometry is in _rowsArea coordinates; a row with a gap above it is taller, so a point in
        // the gap counts as that row, the drop target. The drag copy is not in _rows and is never
        // matched.
        if (_rows[p] && _rows[p]->geometry().contains(rowsAreaPosition)) return p;
    }
    return -1;
}

bool ItemListConfigurationOverlay::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (qobject_cast<QCheckBox*>(watched) != nullptr) {
        if (type != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Only Ctrl+Up and Ctrl+Down move a row (the keypad flag is ignored, no other modifier is
        // allowed); every other key and every other event reaches the box as usual.
        const int step = key->key() == Qt::Key_Up ? -1 : (key->key() == Qt::Key_Down ? 1 : 0);
        if (step == 0 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier) return false;
        // The rows are built again: the box goes (later) and its new one takes the focus.
        moveRowBy(watched->property("position").toInt(), step);
        return true;
    }
    const bool isMouse = type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
                         type == QEvent::MouseButtonRelease;
    // Handles are recognised by their object name's prefix; their position comes from the property
    // set in rebuildRows.
    if (isMouse && watched->objectName().startsWith(QLatin1String("configurationHandle"))) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            beginDrag(watched->property("position").toInt(), mouse->globalPosition().toPoint());
            return true;
        }
        // _drag.from is 0 or more only after a press on a valid row, so moves and releases without
        // a drag go on to the handle.
        if (type == QEvent::MouseMove && _drag.from >= 0) {
            updateDrag(mouse->globalPosition().toPoint());
            return true;
        }
        if (type == QEvent::MouseButtonRelease && _drag.from >= 0) {
            endDrag(mouse->globalPosition().toPoint());
            return true;
        }
        return false;
    }
    // The empty space of the scroll area around the card behaves as the
    // backdrop: a press and its release there close the overlay (the clicks
    // of the burst that opened it never arrive: ClickGuard).
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        _pressedBeside = true;
        return true;
    }
    if (type == QEvent::MouseButtonRelease) {
        // Clearing the flag means a release with no press before it, or a second release, does not
        // close the overlay.
        const bool wasPressed = std::exchange(_pressedBeside, false);
        if (auto onClose = _onClose; wasPressed && onClose) onClose();
        return true;
    }
    return Backdrop::eventFilter(watched, event);
}

void ItemListConfigurationOverlay::beginDrag(int position, const QPoint& globalPos) {
    if (position < 0 || position >= static_cast<int>(_rows.size()) || !_rows[position]) return;
    QWidget* row = _rows[position];
    _drag.from = position;
    _drag.over = -1;
    // Where inside the row the press landed; updateDrag subtracts it so the copy does not jump
    // under the pointer.
    _drag.grabOffset = row->mapFromGlobal(globalPos);
    auto* copy = new QLabel(_rowsArea);
    copy->setObjectName(QStringLiteral("configurationDragCopy"));
    // A snapshot of the row, laid over it at the same place and raised above the other rows, is
    // what moves with the pointer.
    copy->setPixmap(row->grab());
    copy->setStyleSheet(QStringLiteral("background: white; border: 1px solid #CFD8DC;"));
    copy->setAttribute(Qt::WA_TransparentForMouseEvents);
    copy->setGeometry(row->geometry());
    copy->show();
    copy->raise();
    _drag.copy = copy;
    // The effect is a child of the row, so it goes with the row; endDrag removes it from a row
    // that still exists.
    auto* faded = new QGraphicsOpacityEffect(row);
    faded->setOpacity(0.5);
    row->setGraphicsEffect(faded);
}

void ItemListConfigurationOverlay::updateDrag(const QPoint& globalPos) {
    const QPoint inRows = _rowsArea->mapFromGlobal(globalPos);
    if (_drag.copy) {
        // The copy moves only vertically and stays at x 0 of the rows area.
        _drag.copy->move(0, inRows.y() - _drag.grabOffset.y());
        _drag.copy->raise();
    }
    const int over = rowAt(inRows);
    // Hovering the dragged row itself opens no gap, so releasing there moves nothing.
    setGapAbove(over == _drag.from ? -1 : over);
}

void ItemListConfigurationOverlay::setGapAbove(int position) {
    // Only one row has a gap at a time: the previous one is restored, then the new one grows.
    // Example: the target row goes from 32 to 64 pixels with a top margin of 32, so its contents
    // stay at the bottom and an empty row-sized space opens above it.
    if (position == _drag.over) return;
    auto setGap = [this](int p, int gap) {
        if (p < 0 || p >= static_cast<int>(_rows.size()) || !_rows[p]) return;
        _rows[p]->setFixedHeight(kRowHeight + gap);
        _rows[p]->layout()->setContentsMargins(0, gap, 0, 0);
    };
    setGap(_drag.over, 0);
    _drag.over = position;
    setGap(_drag.over, kRowHeight);
}

void ItemListConfigurationOverlay::endDrag(const QPoint& globalPos) {
    // The release point decides the final target, just as the last move would.
    updateDrag(globalPos);
    const int from = _drag.from;
    const int to = _drag.over;
    // Gaps and the copy are cleared before the move, because moveRow may rebuild the rows.
    setGapAbove(-1);
    if (_drag.copy) _drag.copy->deleteLater();
    if (from >= 0 && from < static_cast<int>(_rows.size()) && _rows[from]) _rows[from]->setGraphicsEffect(nullptr);
    _drag = Drag{};
    // With no target, for example when released on its own row or outside the rows, the order
    // stays. Otherwise moved puts the row just above the row the gap was opened over.
    if (to >= 0) moveRow(from, to);
}
