/*
 * Builds the range editor as a dimming backdrop with a panel on its right. The panel holds the
 * info, unlock and timeouts editors, each driven by its own controller, which is loaded from the
 * range at construction. open() puts the layer into the window's overlay host and slides the panel
 * in. Apply and Delete run as detached coroutines. Both are guarded by _busy and _closed, and both
 * check a QPointer to this after awaiting a dialog, since the panel can be deleted while the
 * dialog is open.
 */
#include "toolkit/screens/network_ranges/edit_network_range.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "toolkit/app/app_theme.h"
#include "toolkit/screens/common/edit_network_timeouts.h"
#include "toolkit/screens/common/edit_unlock_method.h"
#include "toolkit/screens/common/invalid_timeout_settings_dialog.h"
#include "toolkit/screens/common/yes_no_dialog.h"
#include "toolkit/screens/network_ranges/edit_network_info.h"
#include "toolkit/util/overlay_host.h"
#include "toolkit_services/exceptions/error_text.h"
#include "toolkit_services/services/settings_service/settings_service.h"
#include "toolkit_services/util/detach.h"

namespace {

// This is an upper bound on the panel width; a narrower layer gives the panel its whole width.
constexpr int kPanelWidth = 460;

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(AppTheme::titleMedium());
    return label;
}

// Without a settings service the default task timeout is used, so Apply can still compare the
// send-file timeout.
double applicationTaskTimeout() {
    if (auto* settings = SettingsService::instance()) return settings->currentSettings().isolates.isolateTaskTimeout;
    return IsolateSettings::defaults().isolateTaskTimeout;
}

}  // namespace

EditNetworkRange::EditNetworkRange(std::shared_ptr<NetworkRangesCubit> cubit, NetworkRangePtr range,
                                   OnApplied onApplied, QWidget* parent)
    : Backdrop(QColor(0, 0, 0, 0x8A), parent),
      _cubit(std::move(cubit)),
      _range(std::move(range)),
      _onApplied(std::move(onApplied)),
      _networkInfoController(std::make_shared<EditNetworkInfoController>()),
      _editUnlockController(std::make_shared<EditUnlockSettingsController>(std::nullopt, false)),
      _editTimeoutsController(std::make_shared<EditNetworkTimeoutsController>(std::nullopt, false)) {
    setObjectName(QStringLiteral("editNetworkRange"));
    // With a null range the editors stay empty and the title reads "Edit ". Apply then stops at
    // getUpdatedValue, which gives none when no range is loaded.
    if (_range) {
        _networkInfoController->setRange(*_range);
        _editUnlockController->setUnlockSettings(_range->unlock());
        _editTimeoutsController->setTimeouts(_range->timeouts());
    }

    _panel = new QFrame(this);
    _panel->setObjectName(QStringLiteral("editNetworkRangePanel"));
    makeWhitePanel(_panel);
    auto* layout = new QVBoxLayout(_panel);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Edit ") + (_range ? _range->query() : QString()), _panel);
    title->setObjectName(QStringLiteral("editNetworkRangeTitle"));
    title->setFont(AppTheme::titleLarge());
    layout->addWidget(title);

    auto* scroll = new QScrollArea(_panel);
    scroll->setObjectName(QStringLiteral("editNetworkRangeScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 8, 0);
    contentLayout->addWidget(heading(QStringLiteral("Network info"), content));
    contentLayout->addWidget(new EditNetworkInfo(_networkInfoController, content));
    contentLayout->addSpacing(8);
    contentLayout->addWidget(new EditUnlockMethod(_editUnlockController, false, content));
    contentLayout->addSpacing(8);
    contentLayout->addWidget(new EditNetworkTimeouts(_editTimeoutsController, false, content));
    contentLayout->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), _panel);
    cancel->setObjectName(QStringLiteral("editRangeCancel"));
    auto* apply = new QPushButton(QStringLiteral("Apply"), _panel);
    apply->setObjectName(QStringLiteral("editRangeApply"));
    apply->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: #8BC34A; padding: 6px 12px;"
                       " border-radius: 4px; }"));
    auto* remove = new QPushButton(QStringLiteral("Delete range"), _panel);
    remove->setObjectName(QStringLiteral("editRangeDelete"));
    remove->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: #F44336; padding: 6px 12px;"
                       " border-radius: 4px; }"));
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(apply);
    buttons->addWidget(remove);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &EditNetworkRange::closePanel);
    connect(this, &Backdrop::clicked, this, &EditNetworkRange::closePanel);
    connect(apply, &QPushButton::clicked, this,
            [this] { detach(onApply(), QStringLiteral("Applying a network range edit")); });
    connect(remove, &QPushButton::clicked, this,
            [this] { detach(onDelete(), QStringLiteral("Deleting a network range")); });
}

// EditNetworkInfo also holds the info controller and can outlive this layer, so the streams are
// closed here explicitly.
EditNetworkRange::~EditNetworkRange() {
    _editTimeoutsController->dispose();
    _editUnlockController->dispose();
    _networkInfoController->dispose();
}

QString EditNetworkRange::duplicateTextMessage() { return QStringLiteral("Another range already has this text"); }

// This is a full-height strip on the right edge. A 1000-pixel layer gives x 540 to 1000, and a
// 300-pixel layer gives the whole 300.
QRect EditNetworkRange::panelGeometry() const {
    const int w = std::min(kPanelWidth, width());
    return QRect(width() - w, 0, w, height());
}

void EditNetworkRange::open(QWidget* context) {
    // With no context or no host the call does nothing, and the layer is never shown.
    auto* host = context != nullptr ? OverlayHost::attach(context->window()) : nullptr;
    if (host == nullptr) return;
    host->insert(this);
    const QRect target = panelGeometry();
    // Translating by the width puts the panel's left edge at the layer's right edge (x = width() -
    // w + w). The animation then brings it to the target in 200 ms.
    _panel->setGeometry(target.translated(target.width(), 0));
    _panel->show();
    auto* slide = new QPropertyAnimation(_panel, "pos", this);
    slide->setDuration(200);
    slide->setStartValue(_panel->pos());
    slide->setEndValue(target.topLeft());
    slide->setEasingCurve(QEasingCurve::OutCubic);
    _slide = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void EditNetworkRange::resizeEvent(QResizeEvent* event) {
    Backdrop::resizeEvent(event);
    // The slide's end point was computed for the old size, so it is stopped and the panel jumps to
    // the new geometry.
    if (_slide && _slide->state() == QAbstractAnimation::Running) {
        _slide->stop();
    }
    _panel->setGeometry(panelGeometry());
}

void EditNetworkRange::closePanel() {
    if (_closed) return;
    _closed = true;
    // If the host holds the layer, the host removes it; otherwise the layer hides and deletes
    // itself later.
    if (auto* host = OverlayHost::of(this); host != nullptr && host->contains(this)) {
        host->remove(this);
    } else {
        hide();
        deleteLater();
    }
    emit closed();
}

QCoro::Task<void> EditNetworkRange::onApply() {
    if (_busy || _closed) co_return;
    QPointer<EditNetworkRange> self(this);
    const auto info = _networkInfoController->getUpdatedValue();
    if (!info) co_return;
    // The range may have been replaced or deleted since the panel opened, so the cubit's latest
    // list is searched by pointer, not by content.
    const NetworkRangesCubit::RangeList& latest = _cubit->latestRanges();
    if (std::find(latest.begin(), latest.end(), _range) == latest.end()) {
        closePanel();  // gone meanwhile: nothing to replace
        co_return;
    }
    // Only other ranges count, so keeping the range's own text unchanged is accepted.
    const bool taken = std::any_of(latest.begin(), latest.end(), [this, &info](const NetworkRangePtr& other) {
        return other != _range && other->query() == info->first;
    });
    if (taken) {
        _networkInfoController->errorStream.add(duplicateTextMessage());
        co_return;
    }
    const auto unlock = _editUnlockController->getUpdatedValue();
    const auto timeouts = _editTimeoutsController->getUpdatedValue();
    const double taskTimeout = applicationTaskTimeout();
    // Only a set send-file value above the task timeout is refused. For example, 120 against a
    // task timeout of 60 shows the dialog and keeps the panel open, while an unset value passes.
    if (timeouts && timeouts->sendFile && *timeouts->sendFile > taskTimeout) {
        _busy = true;
        co_await InvalidTimeoutSettingsDialog::present(this, *timeouts->sendFile, taskTimeout);
        if (self) _busy = false;
        co_return;
    }
    NetworkRangePtr edited;
    // Building the range can throw; the exception's text shows under the range field and the panel
    // stays open.
    try {
        edited =
            std::make_shared<const NetworkRange>(info->first, info->second, _range->isSelected(), timeouts, unlock);
    } catch (...) {
        _networkInfoController->errorStream.add(errorText(std::current_exception()));
        co_return;
    }
    const NetworkRangePtr old = _range;
    // std::replace swaps by pointer in the list the cubit passes in, so the edited range keeps the
    // old one's position. The selection flag is carried over from the old range.
    _cubit->refresh(
        [old, edited](NetworkRangesCubit::RangeList& list) { std::replace(list.begin(), list.end(), old, edited); });
    if (auto applied = _onApplied) applied(old, edited);
    closePanel();
}

QCoro::Task<void> EditNetworkRange::onDelete() {
    if (_busy || _closed) co_return;
    QPointer<EditNetworkRange> self(this);
    _busy = true;
    const std::optional<bool> yes =
        co_await YesNoDialog::ask(this, QStringLiteral("Are you sure you want to delete selected range?"));
    if (!self) co_return;
    _busy = false;
    // A dismissed dialog gives no value and counts as no.
    if (yes != true) co_return;
    _cubit->deleteNetwork(_range);
    closePanel();
}
