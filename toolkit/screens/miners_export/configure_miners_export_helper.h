#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "toolkit/bloc/file_dialogs.h"
#include "toolkit/view/component/orderable_table/item_configuration_list.h"
#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/util/stream_subject.h"

class ItemListConfigurationOverlay;
class QLabel;
class QPushButton;

// The miners list export: the field chooser over the window ("Select fields
// to include in exported file", the 26 fields from "IP" to "Hotel Fee
// Percent", all included, in field order) with a footer to include or
// exclude every field, choose the target file ("Select file to save miners
// list") and "Export". It writes the miners it was created with, in their
// order, one line per miner: the chosen fields' texts ("no data" when
// absent) without commas, carriage returns or line feeds, joined by ",";
// lines joined by "\n", no header and no line end after the last. A failed
// write is shown as an error notification (and written to standard error as
// "error while saving json: " and the error); the chooser closes either way.
//
// Created for one use; it deletes itself when closed (or at once in show()
// when there are no miners).
//
// Object names: the overlay's ("configurationOverlay", ...) and
// "exportSelectAll", "exportUnselectAll", "exportTargetPath",
// "exportSelectFile", "exportButton".
class ConfigureMinersExportHelper : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Select fields to include in exported file";

    ConfigureMinersExportHelper(QWidget* context, std::vector<std::shared_ptr<Miner>> miners,
                                std::shared_ptr<FileDialogs> fileDialogs);
    ~ConfigureMinersExportHelper() override;

    const std::shared_ptr<ItemConfigurationsSubject> fieldSettings;
    StreamSubject<std::optional<QString>> targetPath;
    ItemListConfigurationOverlay* overlayEntry() const;

    // Shows the chooser over the window; with no miners does nothing.
    void show();
    // Removes the chooser and closes both subjects; later calls do nothing.
    void close();

    // The file's text for the miners and the field list.
    static QByteArray exportText(const std::vector<std::shared_ptr<Miner>>& miners, const ItemConfigurations& fields);
    // "IP" ... "Hotel Fee Percent", in field order.
    static QStringList fieldNames();

private:
    QWidget* buildFooter();
    void updateFooter(const std::optional<QString>& path);
    void setAllIncluded(bool included);
    QCoro::Task<void> pickFile();
    QCoro::Task<void> exportMinersList();

    QPointer<QWidget> _context;
    const std::vector<std::shared_ptr<Miner>> _miners;
    std::shared_ptr<FileDialogs> _fileDialogs;
    QPointer<ItemListConfigurationOverlay> _overlayEntry;
    QPointer<QLabel> _pathLabel;
    QPointer<QPushButton> _exportButton;
    bool _closed = false;
    bool _busy = false;
};
