/*
 * Keeps a current row in the miner list whenever it gains focus from the keyboard or is reset
 * while focused. It sends Enter to the row's delegate instead of the default activation. It also
 * passes the end room to the settings delegate, then repaints and signals when the clone buttons
 * shift.
 */
#include "toolkit/view/miner_list_view.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "toolkit/view/miner_settings_delegate.h"

MinerListView::MinerListView(QWidget* parent) : QListView(parent) {}

void MinerListView::reset() {
    QListView::reset();
    // A reset drops the current index, so a focused list would otherwise have no row for Space and
    // Enter to act on.
    if (hasFocus()) makeFirstRowCurrent();
}

void MinerListView::setCardPlacesRoom(int room) {
    auto* delegate = qobject_cast<MinerSettingsDelegate*>(itemDelegate());
    if (delegate == nullptr || delegate->endRoom() == room) return;
    delegate->setEndRoom(room);
    viewport()->update();
    emit cloneButtonsMoved();
}

void MinerListView::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    // A mouse click sets its own current row; only other focus reasons pick the first row.
    if (event->reason() != Qt::MouseFocusReason) makeFirstRowCurrent();
}

void MinerListView::keyPressEvent(QKeyEvent* event) {
    // The item view turns Enter into activated(); the row's delegate takes it instead.
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && currentIndex().isValid() &&
        edit(currentIndex(), QAbstractItemView::AnyKeyPressed, event)) {
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void MinerListView::makeFirstRowCurrent() {
    if (model() == nullptr || currentIndex().isValid() || model()->rowCount(rootIndex()) == 0) return;
    // NoUpdate moves the current row without changing the selection.
    selectionModel()->setCurrentIndex(model()->index(0, 0, rootIndex()), QItemSelectionModel::NoUpdate);
}
