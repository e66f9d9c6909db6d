/*
 * Shows the timeout editor's rows and keeps them in step with its controller. The constructor
 * follows the controller's inputs subject, rebuilding every row for each new map. It also follows
 * the override subject, syncing the checkbox. Each row binds an AppTextField to one
 * TimeoutInputController and, in range mode, a checkbox to that input's enabledStream.
 * updateVisibility derives row visibility and field enablement from both subjects and runs after
 * each change of either.
 */
#include "toolkit/screens/common/edit_network_timeouts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "toolkit/screens/common/app_text_field.h"
#include "toolkit/screens/common/subject_binding.h"

namespace {

// Maps a display label to its stable key through fields(). An unknown label is used as its own
// key.
QString keyOfLabel(const QString& label) {
    for (const auto& info : EditNetworkTimeoutsController::fields()) {
        if (info.label == label) return info.key;
    }
    return label;
}

}  // namespace

EditNetworkTimeouts::EditNetworkTimeouts(std::shared_ptr<EditNetworkTimeoutsController> controller,
                                         bool isGlobalSettings, QWidget* parent)
    : QWidget(parent), _controller(std::move(controller)), _isGlobalSettings(isGlobalSettings) {
    setObjectName(QStringLiteral("editNetworkTimeouts"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Only range mode has the override box. Application mode leaves _override null, and the
    // override follower checks for that.
    if (!_isGlobalSettings) {
        _override = new QCheckBox(QStringLiteral("Override network timeout"), this);
        _override->setObjectName(QStringLiteral("overrideNetworkTimeout"));
        layout->addWidget(_override);
        auto* controllerRaw = _controller.get();
        connect(_override, &QCheckBox::toggled, this, [controllerRaw](bool checked) {
            // Writes only on change, so the follower's setChecked does not add the same value
            // again.
            if (controllerRaw->overrideStream.value() != checked) controllerRaw->overrideStream.add(checked);
        });
    }
    _rows = new QWidget(this);
    _rows->setObjectName(QStringLiteral("networkTimeoutRows"));
    _rowsLayout = new QVBoxLayout(_rows);
    _rowsLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_rows);

    SubjectBinding::follow(this, _controller->inputs,
                           [this](const EditNetworkTimeoutsController::Inputs& inputs) { rebuildRows(inputs); });
    SubjectBinding::follow(this, _controller->overrideStream, [this](bool value) {
        if (_override != nullptr && _override->isChecked() != value) _override->setChecked(value);
        updateVisibility();
    });
}

void EditNetworkTimeouts::rebuildRows(const EditNetworkTimeoutsController::Inputs& inputs) {
    // The old rows disappear at once, and their destruction is deferred to the event loop.
    if (_rowsContent != nullptr) {
        _rowsContent->hide();
        _rowsContent->deleteLater();
    }
    // Entries are QPointers, so old fields would go null once deleted. Clearing now means
    // updateVisibility only touches the new fields.
    _fields.clear();
    _rowsContent = new QWidget(_rows);
    auto* content = new QVBoxLayout(_rowsContent);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    for (const auto& [label, input] : inputs) {
        // For example, "Send file" gives the key "sendFile", so the edit is named
        // "timeout_sendFile" and its box "timeoutEnabled_sendFile".
        const QString key = keyOfLabel(label);
        auto* row = new QWidget(_rowsContent);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        QCheckBox* box = nullptr;
        if (!_isGlobalSettings) {
            box = new QCheckBox(row);
            box->setObjectName(QStringLiteral("timeoutEnabled_") + key);
            // The box has no text: it says whether the range holds this timeout itself.
            box->setAccessibleName(QStringLiteral("Override ") + label.toLower());
            rowLayout->addWidget(box, 0, Qt::AlignVCenter);
        }
        auto* field = new AppTextField(QStringLiteral("timeout_") + key, label, row);
        field->setHint(QStringLiteral("Enter timeout value in seconds"));
        // Only digits and points are kept. "1.5" passes, while a typed comma is dropped.
        field->setCharacterFilter(QStringLiteral("[\\d.]"));
        field->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // The lambdas below use this raw pointer. The input stays alive through field->bind and
        // the _fields entry.
        TimeoutInputController* raw = input.get();
        field->bind(input);
        rowLayout->addWidget(field, 1);
        content->addWidget(row);

        _fields.emplace_back(field, input);
        // box is null in application mode, and the guard becomes null if the box is destroyed, so
        // the follower checks it before use.
        QPointer<QCheckBox> boxGuard(box);
        // The follower is owned by the field, so it ends when the row's content is deleted on the
        // next rebuild.
        SubjectBinding::follow(field, raw->enabledStream, [this, boxGuard](bool enabled) {
            if (boxGuard && boxGuard->isChecked() != enabled) boxGuard->setChecked(enabled);
            updateVisibility();
        });
        if (box != nullptr) {
            connect(box, &QCheckBox::toggled, field, [raw](bool checked) {
                if (raw->enabledStream.value() != checked) raw->enabledStream.add(checked);
            });
        }
    }
    _rowsLayout->addWidget(_rowsContent);
    _rowsContent->show();
    updateVisibility();
}

void EditNetworkTimeouts::updateVisibility() {
    const bool overridden = _isGlobalSettings || _controller->overrideStream.value();
    _rows->setVisible(overridden);
    // Fields follow both boxes.
    for (const auto& [field, input] : _fields) {
        // In range mode with override ticked but the row's box unticked, the field is disabled. In
        // application mode it is always enabled.
        if (field) field->setEnabled(_isGlobalSettings || (overridden && input->enabledStream.value()));
    }
}
