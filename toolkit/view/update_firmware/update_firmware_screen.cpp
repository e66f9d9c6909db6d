/*
 * Builds the firmware update page and runs its two flows: picking a file and starting the update.
 * The file box's event filter starts pickFirmWareFile as a detached task, which stores the choice
 * in _pickedFile and a message in _fileError; the _pickedFile subscription redraws the icon and
 * name through showFile. updateFirmWare checks the stored path again and hands the path, the
 * miners' addresses and the thread count to the miners service without awaiting it, then marks the
 * page started and pops it. The count comes from TaskTreadCountCubit::create(), so it starts at
 * the count last chosen in the process.
 */
#include "toolkit/view/update_firmware/update_firmware_screen.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "toolkit/app/app_colors.h"
#include "toolkit/app/app_theme.h"
#include "toolkit/bloc/file_dialogs.h"
#include "toolkit/screens/task_history/tasks_progress.h"
#include "toolkit/util/app_icons.h"
#include "toolkit/util/navigator.h"
#include "toolkit/util/qt_file_dialogs.h"
#include "toolkit/view/component/field_error_text.h"
#include "toolkit/view/update_firmware/picked_user_file_cubit.h"
#include "toolkit/view/update_firmware/task_tread_count_cubit.h"
#include "toolkit/view/update_firmware/tread_count_input.h"
#include "toolkit/view/update_firmware/user_file_err_cubit.h"
#include "toolkit_services/models/miners/base/miner.h"
#include "toolkit_services/services/miners_service/miners_service.h"
#include "toolkit_services/util/detach.h"

namespace {

// The same text serves as the box's caption and as the error when no file is picked.
QString noFileText() { return QStringLiteral("No file selected"); }

}  // namespace

// The cubits exist before the body is built, since the error line and the thread input take them
// by reference.
UpdateFirmwareScreen::UpdateFirmwareScreen(std::vector<std::shared_ptr<Miner>> miners,
                                           std::shared_ptr<FileDialogs> dialogs, QWidget* parent)
    : AppPage(QStringLiteral("Update firmware"), true, parent),
      _miners(std::move(miners)),
      _dialogs(std::move(dialogs)),
      _pickedFile(std::make_unique<PickedUserFileCubit>()),
      _fileError(std::make_unique<UserFileErrCubit>()),
      _threads(TaskTreadCountCubit::create()) {
    setObjectName(QStringLiteral("updateFirmwareScreen"));
    // The fallback dialogs take the page as their parent.
    if (!_dialogs) _dialogs = std::make_shared<QtFileDialogs>(this);
    addTitleBarWidget(new TasksProgress);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);

    auto* box = new QFrame(body);
    box->setObjectName(QStringLiteral("updateFileBox"));
    box->setFrameShape(QFrame::StyledPanel);
    // The object-name selector keeps the border on the box and off the labels inside it.
    box->setStyleSheet(QStringLiteral("#updateFileBox { border: 1px solid #9E9E9E; border-radius: 8px; }"));
    box->setCursor(Qt::PointingHandCursor);
    box->setFocusPolicy(Qt::StrongFocus);  // Space or Enter opens the picker too
    box->setAccessibleName(QStringLiteral("Firmware file"));
    box->setMinimumHeight(180);
    // The page's eventFilter turns clicks and keys on the box into a file pick.
    box->installEventFilter(this);
    _fileBox = box;
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(16, 16, 16, 16);
    _fileIcon = new QLabel(box);
    _fileIcon->setObjectName(QStringLiteral("updateFileIcon"));
    _fileIcon->setAlignment(Qt::AlignCenter);
    boxColumn->addWidget(_fileIcon);
    _fileName = new QLabel(box);
    _fileName->setObjectName(QStringLiteral("updateFileName"));
    _fileName->setAlignment(Qt::AlignCenter);
    _fileName->setTextFormat(Qt::PlainText);
    _fileName->setFont(AppTheme::titleMedium());
    boxColumn->addWidget(_fileName);
    column->addWidget(box);

    // The error line follows _fileError.
    auto* error = new FieldErrorText(*_fileError, body);
    error->setObjectName(QStringLiteral("updateFileError"));
    column->addWidget(error);
    column->addSpacing(48);
    column->addWidget(new TreadCountInput(*_threads, body));
    column->addSpacing(100);
    column->addStretch(1);

    // With 4 miners the caption reads "Update firmware for 4 miners " followed by the model text.
    const QString count = QString::number(_miners.size());
    auto* update = new QPushButton(AppIcons::icon(QStringLiteral("upload"), AppColors::of(AppColors::blueGrey800)),
                                   QStringLiteral("Update firmware for ") + count + QStringLiteral(" miners ") +
                                       modelText(),
                                   body);
    update->setObjectName(QStringLiteral("updateFirmwareButton"));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(update);
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);
    setBody(body);

    // The first draw shows the upload icon and "No file selected", since no file is picked yet.
    showFile();
    // Kept in _subscriptions for the life of the page.
    _subscriptions.push_back(_pickedFile->listen([this](const std::optional<PickedUserFile>&) { showFile(); }));
    connect(update, &QPushButton::clicked, this, &UpdateFirmwareScreen::updateFirmWare);
}

UpdateFirmwareScreen::~UpdateFirmwareScreen() = default;

QString UpdateFirmwareScreen::modelText() const {
    // An empty miner list gives an empty model text.
    if (_miners.empty()) return QString();
    return _miners.front()->description(MinerFieldEnum::model).displayValue();
}

bool UpdateFirmwareScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _fileBox && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Releases of other buttons pass on to AppPage.
        if (mouse->button() == Qt::LeftButton) {
            // The picker runs as a detached task, so the event filter returns at once.
            detach(pickFirmWareFile(), QStringLiteral("firmware file picker"));
            return true;
        }
    }
    if (watched == _fileBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            detach(pickFirmWareFile(), QStringLiteral("firmware file picker"));
            return true;
        }
    }
    return AppPage::eventFilter(watched, event);
}

QCoro::Task<void> UpdateFirmwareScreen::pickFirmWareFile() {
    // The guard lets the task see that the page was destroyed while the dialog was open, and stop
    // before touching its members.
    QPointer<UpdateFirmwareScreen> self(this);
    const QString title = QStringLiteral("Select ") + modelText() + QStringLiteral(" firmware archive");
    const std::optional<PickedUserFile> picked = co_await pickFirmwareFile(_dialogs, title);
    if (!self) co_return;
    // A cancelled pick clears any earlier file too, and the error then reads "No file selected".
    _pickedFile->set(picked);
    if (!picked) {
        _fileError->setError(noFileText());
    } else {
        // A file that passes gives none, which replaces an earlier message.
        _fileError->setError(validateUserFirmwareFile(*picked));
    }
}

void UpdateFirmwareScreen::updateFirmWare() {
    // Blocks a second start from repeated clicks before the pop takes effect.
    if (_started) return;
    const std::optional<PickedUserFile> picked = _pickedFile->state();
    // Nothing happens without a picked file or while its error is shown.
    if (!picked || _fileError->hasError()) return;
    // The file may have changed since it was picked.
    if (!isReadableUserFile(picked->file)) {
        // A file that can no longer be read is dropped, so the box shows no file again.
        _pickedFile->set(std::nullopt);
        _fileError->setError(noFileText());
        return;
    }
    if (auto error = validateUserFirmwareFile(*picked)) {
        _fileError->setError(error);
        return;
    }
    std::vector<QString> ips;
    ips.reserve(_miners.size());
    for (const auto& miner : _miners) ips.push_back(miner->ip());
    // Without a service instance no update is started, yet the page is still marked started and
    // popped below.
    if (auto service = MinersService::instance()) {
        detach(service->updateFirmware(picked->file, std::move(ips), _threads->state()),
               QStringLiteral("Update firmware"));
    }
    _started = true;
    if (auto* navigator = Navigator::of(this)) navigator->pop();
}

void UpdateFirmwareScreen::showFile() {
    const std::optional<PickedUserFile>& picked = _pickedFile->state();
    const QColor colour = AppColors::of(AppColors::blueGrey);
    // The icon shows whether a file is picked: "file_present" with one, "upload_file" without, 96
    // pixels in the blue-grey colour.
    _fileIcon->setPixmap(AppIcons::pixmap(picked ? QStringLiteral("file_present") : QStringLiteral("upload_file"),
                                          colour, 96));
    _fileName->setText(picked ? picked->name : noFileText());
    // Screen readers get the same name that is drawn in the box.
    _fileBox->setAccessibleDescription(_fileName->text());
}
