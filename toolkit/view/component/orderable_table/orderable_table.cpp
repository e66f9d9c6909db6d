/*
 * Wires an OrderableTableModelBase to an OrderableHeaderView. Header clicks become sort requests,
 * gear clicks open the configuration overlay, and cell clicks or Space/Enter activate cells.
 * Column settings come from a subject created on first show; they flow into the model and the
 * owner's callback, and applying them re-runs the width rules and keeps the header's keyboard
 * frame on its column. Around each replacement of the model's items, beginItemsChange records the
 * current cell, its top on screen and the sideways scroll, and endItemsChange restores them while
 * scrollTo stays muted in between. updateGeometries lengthens the vertical range by the bottom
 * overlap.
 */
#include "toolkit/view/component/orderable_table/orderable_table.h"

#include <QScrollBar>
#include <QKeyEvent>

#include <algorithm>

#include "toolkit/util/overlay_host.h"
#include "toolkit/view/component/orderable_table/item_list_configuration_overlay.h"
#include "toolkit/view/component/orderable_table/orderable_cell_delegate.h"
#include "toolkit/view/component/orderable_table/orderable_header_view.h"

OrderableTable::OrderableTable(OrderableTableModelBase* model, std::optional<ItemConfigurations> columnSettings,
                               std::function<void(const ItemConfigurations&)> onColumnSettingsChanged,
                               QWidget* parent)
    : QTableView(parent),
      _model(model),
      _header(new OrderableHeaderView(this)),
      _initialColumns(std::move(columnSettings)),
      _onColumnSettingsChanged(std::move(onColumnSettingsChanged)) {
    setObjectName(QStringLiteral("orderableTable"));
    // The model becomes a Qt child of the table, so the table deletes it. Its settings are set
    // before setModel, so the first layout already shows the given columns.
    _model->setParent(this);
    if (_initialColumns) _model->setColumnSettings(*_initialColumns);
    setHorizontalHeader(_header);
    setModel(_model);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row has the same height, the font's plus 10: a 16-unit font gives 26-unit rows.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 10);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::StrongFocus);
    setTabKeyNavigation(false);  // Tab leaves the table; the arrows move inside it
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // With width rules, content widths come from at most 40 rows, those in
    // view first, never from every row (0 would mean every row while the
    // table is not shown yet). Tables of many rows take the owner's widths.
    _header->setResizeContentsPrecision(40);

    connect(_header, &QHeaderView::sectionClicked, this, [this](int section) {
        // The header reports a position among the shown columns; descriptionAt turns it into a
        // description, so the sort follows the column's content whatever the column order.
        _model->requestSort(_model->descriptionAt(section));
    });
    connect(_header, &OrderableHeaderView::gearClicked, this, [this](int) { displayConfigurationDialog(); });
    connect(_header, &OrderableHeaderView::focusMoved, this, &OrderableTable::scrollToHeaderFocus);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) _model->activate(index.row(), _model->descriptionAt(index.column()));
    });
    // A change of the shown columns maps positions to other descriptions.
    connect(_model, &OrderableTableModelBase::columnSettingsApplied, this, [this] {
        applyWidthRules();
        _header->columnsChanged();
    });
    connect(_model, &QAbstractItemModel::modelReset, this, &OrderableTable::applyWidthRules);
    connect(_model, &OrderableTableModelBase::itemsAboutToBeReplaced, this, &OrderableTable::beginItemsChange);
    connect(_model, &OrderableTableModelBase::itemsReplaced, this, &OrderableTable::endItemsChange);
    applyWidthRules();
}

// The listener captures this, so the subscription is cancelled before the subject is closed.
OrderableTable::~OrderableTable() {
    _settingsStreamSubscription.cancel();
    if (_subject) _subject->close();
}

void OrderableTable::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    // The subject is created here rather than in the constructor. Listening delivers the current
    // list at once, so the model and the owner get it on first show.
    ensureSubject();
}

void OrderableTable::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    const int key = event->key();
    // Only the keypad modifier is masked off, so keypad Enter counts, while Shift+Space and
    // similar combinations go to the base class.
    if (current.isValid() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        // Space always does the cell's click action; Return or Enter runs the row action instead
        // when one is set.
        if (key != Qt::Key_Space && _rowAction) {
            // A copy: the action may rebuild the table.
            const auto action = _rowAction;
            action(current.row());
        } else {
            _model->activate(current.row(), _model->descriptionAt(current.column()));
        }
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void OrderableTable::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // A new list moves the current cell with its item: the view stays where it is.
    if (_replacingItems) return;
    QTableView::scrollTo(index, hint);
}

// The persistent index follows the current item through the replacement. The plain row and column
// keep the place in case the item leaves.
void OrderableTable::beginItemsChange() {
    _replacingItems = true;
    const QModelIndex current = currentIndex();
    _current = QPersistentModelIndex(current);
    _currentRow = current.row();
    _currentColumn = current.column();
    _anchor = QPersistentModelIndex();
    if (current.isValid()) {
        const QRect place = visualRect(current);
        // The anchor is only kept when the current cell's rectangle overlaps the viewport
        // vertically; _anchorTop is its top in viewport coordinates.
        if (place.bottom() >= 0 && place.top() < viewport()->height()) {
            _anchor = _current;
            _anchorTop = place.top();
        }
    }
    _horizontalScroll = horizontalScrollBar()->value();
}

void OrderableTable::endItemsChange() {
    // For example, current cell (12, 3) with a new list of 8 rows and 2 columns becomes (7, 1).
    if (_currentRow >= 0 && !_current.isValid() && _model->rowCount() > 0 && _model->columnCount() > 0) {
        // The current item left: the current cell stays in its place, on the row that took it.
        const QModelIndex place = _model->index(std::min(_currentRow, _model->rowCount() - 1),
                                                std::clamp(_currentColumn, 0, _model->columnCount() - 1));
        // NoUpdate moves the current cell without touching the selection.
        selectionModel()->setCurrentIndex(place, QItemSelectionModel::NoUpdate);
    }
    if (_anchor.isValid()) {
        // The current row stays where it was on screen.
        updateGeometries();
        verticalScrollBar()->setValue(verticalHeader()->sectionPosition(_anchor.row()) - _anchorTop);
    }
    // The sideways scroll is restored unconditionally, so a new list never moves the view left or
    // right.
    horizontalScrollBar()->setValue(_horizontalScroll);
    _current = QPersistentModelIndex();
    _anchor = QPersistentModelIndex();
    _currentRow = -1;
    _replacingItems = false;
}

void OrderableTable::scrollToHeaderFocus() {
    const QRect focus = _header->focusRect();
    if (focus.isEmpty()) return;
    QScrollBar* bar = horizontalScrollBar();
    const int width = _header->viewport()->width();
    if (focus.left() < 0) {
        bar->setValue(bar->value() + focus.left());
    } else if (focus.right() >= width) {
        // This scrolls right by the overhang, but never past the place's left edge. With width 300
        // and a place spanning 250 to 349, it moves min(250, 50) = 50; a place wider than the
        // viewport keeps its left edge in view.
        bar->setValue(bar->value() + std::min(focus.left(), focus.right() - width + 1));
    }
}

void OrderableTable::ensureSubject() {
    if (_subject) return;
    // The stored list is normalized against the model's description count; without one, the
    // defaults for that count are used.
    _subject = std::make_shared<ItemConfigurationsSubject>(
        _initialColumns ? ItemConfigurationList::normalized(*_initialColumns, _model->descriptionCount())
                        : ItemConfigurationList::defaults(_model->descriptionCount()));
    // The first listener receives the current list at once.
    _settingsStreamSubscription = _subject->listen([this](const ItemConfigurations& list) {
        _model->setColumnSettings(list);
        if (auto handler = _onColumnSettingsChanged) handler(list);
    });
}

void OrderableTable::setColumnWidthRules(QHeaderView::ResizeMode defaultMode,
                                         std::map<int, QHeaderView::ResizeMode> byPosition) {
    _defaultMode = defaultMode;
    _modes = std::move(byPosition);
    // Setting new rules drops the owner's widths, so applyWidthRules goes back to resize modes.
    _contentWidths.reset();
    applyWidthRules();
}

void OrderableTable::setCellPadding(int horizontal) {
    _cellPadding = horizontal;
    auto* old = itemDelegate();
    setItemDelegate(new OrderableCellDelegate(horizontal, this));
    // The old delegate is only deleted when the table owns it, and its deletion is deferred to the
    // event loop.
    if (old != nullptr && old->parent() == this) old->deleteLater();
}

void OrderableTable::setContentWidths(std::vector<int> byDescription) {
    _contentWidths = std::move(byDescription);
    applyWidthRules();
}

int OrderableTable::contentWidth(int descriptionIndex) const {
    // -1 also covers "no widths given". In applyWidthRules, std::max then falls back to the
    // header's own width.
    if (!_contentWidths || descriptionIndex < 0 || descriptionIndex >= static_cast<int>(_contentWidths->size())) {
        return -1;
    }
    return (*_contentWidths)[static_cast<std::size_t>(descriptionIndex)];
}

void OrderableTable::setBottomOverlap(int height) {
    height = std::max(0, height);
    if (height == _bottomOverlap) return;
    _bottomOverlap = height;
    updateGeometries();
}

void OrderableTable::updateGeometries() {
    QScrollBar* bar = verticalScrollBar();
    const int value = bar->value();
    QTableView::updateGeometries();
    // The part of the overlap that lies over the viewport (the horizontal scroll bar may take the rest).
    const int covered = _bottomOverlap - (height() - viewport()->geometry().bottom() - 1);
    if (covered <= 0 || _model->rowCount() == 0) return;
    // For example, header length 1000 plus 30 covered minus a 380-unit viewport gives a maximum of
    // 650.
    const int maximum = std::max(0, verticalHeader()->length() + covered - viewport()->height());
    if (bar->maximum() != maximum) bar->setRange(0, maximum);
    // The base's range ends short of ours: a position past its end is kept.
    if (value <= maximum && bar->value() != value) bar->setValue(value);
}

void OrderableTable::applyWidthRules() {
    if (_contentWidths) {
        // Every section fixed before any size is read: reading the size of a
        // section sized to its contents measures rows first.
        _header->setSectionResizeMode(QHeaderView::Fixed);
        for (int column = 0; column < _model->columnCount(); ++column) {
            // column is a position and descriptionAt maps it to the owner's width; the header's
            // content width is the floor.
            const int width = std::max(_header->contentWidth(column), contentWidth(_model->descriptionAt(column)));
            if (_header->sectionSize(column) != width) _header->resizeSection(column, width);
        }
        return;
    }
    for (int column = 0; column < _model->columnCount(); ++column) {
        auto it = _modes.find(column);
        // Modes are looked up by position among the shown columns, not by description.
        _header->setSectionResizeMode(column, it != _modes.end() ? it->second : _defaultMode);
    }
}

void OrderableTable::displayConfigurationDialog() {
    auto* host = OverlayHost::attach(window());
    if (host == nullptr) return;
    ensureSubject();
    QStringList names;
    for (int i = 0; i < _model->descriptionCount(); ++i) names << _model->descriptionTitle(i);
    // The closing callback may run after the host or the overlay is gone. Both are checked through
    // QPointers; the overlay pointer is filled in after construction because the callback is built
    // first.
    QPointer<OverlayHost> hostGuard(host);
    auto overlayGuard = std::make_shared<QPointer<ItemListConfigurationOverlay>>();
    auto* overlay = new ItemListConfigurationOverlay(
        _subject, QString::fromLatin1(kOverlayTitle), names,
        [hostGuard, overlayGuard] {
            if (hostGuard && *overlayGuard) hostGuard->remove(*overlayGuard);
        },
        nullptr, _model->columnSettings());
    *overlayGuard = overlay;
    // _overlay is a QPointer, so configurationOverlay() reads null once the overlay is destroyed.
    _overlay = overlay;
    host->insert(overlay);
}
