#pragma once

#include <QString>

#include <memory>
#include <vector>

class Miner;
class QWidget;

// The width of each column of the miners table over a whole list of miners,
// by description index: the width of its widest cell as the table paints it
// (the cell's text in the table's font, the style's text margins, the cell
// padding and the grid line); the "Lock state" column, its icon's. Made on
// the main thread from a widget with the table's font and style; measure()
// then runs on any thread, over miners that nothing changes meanwhile (the
// plain copies of a sort).
class MinersColumnWidths {
public:
    MinersColumnWidths(const QWidget& context, int cellPadding);

    std::vector<int> measure(const std::vector<const Miner*>& miners) const;

private:
    // The table's font, as QFont::toString() gives it.
    QString _font;
    // What a cell adds to the width of its text, and the width of an icon cell.
    int _textExtra = 0;
    int _iconWidth = 0;
};
