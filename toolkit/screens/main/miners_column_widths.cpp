/*
 * Computes the column widths of the miners table. widthsOfFirst measures the first rows right
 * away. measure queues a snapshot, and run measures it on a background job, reusing each row's
 * widths from the previous snapshot and measuring again only new rows and changed fields. For each
 * column, Cells keeps a histogram of how many cells have each pixel width, so the widest cell is
 * the highest non-zero bucket and a removed row needs no rescan. One job runs at a time: _cells
 * moves into the job and comes back through finished, which publishes the widths to _onWidths and
 * starts the latest waiting snapshot.
 */
#include "toolkit/screens/main/miners_column_widths.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

#include "toolkit/bloc/background_job.h"
#include "toolkit/bloc/miners_snapshot.h"
#include "toolkit/screens/main/miners_list_description.h"
#include "toolkit_services/util/detach.h"

namespace {

// Below a cell's width by the rounding of the style's text layout.
constexpr int kMinersWidthRoundingSlack = 1;
// The grid line that a table with a grid takes from each cell.
constexpr int kMinersGridLine = 1;

// Asks the style for the full size of a cell that holds either this text or only an icon of
// iconSize, so the padding and decoration room come from the style itself.
QSize minersCellSize(const QWidget& context, const QString& text, int iconSize) {
    QStyleOptionViewItem option;
    option.initFrom(&context);
    option.font = context.font();
    option.fontMetrics = QFontMetrics(option.font);
    option.textElideMode = Qt::ElideRight;
    if (iconSize > 0) {
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.decorationSize = QSize(iconSize, iconSize);
    } else {
        option.features |= QStyleOptionViewItem::HasDisplay;
        option.text = text;
    }
    return context.style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &context);
}

using Cells = MinersColumnWidths::Cells;

// Moves one column's histogram by change at width, growing it with zeros as needed. For example, a
// new 37-pixel cell resizes counts to at least 38 and adds 1 to counts[37].
void count(Cells& cells, int description, std::uint16_t width, int change) {
    auto& counts = cells.counts[static_cast<std::size_t>(description)];
    if (counts.size() <= width) counts.resize(width + 1u, 0);
    counts[width] = static_cast<std::uint32_t>(static_cast<int>(counts[width]) + change);
}

// Measures the cells of `copies` that differ from the list `cells` holds and
// makes `cells` hold `copies`. Any thread.
void measureChanges(Cells& cells, const std::shared_ptr<const MinersSnapshot>& copies, const QString& fontText) {
    // A font of this job's own: copies of one QFont share a part that keeps
    // the font engine of the thread that used it last.
    QFont font;
    font.fromString(fontText);
    const QFontMetricsF metrics(font);
    std::array<QHash<QString, std::uint16_t>, kMinerFieldCount> measured;  // texts repeat ("no data", models)
    // Each call counts in cells.measured. Missing or empty text has width 0. Other widths are
    // rounded up, capped at 65535 to fit uint16, and cached per column by text.
    const auto widthOf = [&](const OrderableMiner& copy, int description) -> std::uint16_t {
        ++cells.measured;
        const auto text = MinersListDescription::displayText(copy, description);
        if (!text || text->isEmpty()) return 0;
        auto& cache = measured[static_cast<std::size_t>(description)];
        auto it = cache.constFind(*text);
        if (it == cache.constEnd()) {
            const double advance = std::ceil(metrics.horizontalAdvance(*text));
            const auto width = static_cast<std::uint16_t>(std::clamp(advance, 0.0, 65535.0));
            it = cache.insert(*text, width);
        }
        return *it;
    };

    cells.measured = 0;
    const MinersSnapshot* before = cells.copies.get();
    std::vector<bool> kept(before != nullptr ? before->size() : 0, false);
    std::vector<std::array<std::uint16_t, kMinerFieldCount>> widths(copies->size());
    for (std::size_t i = 0; i < copies->size(); ++i) {
        // Checked every 1024 rows. Throwing Stopped abandons the job and leaves cells partly
        // updated.
        if (i % 1024 == 0 && BackgroundJob::stopRequested()) throw BackgroundJob::Stopped();
        const OrderableMiner& copy = copies->at(i);
        // Rows are matched across snapshots by IP, and -1 marks a row that is new.
        const int was = before != nullptr ? before->positionOf(copy.ip()) : -1;
        auto& row = widths[i];
        if (was < 0) {
            row.fill(0);
            // Column 0 is skipped here and in every loop below: it holds the lock icon, whose
            // width is iconWidth.
            for (int description = 1; description < kMinerFieldCount; ++description) {
                row[static_cast<std::size_t>(description)] = widthOf(copy, description);
                count(cells, description, row[static_cast<std::size_t>(description)], +1);
            }
            continue;
        }
        kept[static_cast<std::size_t>(was)] = true;
        row = cells.widths[static_cast<std::size_t>(was)];
        // Only fields that differ from the row's previous copy are measured again; the others keep
        // their stored widths and histogram entries.
        const std::uint32_t changed = MinersListDescription::descriptionBits(
            copy.fieldsDifferingFrom(before->at(static_cast<std::size_t>(was))));
        for (int description = 1; description < kMinerFieldCount; ++description) {
            if ((changed & (1u << description)) == 0) continue;
            auto& width = row[static_cast<std::size_t>(description)];
            const std::uint16_t now = widthOf(copy, description);
            // An unchanged width leaves the histogram as it is.
            if (now == width) continue;
            count(cells, description, width, -1);
            count(cells, description, now, +1);
            width = now;
        }
    }
    // Previous rows that no IP matched are gone, and their widths leave the histograms.
    for (std::size_t was = 0; was < kept.size(); ++was) {
        if (kept[was]) continue;
        for (int description = 1; description < kMinerFieldCount; ++description) {
            count(cells, description, cells.widths[was][static_cast<std::size_t>(description)], -1);
        }
    }
    cells.widths = std::move(widths);
    cells.copies = copies;
}

// Gives the highest width with a non-zero count, or 0 when the column is empty. For example,
// counts {0,2,0,1} gives 3.
int widest(const std::vector<std::uint32_t>& counts) {
    for (std::size_t width = counts.size(); width > 0; --width) {
        if (counts[width - 1] > 0) return static_cast<int>(width - 1);
    }
    return 0;
}

}  // namespace

MinersColumnWidths::MinersColumnWidths(const QWidget& context, int cellPadding) {
    _measure.font = context.font().toString();
    const QString probe = QStringLiteral("x");
    const int probeText = static_cast<int>(std::ceil(QFontMetricsF(context.font()).horizontalAdvance(probe)));
    const int cellExtra = 2 * cellPadding + kMinersGridLine;
    // textExtra is what a cell adds around its text: the probe cell's width less the probe's own
    // advance, plus both paddings, the grid line and the rounding slack. For example, a 17-pixel
    // probe cell, a 7-pixel advance and padding 4 give 10 + 9 + 1 = 20.
    _measure.textExtra = minersCellSize(context, probe, 0).width() - probeText + cellExtra + kMinersWidthRoundingSlack;
    // The icon column's width is the style's icon-only cell plus the same padding and grid line.
    _measure.iconWidth = minersCellSize(context, QString(), MinersListDescription::kLockIconSize).width() + cellExtra;
}

MinersColumnWidths::~MinersColumnWidths() = default;

MinersColumnWidths::Widths MinersColumnWidths::widthsOfFirst(const std::vector<std::shared_ptr<Miner>>& miners,
                                                             std::size_t rows) const {
    // Builds its own QFont from the stored text, the same way the background job does.
    QFont font;
    font.fromString(_measure.font);
    const QFontMetricsF metrics(font);
    Widths result(static_cast<std::size_t>(kMinerFieldCount), 0);
    result[0] = _measure.iconWidth;
    for (int description = 1; description < kMinerFieldCount; ++description) {
        double widest = 0;
        // Only the first `rows` miners are measured; having fewer miners is fine.
        for (std::size_t row = 0; row < std::min(rows, miners.size()); ++row) {
            const auto text = MinersListDescription::displayText(*miners[row], description);
            if (text && !text->isEmpty()) widest = std::max(widest, std::ceil(metrics.horizontalAdvance(*text)));
        }
        result[static_cast<std::size_t>(description)] = static_cast<int>(widest) + _measure.textExtra;
    }
    return result;
}

void MinersColumnWidths::measure(std::shared_ptr<const MinersSnapshot> copies) {
    // Null or empty snapshots are ignored. So is the snapshot already waiting, or, when none is
    // waiting, the one measured last.
    if (!copies || copies->empty()) return;
    if (copies == (_waiting ? _waiting : _measuredCopies)) return;
    // A newer snapshot replaces one still waiting, so only the latest is measured next.
    _waiting = std::move(copies);
    if (!_running) startNext();
}

void MinersColumnWidths::startNext() {
    // _cells is null while a job holds it, so nothing starts until finished hands it back.
    if (!_waiting || !_cells) return;
    _running = true;
    auto cells = std::move(_cells);
    // _self goes to the job as a weak pointer: a job that ends after the owner is gone returns
    // without touching it.
    detach(run(_self, std::move(cells), std::move(_waiting), _measure), QStringLiteral("Measuring the miners table"));
}

QCoro::Task<void> MinersColumnWidths::run(std::weak_ptr<MinersColumnWidths*> self, std::shared_ptr<Cells> cells,
                                          std::shared_ptr<const MinersSnapshot> copies, Measure measure) {
    // Runs on a background thread over captured pointers to the cells and the snapshot and a copy
    // of measure. No value means the job gave up.
    const std::optional<Widths> widths = co_await BackgroundJob::run<Widths>([cells, copies, measure]() {
        measureChanges(*cells, copies, measure.font);
        Widths result(static_cast<std::size_t>(kMinerFieldCount), 0);
        result[0] = measure.iconWidth;
        for (int description = 1; description < kMinerFieldCount; ++description) {
            result[static_cast<std::size_t>(description)] =
                widest(cells->counts[static_cast<std::size_t>(description)]) + measure.textExtra;
        }
        return result;
    });
    auto owner = self.lock();
    if (!owner) co_return;
    // A job that gave up leaves its cells half done: the next one starts afresh.
    (*owner)->finished(widths ? std::move(cells) : std::make_shared<Cells>(), widths.value_or(Widths{}));
}

void MinersColumnWidths::finished(std::shared_ptr<Cells> cells, const Widths& widths) {
    _running = false;
    _cells = std::move(cells);
    // An empty widths vector marks a job that gave up: its fresh cells are kept, but no widths are
    // published.
    if (!widths.empty()) {
        _measuredCopies = _cells->copies;
        _cellsMeasuredLast = _cells->measured;
        _widths = widths;
        if (_onWidths) _onWidths(_widths);
    }
    // Starts the snapshot that arrived during the job, if there is one.
    startNext();
}
