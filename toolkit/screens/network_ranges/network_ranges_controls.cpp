/*
 * Builds the ranges page's bottom bar as a stacked layout with two pages: a row of actions and an
 * empty-state prompt. Each button's click is forwarded to the matching callback in Actions, and
 * both Import buttons share onImport. The bar starts on the empty page until setHasRanges(true)
 * switches it.
 */
#include "toolkit/screens/network_ranges/network_ranges_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>

#include "toolkit/app/app_colors.h"
#include "toolkit/util/app_icons.h"

namespace {

QPushButton* button(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// These buttons show only an icon, so the tooltip also serves as the accessible name and gives
// them a readable label.
QToolButton* iconButton(const QString& icon, const QString& name, const QString& tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(AppIcons::icon(icon, AppColors::of(AppColors::blueGrey800)));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    return b;
}

// Unset callbacks are skipped, so a caller can fill in only the actions it uses.
void run(const std::function<void()>& action) {
    if (auto a = action) a();
}

}  // namespace

NetworkRangesControls::NetworkRangesControls(Actions actions, QWidget* parent)
    : QWidget(parent), _actions(std::move(actions)) {
    setObjectName(QStringLiteral("networkRangesControls"));
    // The full row is added first and the empty state second; setHasRanges selects the page by
    // widget, not by index.
    _states = new QStackedLayout(this);

    _full = new QWidget(this);
    auto* row = new QHBoxLayout(_full);
    row->setContentsMargins(16, 8, 16, 8);
    auto* selectAll =
        iconButton(QStringLiteral("check_box"), QStringLiteral("selectAllRanges"), QStringLiteral("Select all"), _full);
    auto* deselectAll = iconButton(QStringLiteral("check_box_outline_blank"), QStringLiteral("deselectAllRanges"),
                                   QStringLiteral("Deselect all"), _full);
    auto* importButton = button(QStringLiteral("Import"), QStringLiteral("importRanges"), _full);
    auto* exportButton = button(QStringLiteral("Export"), QStringLiteral("exportRanges"), _full);
    auto* deleteButton = button(QStringLiteral("Delete selected"), QStringLiteral("deleteSelectedRanges"), _full);
    deleteButton->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: #F44336; padding: 6px 12px;"
                       " border-radius: 4px; }"));
    auto* apply = button(QStringLiteral("Select ips"), QStringLiteral("selectIps"), _full);
    apply->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: #8BC34A; padding: 6px 12px;"
                       " border-radius: 4px; }"));
    row->addWidget(selectAll);
    row->addWidget(deselectAll);
    row->addWidget(importButton);
    row->addWidget(exportButton);
    row->addWidget(deleteButton);
    // The stretch pushes "Select ips" to the right edge, apart from the red delete button.
    row->addStretch(1);
    row->addWidget(apply);
    _states->addWidget(_full);

    _empty = new QWidget(this);
    auto* emptyRow = new QHBoxLayout(_empty);
    emptyRow->setContentsMargins(16, 8, 16, 8);
    // Stretches on both sides centre the text and its Import button as one group.
    emptyRow->addStretch(1);
    auto* text = new QLabel(QStringLiteral("Scan some IPs or "), _empty);
    text->setObjectName(QStringLiteral("emptyRangesText"));
    emptyRow->addWidget(text);
    auto* importEmpty = button(QStringLiteral("Import"), QStringLiteral("importRangesEmpty"), _empty);
    emptyRow->addWidget(importEmpty);
    emptyRow->addStretch(1);
    _states->addWidget(_empty);

    // Each lambda reads _actions when clicked. Because the connection's context is this bar, the
    // lambdas are dropped when the bar is destroyed.
    connect(selectAll, &QToolButton::clicked, this, [this] { run(_actions.onSelectAll); });
    connect(deselectAll, &QToolButton::clicked, this, [this] { run(_actions.onDeselectAll); });
    connect(importButton, &QPushButton::clicked, this, [this] { run(_actions.onImport); });
    connect(importEmpty, &QPushButton::clicked, this, [this] { run(_actions.onImport); });
    connect(exportButton, &QPushButton::clicked, this, [this] { run(_actions.onExport); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { run(_actions.onDelete); });
    connect(apply, &QPushButton::clicked, this, [this] { run(_actions.onApply); });
    // The bar starts empty, so a bar shown before any ranges are loaded shows the prompt.
    setHasRanges(false);
}

void NetworkRangesControls::setHasRanges(bool hasRanges) { _states->setCurrentWidget(hasRanges ? _full : _empty); }
