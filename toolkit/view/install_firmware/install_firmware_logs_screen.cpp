/*
 * Builds a read-only text view of the log records an install task kept, copied once when the page
 * opens, so later task logging does not change it. The constructor flattens the task's per-step
 * record lists into `_records`, builds the two order buttons and the text box, then orders by date
 * once. Each order button re-sorts `_records` in place and calls `showLines()`, which rebuilds the
 * whole text from `formatRecord()`. A page without a task shows an empty text.
 */
#include "toolkit/view/install_firmware/install_firmware_logs_screen.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

#include "toolkit/app/app_colors.h"
#include "toolkit/app/app_theme.h"
#include "toolkit/util/app_icons.h"
#include "toolkit_services/models/tasks/implementations/install_firmware_task/install_firmware_task.h"

InstallFirmwareLogsScreen::InstallFirmwareLogsScreen(std::shared_ptr<InstallFirmwareTask> task, QWidget* parent)
    : AppPage(QStringLiteral("Install firmware logs"), true, parent), _task(std::move(task)) {
    setObjectName(QStringLiteral("installFirmwareLogsScreen"));
    // A null task leaves `_records` empty and the page shows no lines.
    if (_task) {
        // Each entry pairs a step index with that step's records; the index is kept with every
        // record so it can be shown and sorted on later.
        for (const auto& [index, list] : _task->logRecords().records()) {
            for (const auto& record : list) _records.push_back({index, record.time, record.text});
        }
    }

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    const QColor iconColour = AppColors::of(AppColors::blueGrey800);
    auto* byDate = new QPushButton(AppIcons::icon(QStringLiteral("timer"), iconColour), QStringLiteral("Order by date"));
    byDate->setObjectName(QStringLiteral("logsOrderByDate"));
    auto* byIteration =
        new QPushButton(AppIcons::icon(QStringLiteral("devices"), iconColour), QStringLiteral("Order by iteration"));
    byIteration->setObjectName(QStringLiteral("logsOrderByIteration"));
    buttons->addWidget(byDate);
    buttons->addWidget(byIteration);
    buttons->addStretch(1);
    column->addLayout(buttons);
    _text = new QPlainTextEdit(body);
    _text->setObjectName(QStringLiteral("installLogsText"));
    _text->setReadOnly(true);
    // Read-only yet selectable, so lines can still be copied out.
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // No wrapping keeps one record per visible line, which the fixed-width font keeps aligned.
    _text->setLineWrapMode(QPlainTextEdit::NoWrap);
    _text->setFont(AppTheme::monospace(14));
    column->addWidget(_text, 1);
    setBody(body);

    connect(byDate, &QPushButton::clicked, this, &InstallFirmwareLogsScreen::orderByDate);
    connect(byIteration, &QPushButton::clicked, this, &InstallFirmwareLogsScreen::orderByIteration);
    // Gives the starting order by time and fills the text box for the first time.
    orderByDate();
}

InstallFirmwareLogsScreen::~InstallFirmwareLogsScreen() = default;

QString InstallFirmwareLogsScreen::formatRecord(const Record& record) const {
    // Each line asks the task for the step's address again, so the address shows once the task
    // knows it; until then the step index stands in its place.
    const std::optional<QString> ip = _task ? _task->getIpByIteration(record.index) : std::nullopt;
    // For example, "…T12:00:00.000" from the local ISO form becomes "… 12:00:00.000".
    const QString time = record.time.toLocalTime().toString(Qt::ISODateWithMs).replace(QLatin1Char('T'), QLatin1Char(' '));
    return QStringLiteral("[") + ip.value_or(QString::number(record.index)) + QStringLiteral("][") + time +
           QStringLiteral("] ") + record.text;
}

// A stable sort keeps records with equal times in their previous order, so pressing this after
// "Order by iteration" keeps same-time records grouped by step.
void InstallFirmwareLogsScreen::orderByDate() {
    std::stable_sort(_records.begin(), _records.end(),
                     [](const Record& a, const Record& b) { return a.time < b.time; });
    showLines();
}

// Also stable: within one step the records keep the order of the last sort, which is by time after
// the first "Order by date".
void InstallFirmwareLogsScreen::orderByIteration() {
    std::stable_sort(_records.begin(), _records.end(),
                     [](const Record& a, const Record& b) { return a.index < b.index; });
    showLines();
}

// Rebuilds the whole text each time, so the shown order always matches `_records`.
void InstallFirmwareLogsScreen::showLines() {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(_records.size()));
    for (const auto& record : _records) lines << formatRecord(record);
    _text->setPlainText(lines.join(QLatin1Char('\n')));
}
