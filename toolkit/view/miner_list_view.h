#pragma once

#include <QListView>

// The miner list of the configure-miners page: a list view whose rows stop
// a given height above its bottom edge, so that a button floating over that
// strip never covers a row (the last row's clone button included).
class MinerListView : public QListView {
    Q_OBJECT
public:
    explicit MinerListView(QWidget* parent = nullptr);

    void setBottomMargin(int height);
};
