#pragma once

#include <QListView>

// The miner list of the configure-miners page, one Tab stop for the
// keyboard: Up and Down move the current row (framed by the row delegate
// while the list has the focus), Space and Enter go to the row's delegate
// (tick, clone). The first row becomes the current one when the list takes
// the focus, or shows new rows while it has it.
class MinerListView : public QListView {
    Q_OBJECT
public:
    explicit MinerListView(QWidget* parent = nullptr);

    void reset() override;

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void makeFirstRowCurrent();
};
