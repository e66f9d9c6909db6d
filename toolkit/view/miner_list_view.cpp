#include "toolkit/view/miner_list_view.h"

MinerListView::MinerListView(QWidget* parent) : QListView(parent) {
    // The strip below the rows has the rows' background.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void MinerListView::setBottomMargin(int height) { setViewportMargins(0, 0, 0, height); }
