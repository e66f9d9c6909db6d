#pragma once

#include <QString>

#include <QCoroTask>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "toolkit_services/models/miners/base/miner_field_enum.h"

class Miner;
class MinersSnapshot;
class QWidget;

// The width of each column of the miners table over all the miners of the
// latest list, by description index: the width of its widest cell as the
// table paints it (the cell's text in the table's font, the style's text
// margins, the cell padding and the grid line); the "Lock state" column, its
// icon's. So a width follows neither the scroll position nor the order.
//
// Kept from the plain copies of each list (MinersSnapshot): a list is told
// against the one measured before, and only the cells whose readings changed
// (or whose miner is new) are measured again; each column's widest comes from
// a count of its cells' widths, so a widest cell that leaves or narrows gives
// way to the next. The measuring runs in one background job at a time, with
// a font of its own made from the table's (the program waits for its jobs
// before the application object goes); a list that comes meanwhile waits,
// and only the latest one waiting is measured. The same copies (a sort)
// measure nothing. Made and used on the GUI thread.
class MinersColumnWidths {
public:
    using Widths = std::vector<int>;

    MinersColumnWidths(const QWidget& context, int cellPadding);
    ~MinersColumnWidths();
    MinersColumnWidths(const MinersColumnWidths&) = delete;
    MinersColumnWidths& operator=(const MinersColumnWidths&) = delete;

    // Measures a list (nothing when it is the one measured or waiting last).
    void measure(std::shared_ptr<const MinersSnapshot> copies);
    // Receives the widths of each list once it is measured.
    void setOnWidths(std::function<void(const Widths&)> onWidths) { _onWidths = std::move(onWidths); }

    // The widths of the list measured last; empty before the first.
    const Widths& widths() const { return _widths; }
    // Widths from the first `rows` miners of a list alone, measured here (GUI
    // thread): a first table shows them until its list is measured.
    Widths widthsOfFirst(const std::vector<std::shared_ptr<Miner>>& miners, std::size_t rows) const;
    // The copies measured last, and how many cells that took measuring.
    const std::shared_ptr<const MinersSnapshot>& measuredCopies() const { return _measuredCopies; }
    std::size_t cellsMeasuredLast() const { return _cellsMeasuredLast; }

    // Cell widths of a list and the count of each width per column.
    struct Cells {
        std::shared_ptr<const MinersSnapshot> copies;
        std::vector<std::array<std::uint16_t, kMinerFieldCount>> widths;
        std::array<std::vector<std::uint32_t>, kMinerFieldCount> counts;
        // The cells the last job measured.
        std::size_t measured = 0;
    };

private:
    struct Measure {
        QString font;
        int textExtra = 0;
        int iconWidth = 0;
    };
    void startNext();
    static QCoro::Task<void> run(std::weak_ptr<MinersColumnWidths*> self, std::shared_ptr<Cells> cells,
                                 std::shared_ptr<const MinersSnapshot> copies, Measure measure);
    void finished(std::shared_ptr<Cells> cells, const Widths& widths);

    Measure _measure;
    // Handed to the running job, back when it ends.
    std::shared_ptr<Cells> _cells = std::make_shared<Cells>();
    std::shared_ptr<const MinersSnapshot> _measuredCopies;
    std::size_t _cellsMeasuredLast = 0;
    std::shared_ptr<const MinersSnapshot> _waiting;
    bool _running = false;
    Widths _widths;
    std::function<void(const Widths&)> _onWidths;
    // Expires with this object: a job that ends later hands nothing over.
    std::shared_ptr<MinersColumnWidths*> _self = std::make_shared<MinersColumnWidths*>(this);
};
