/*
 * Lets the operator set up and start a firmware install on a fixed list of miners. The constructor
 * seeds its inputs from the process-wide `RememberedInstallValues`, builds a form on the left and
 * the target address list on the right, and wires the buttons to detached coroutines. The folder
 * and forced model live in two stream subjects, and the four texts live in line edits;
 * `remember()` copies all of them back when the page hides or is destroyed. `_onInstallFirmware()`
 * checks the inputs, builds an `InstallFirmwareTask`, queues it with the task service without
 * waiting, and pops the page. A validation failure instead opens the "Not enough data" dialog or
 * shows the port message.
 */
#include "toolkit/view/install_firmware/install_firmware_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QVBoxLayout>

#include "toolkit/app/app_colors.h"
#include "toolkit/app/app_theme.h"
#include "toolkit/bloc/file_dialogs.h"
#include "toolkit/screens/task_history/tasks_progress.h"
#include "toolkit/util/app_icons.h"
#include "toolkit/util/char_filter_validator.h"
#include "toolkit/util/navigator.h"
#include "toolkit/util/qt_file_dialogs.h"
#include "toolkit/view/install_firmware/not_enough_data_dialog.h"
#include "toolkit/view/install_firmware/remembered_install_values.h"
#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/models/tasks/implementations/install_firmware_task/install_firmware_task.h"
#include "toolkit_services/services/miners_task_service/miners_task_service.h"
#include "toolkit_services/util/detach.h"

namespace {

// Appends a caption and its line edit to `column` and returns the edit; the caption's buddy link
// lets its mnemonic move focus to the edit. With `digits` set, only characters matching "[0-9]"
// can be typed, so a minus sign cannot be entered.
QLineEdit* field(const QString& label, const char* name, const QString& text, bool digits, QVBoxLayout* column,
                 QWidget* parent) {
    auto* caption = new QLabel(label, parent);
    caption->setFont(AppTheme::bodySmall());
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    caption->setBuddy(edit);
    edit->setPlaceholderText(label);
    edit->setMinimumWidth(240);
    if (digits) {
        edit->setValidator(new CharFilterValidator(QStringLiteral("[0-9]"), edit));
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
    }
    edit->setText(text);
    column->addSpacing(16);
    column->addWidget(caption);
    column->addWidget(edit);
    return edit;
}

// Holds the service and task in the coroutine frame while the queueing is awaited, so both live on
// after the page that detached it is gone.
QCoro::Task<void> runInstall(std::shared_ptr<MinersTaskService> service, std::shared_ptr<InstallFirmwareTask> task) {
    co_await service->addTaskToQueue(std::move(task));
}

}  // namespace

// Both subjects start from the remembered folder and model, so a reopened page offers the last
// choices.
InstallFirmwareScreen::InstallFirmwareScreen(std::vector<std::shared_ptr<Miner>> miners,
                                             std::shared_ptr<FileDialogs> dialogs, QWidget* parent)
    : AppPage(QStringLiteral("Install firmware"), true, parent),
      _miners(std::move(miners)),
      _dialogs(std::move(dialogs)),
      _firmwaresDir(RememberedInstallValues::current().firmwaresDir),
      _minerModel(RememberedInstallValues::current().minerModel) {
    setObjectName(QStringLiteral("installFirmwareScreen"));
    // With no injected dialogs the page builds its own platform dialogs, parented to itself.
    if (!_dialogs) _dialogs = std::make_shared<QtFileDialogs>(this);
    addTitleBarWidget(new TasksProgress);
    const RememberedInstallValues& remembered = RememberedInstallValues::current();

    auto* body = new QWidget;
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(16, 16, 16, 16);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(16);
    outer->addLayout(columns, 1);

    // Left: the inputs.
    auto* leftScroll = new QScrollArea(body);
    leftScroll->setWidgetResizable(true);
    leftScroll->setFrameShape(QFrame::NoFrame);
    auto* left = new QWidget;
    auto* form = new QVBoxLayout(left);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    _folderLabel = new QLabel(left);
    _folderLabel->setObjectName(QStringLiteral("installFolderPath"));
    _folderLabel->setFont(AppTheme::titleMedium());
    _folderLabel->setTextFormat(Qt::PlainText);
    _folderLabel->setWordWrap(true);
    _folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addWidget(_folderLabel);
    form->addSpacing(8);
    auto* select = new QPushButton(AppIcons::icon(QStringLiteral("folder"), AppColors::of(AppColors::blueGrey800)),
                                   QStringLiteral("Select"), left);
    select->setObjectName(QStringLiteral("installSelectFolder"));
    select->setAccessibleName(QStringLiteral("Select firmwares directory"));
    auto* selectRow = new QHBoxLayout;
    selectRow->addWidget(select);
    selectRow->addStretch(1);
    form->addLayout(selectRow);
    // The texts are restored untrimmed, exactly as they were remembered.
    _nameController = field(QStringLiteral("Firmware name"), "installFirmwareName", remembered.name, false, form, left);
    _versionController =
        field(QStringLiteral("Firmware version"), "installFirmwareVersion", remembered.version, false, form, left);
    _threadsController =
        field(QStringLiteral("Number of threads"), "installThreads", remembered.threads, true, form, left);
    _portController = field(QStringLiteral("SSH port"), "installSshPort", remembered.port, true, form, left);
    // Hidden until `checkPort()` finds a reading port outside its range.
    _portError = new QLabel(left);
    _portError->setObjectName(QStringLiteral("installSshPortError"));
    _portError->setFont(AppTheme::bodySmall());
    _portError->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::of(AppColors::red700).name()));
    _portError->hide();
    form->addWidget(_portError);
    form->addSpacing(16);
    auto* modelRow = new QHBoxLayout;
    auto* modelLabel = new QLabel(QStringLiteral("Miner model: "), left);
    modelRow->addWidget(modelLabel);
    _modelBox = new QComboBox(left);
    _modelBox->setObjectName(QStringLiteral("installMinerModel"));
    modelLabel->setBuddy(_modelBox);
    _modelBox->setAccessibleName(QStringLiteral("Miner model"));
    // Item data is -1 for "Detect automatically" and the enum's integer value for each forced
    // model. The change handler below reads that value back as an index into
    // `installFwForceModels()`.
    _modelBox->addItem(detectAutomaticallyText(), -1);
    for (const auto model : installFwForceModels()) {
        _modelBox->addItem(installFwForceModelDisplayText(model), static_cast<int>(model));
    }
    // Offset by one because index 0 is "Detect automatically". For example, a remembered model
    // whose value is 2 selects index 3, and no remembered model selects index 0.
    _modelBox->setCurrentIndex(remembered.minerModel ? static_cast<int>(*remembered.minerModel) + 1 : 0);
    modelRow->addWidget(_modelBox);
    modelRow->addStretch(1);
    form->addLayout(modelRow);
    form->addStretch(1);
    leftScroll->setWidget(left);
    columns->addWidget(leftScroll, 1);

    // Right: the miners.
    auto* right = new QWidget(body);
    auto* targetsColumn = new QVBoxLayout(right);
    targetsColumn->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(QStringLiteral("Install firmware on: "), right);
    heading->setFont(AppTheme::titleMedium());
    targetsColumn->addWidget(heading);
    QStringList ips;
    // The list only shows the targets; it can neither be edited nor selected.
    for (const auto& miner : _miners) ips << miner->ip();
    auto* targets = new QListView(right);
    targets->setObjectName(QStringLiteral("installTargets"));
    targets->setAccessibleName(QStringLiteral("Install firmware on"));
    targets->setModel(new QStringListModel(ips, targets));
    targets->setEditTriggers(QAbstractItemView::NoEditTriggers);
    targets->setSelectionMode(QAbstractItemView::NoSelection);
    targets->setFrameShape(QFrame::NoFrame);
    targets->setUniformItemSizes(true);
    targetsColumn->addWidget(targets, 1);
    columns->addWidget(right, 1);

    // Bottom: the install button.
    auto* install = new QPushButton(AppIcons::icon(QStringLiteral("install"), AppColors::of(AppColors::black)),
                                    QStringLiteral("Install firmware"), body);
    install->setObjectName(QStringLiteral("installFirmwareButton"));
    install->setStyleSheet(QStringLiteral("QPushButton { background: #8BC34A; padding: 8px 16px; border-radius: 4px; }"
                                          "QPushButton:pressed { background: #7CB342; }"));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(install);
    buttonRow->addStretch(1);
    outer->addSpacing(16);
    outer->addLayout(buttonRow);
    setBody(body);

    // Keeps the folder label in step with `_firmwaresDir`, whether the folder came from the
    // remembered values or from the picker.
    _folderSubscription = _firmwaresDir.listen([this](const std::optional<QString>& folder) { showFolder(folder); });
    // Publishes none for "Detect automatically" (data -1), and otherwise the model at that
    // position of `installFwForceModels()`.
    connect(_modelBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        const int value = _modelBox->itemData(index).toInt();
        _minerModel.add(value < 0 ? std::nullopt
                                  : std::optional<InstallFwForceModelEnum>(installFwForceModels().at(value)));
    });
    // The message also appears when the field loses focus, not only when the install is attempted.
    connect(_portController, &QLineEdit::editingFinished, this, [this] { checkPort(); });
    connect(select, &QPushButton::clicked, this,
            [this] { detach(_onSelectFirmwaresFolder(), QStringLiteral("firmware folder picker")); });
    connect(install, &QPushButton::clicked, this,
            [this] { detach(_onInstallFirmware(), QStringLiteral("firmware install")); });
}

// Remembers first, while the line edits and subjects still hold their values. The subscription is
// then cancelled before the subjects close, so no folder update reaches `showFolder()` during
// teardown.
InstallFirmwareScreen::~InstallFirmwareScreen() {
    remember();
    _folderSubscription.cancel();
    _firmwaresDir.close();
    _minerModel.close();
}

QString InstallFirmwareScreen::folderPickerTitle() {
    return QStringLiteral("Pick directory containing Quorrel firmware files");
}

QString InstallFirmwareScreen::detectAutomaticallyText() { return QStringLiteral("Detect automatically"); }

// Only text that reads as an integer can produce a message. An empty or unreadable field gives
// none and is left to the "Not enough data" check. For example, "70000", "0" and "-5" give the
// message, while "22" and "" give none.
std::optional<QString> InstallFirmwareScreen::portError(const QString& text) {
    bool read = false;
    const qlonglong port = text.toLongLong(&read);
    if (!read || (port >= 1 && port <= 65535)) return std::nullopt;
    return QStringLiteral("Port must be from 1 to 65535");
}

// Returns true when a message is shown, which `_onInstallFirmware()` uses to refuse an
// out-of-range port.
bool InstallFirmwareScreen::checkPort() {
    const auto error = portError(_portController->text());
    _portError->setText(error.value_or(QString()));
    _portError->setVisible(error.has_value());
    return error.has_value();
}

// Hiding the page, for example when it is popped, stores the inputs at once rather than only at
// destruction.
void InstallFirmwareScreen::hideEvent(QHideEvent* event) {
    AppPage::hideEvent(event);
    remember();
}

// Stores the raw field texts, untrimmed and unvalidated, so the next opening shows exactly what
// was typed.
void InstallFirmwareScreen::remember() const {
    RememberedInstallValues& values = RememberedInstallValues::current();
    values.firmwaresDir = _firmwaresDir.value();
    values.minerModel = _minerModel.value();
    values.name = _nameController->text();
    values.version = _versionController->text();
    values.threads = _threadsController->text();
    values.port = _portController->text();
}

void InstallFirmwareScreen::showFolder(const std::optional<QString>& folder) {
    _folderLabel->setText(QStringLiteral("Firmwares directory: ") + folder.value_or(QStringLiteral("not selected")));
}

// The guard pointer tells whether the page still exists once the picker returns. The local copy of
// `_dialogs` keeps the dialogs object alive across the wait even if the page goes away.
QCoro::Task<void> InstallFirmwareScreen::_onSelectFirmwaresFolder() {
    if (!_dialogs) co_return;
    QPointer<InstallFirmwareScreen> self(this);
    auto dialogs = _dialogs;
    const std::optional<QString> folder = co_await dialogs->pickDirectory(folderPickerTitle());
    if (!self || !folder) co_return;
    _firmwaresDir.add(*folder);
}

// Once a task has been handed over, `_starting` makes every later press return at once, so
// repeated clicks before the page closes start only one install.
QCoro::Task<void> InstallFirmwareScreen::_onInstallFirmware() {
    if (_starting) co_return;
    const QString name = _nameController->text().trimmed();
    const QString version = _versionController->text().trimmed();
    bool threadsRead = false;
    bool portRead = false;
    // Only whether the text reads as an integer is checked here; the thread count is passed on as
    // read.
    const qlonglong threads = _threadsController->text().toLongLong(&threadsRead);
    const qlonglong port = _portController->text().toLongLong(&portRead);
    const std::optional<QString>& folder = _firmwaresDir.value();
    // Checked before the missing-data test, so the port message shows even when the dialog also
    // opens.
    const bool portOutOfRange = checkPort();
    // Any unset folder, empty trimmed name or version, or unreadable thread count or port opens
    // the dialog, and nothing is started.
    if (!folder || folder->isEmpty() || name.isEmpty() || version.isEmpty() || !threadsRead || !portRead) {
        co_await dialogNotEnoughData(this);
        co_return;
    }
    // A port that reads but lies outside 1 to 65535 stops here; its message is already shown by
    // `checkPort()`.
    if (portOutOfRange) co_return;
    MinersMap miners;
    // The task receives the miners keyed by address.
    for (const auto& miner : _miners) miners.insert({miner->ip(), miner});
    InstallFirmwareTaskParam param;
    param.sshPort = port;
    param.firmwaresDirectory = *folder;
    param.firmwareName = name;
    param.firmwareVersion = version;
    param.forceModel = _minerModel.value();
    // The thread count read above becomes the task's parallel limit.
    auto task = TaskBase::create<InstallFirmwareTask>(std::move(miners), std::move(param), threads);
    // Without a task service instance no task is queued, yet the page below still marks itself
    // started and closes.
    if (auto service = MinersTaskService::instance()) {
        detach(runInstall(service, std::move(task)), QStringLiteral("Install firmware"));
    }
    _starting = true;
    // Closing the page also stores its inputs through `hideEvent()`.
    if (auto* navigator = Navigator::of(this)) navigator->pop();
}
