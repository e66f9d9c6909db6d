/*
 * Runs the miners export: an overlay that lists every miner field with checkboxes, a footer for
 * selecting all, picking a target file and exporting, and the CSV writer. show attaches the
 * overlay to the window's overlay host. fieldSettings holds the column choices and targetPath the
 * chosen file; the footer follows targetPath to show the path and to enable Export. pickFile and
 * exportMinersList are coroutines started from button clicks; _busy allows one file dialog at a
 * time and blocks exporting while it is open. close removes the overlay, closes both subjects and
 * schedules the helper's deletion.
 */
#include "toolkit/screens/miners_export/configure_miners_export_helper.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include <cstdio>
#include <stdexcept>

#include "toolkit/app/app_colors.h"
#include "toolkit/screens/common/subject_binding.h"
#include "toolkit/util/app_icons.h"
#include "toolkit/util/overlay_host.h"
#include "toolkit/view/component/orderable_table/item_list_configuration_overlay.h"
#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/services/notification_service/notification_service.h"
#include "toolkit_services/util/detach.h"

namespace {

// Commas and line breaks are removed rather than quoted, because the output separates cells with
// commas and rows with newlines; "1,234" becomes "1234".
QString cellText(const Miner& miner, MinerFieldEnum field) {
    QString text = miner.description(field).displayValue();
    text.remove(QLatin1Char(','));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

QPushButton* footerButton(const QString& text, const QString& icon, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(AppIcons::icon(icon, AppColors::of(AppColors::blueGrey800)), text, parent);
    button->setObjectName(name);
    button->setMinimumHeight(30);
    return button;
}

}  // namespace

// Kept in allMinerFields order, so a name's position matches the configurationIndex the overlay
// stores for it.
QStringList ConfigureMinersExportHelper::fieldNames() {
    QStringList names;
    for (MinerFieldEnum field : allMinerFields()) names << getStringValue(field);
    return names;
}

QByteArray ConfigureMinersExportHelper::exportText(const std::vector<std::shared_ptr<Miner>>& miners,
                                                   const ItemConfigurations& fields) {
    std::vector<MinerFieldEnum> included;
    for (const auto& entry : fields) {
        // Hidden entries and indices outside the field range are skipped; the column order comes
        // from the configuration list, not from the enum.
        if (entry.isVisible && entry.configurationIndex >= 0 && entry.configurationIndex < kMinerFieldCount) {
            included.push_back(allMinerFields()[static_cast<size_t>(entry.configurationIndex)]);
        }
    }
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(miners.size()));
    for (const auto& miner : miners) {
        QStringList cells;
        // A null miner still gives an empty line, so the line count matches the miner count.
        if (miner) {
            for (MinerFieldEnum field : included) cells << cellText(*miner, field);
        }
        lines << cells.join(QLatin1Char(','));
    }
    // No header line and no trailing newline are written: two miners with two included fields give
    // "a,b\nc,d".
    return lines.join(QLatin1Char('\n')).toUtf8();
}

// Owned by the context's window, so the helper lasts as long as that window unless close deletes
// it sooner.
ConfigureMinersExportHelper::ConfigureMinersExportHelper(QWidget* context, std::vector<std::shared_ptr<Miner>> miners,
                                                         std::shared_ptr<FileDialogs> fileDialogs)
    : QObject(context != nullptr ? context->window() : nullptr),
      fieldSettings(std::make_shared<ItemConfigurationsSubject>(ItemConfigurationList::defaults(kMinerFieldCount))),
      targetPath(std::nullopt),
      _context(context),
      _miners(std::move(miners)),
      _fileDialogs(std::move(fileDialogs)) {}

ConfigureMinersExportHelper::~ConfigureMinersExportHelper() {
    // Closing the subjects here as well covers a helper that is destroyed with its window without
    // close being called.
    fieldSettings->close();
    targetPath.close();
}

ItemListConfigurationOverlay* ConfigureMinersExportHelper::overlayEntry() const { return _overlayEntry; }

void ConfigureMinersExportHelper::show() {
    // A second show while the overlay is up, or any show after close, does nothing.
    if (_closed || _overlayEntry) return;
    auto* host = _context ? OverlayHost::attach(_context->window()) : nullptr;
    // With no miners there is nothing to export, and with no host there is nowhere to show the
    // overlay, so the helper ends at once.
    if (_miners.empty() || host == nullptr) {
        close();
        return;
    }
    // The close callback holds a QPointer, so a call after the helper is deleted does nothing.
    QPointer<ConfigureMinersExportHelper> self(this);
    auto* overlay = new ItemListConfigurationOverlay(
        fieldSettings, QString::fromLatin1(kTitle), fieldNames(),
        [self] {
            if (self) self->close();
        },
        buildFooter());
    _overlayEntry = overlay;
    host->insert(overlay);
    // Bound for the overlay's lifetime: updateFooter runs on the target path's values while the
    // overlay exists.
    SubjectBinding::follow(overlay, targetPath, [this](const std::optional<QString>& path) { updateFooter(path); });
}

void ConfigureMinersExportHelper::close() {
    if (_closed) return;
    // Set first, so a re-entry (for example from the overlay's own close callback) returns at
    // once.
    _closed = true;
    if (_overlayEntry) {
        // The overlay is removed through its host when the host still holds it; otherwise it is
        // deleted directly.
        if (auto* host = OverlayHost::of(_overlayEntry); host != nullptr && host->contains(_overlayEntry)) {
            host->remove(_overlayEntry);
        } else {
            _overlayEntry->deleteLater();
        }
    }
    fieldSettings->close();
    targetPath.close();
    // Deferred, since close can run inside one of this object's own slots or coroutines.
    deleteLater();
}

QWidget* ConfigureMinersExportHelper::buildFooter() {
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("exportFooter"));
    auto* layout = new QVBoxLayout(footer);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);

    auto* selection = new QHBoxLayout;
    selection->setSpacing(8);
    auto* selectAll = footerButton(QStringLiteral("Select all"), QStringLiteral("check_box"),
                                   QStringLiteral("exportSelectAll"), footer);
    auto* unselectAll = footerButton(QStringLiteral("Unselect all"), QStringLiteral("check_box_outline_blank"),
                                     QStringLiteral("exportUnselectAll"), footer);
    selection->addWidget(selectAll);
    selection->addWidget(unselectAll);
    selection->addStretch(1);
    layout->addLayout(selection);
    layout->addSpacing(16);
    layout->addWidget(new QLabel(QStringLiteral("Target file to export:"), footer));
    layout->addSpacing(4);
    auto* path = new QLabel(footer);
    path->setObjectName(QStringLiteral("exportTargetPath"));
    _pathLabel = path;
    layout->addWidget(path);
    layout->addSpacing(16);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto* selectFile = footerButton(QStringLiteral("Select file"), QStringLiteral("file_open"),
                                    QStringLiteral("exportSelectFile"), footer);
    auto* exportButton =
        footerButton(QStringLiteral("Export"), QStringLiteral("output"), QStringLiteral("exportButton"), footer);
    // The disabled style greys the button while no file is chosen.
    exportButton->setStyleSheet(
        QStringLiteral("QPushButton { background: #8BC34A; padding: 4px 12px; border-radius: 4px; }"
                       " QPushButton:disabled { background: #CFD8DC; color: #78909C; }"));
    _exportButton = exportButton;
    actions->addWidget(selectFile);
    actions->addWidget(exportButton);
    actions->addStretch(1);
    layout->addLayout(actions);

    connect(selectAll, &QPushButton::clicked, this, [this] { setAllIncluded(true); });
    connect(unselectAll, &QPushButton::clicked, this, [this] { setAllIncluded(false); });
    // Each click starts a coroutine through detach, together with a description of the job.
    connect(selectFile, &QPushButton::clicked, this,
            [this] { detach(pickFile(), QStringLiteral("Choosing the miners list file")); });
    connect(exportButton, &QPushButton::clicked, this,
            [this] { detach(exportMinersList(), QStringLiteral("Exporting the miners list")); });
    return footer;
}

void ConfigureMinersExportHelper::updateFooter(const std::optional<QString>& path) {
    if (_pathLabel) {
        const QString text = path ? *path : QStringLiteral("File not selected");
        // The path is elided in the middle to the window width less 64, never less than 64, or to
        // 400 without a context; a 1000-wide window gives 936.
        const int room = _context ? std::max(64, _context->window()->width() - 64) : 400;
        _pathLabel->setText(QFontMetrics(_pathLabel->font()).elidedText(text, Qt::ElideMiddle, room));
        // The tooltip shows the full path, and is empty when no path is chosen.
        _pathLabel->setToolTip(path ? *path : QString());
    }
    if (_exportButton) _exportButton->setEnabled(path.has_value());
}

void ConfigureMinersExportHelper::setAllIncluded(bool included) {
    // After close the subject takes no more values, so the buttons do nothing.
    if (fieldSettings->isClosed()) return;
    // The whole list is copied, changed and added back, so followers receive one new value.
    ItemConfigurations list = fieldSettings->value();
    for (auto& entry : list) entry.isVisible = included;
    fieldSettings->add(std::move(list));
}

QCoro::Task<void> ConfigureMinersExportHelper::pickFile() {
    // Returns at once while a dialog is open, after close, or when there are no file dialogs.
    if (_busy || _closed || !_fileDialogs) co_return;
    QPointer<ConfigureMinersExportHelper> self(this);
    // Copying the shared pointer keeps the dialogs object alive across the await, even if this
    // helper is deleted meanwhile.
    auto dialogs = _fileDialogs;
    _busy = true;
    const std::optional<QString> path =
        co_await dialogs->saveFile(QStringLiteral("Select file to save miners list"), QStringLiteral("csv (*.csv)"));
    // The helper may be deleted while the dialog is open; then nothing here is touched, _busy
    // included.
    if (!self) co_return;
    _busy = false;
    // An empty result is added too, so the path becomes none and updateFooter disables Export.
    if (!targetPath.isClosed()) targetPath.add(path);
}

QCoro::Task<void> ConfigureMinersExportHelper::exportMinersList() {
    // No export while a file dialog is open or after close.
    if (_busy || _closed) co_return;
    const std::optional<QString> path = targetPath.value();
    if (!path) co_return;
    try {
        const QByteArray text = exportText(_miners, fieldSettings->value());
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves any earlier file unchanged.
        QSaveFile file(*path);
        if (!file.open(QIODevice::WriteOnly)) {
            throw std::runtime_error(
                QStringLiteral("Cannot open file %1: %2").arg(*path, file.errorString()).toStdString());
        }
        // A short write and a failed commit both count as failures.
        if (file.write(text) != text.size() || !file.commit()) {
            throw std::runtime_error(
                QStringLiteral("Cannot write file %1: %2").arg(*path, file.errorString()).toStdString());
        }
    } catch (...) {
        // Any failure, whether thrown here or by exportText, is logged to stderr and shown as an
        // error notification.
        const QString error = errorText(std::current_exception());
        std::fprintf(stderr, "error while saving json: %s\n", qPrintable(error));
        NotificationService::instance().add(
            std::make_shared<ErrorNotification>(QStringLiteral("Miners list not exported"), error));
    }
    // The helper closes after every export attempt, whether it succeeded or failed.
    close();
    co_return;
}
