/*
 * Builds the side panel's two text fields and binds each to a stream of the shared controller, so
 * typed text reaches the controller and the controller's updates show in the field. The range
 * field also shows the controller's error and, under it, the address count.
 */
#include "toolkit/screens/network_ranges/edit_network_info.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "toolkit/screens/common/app_text_field.h"
#include "toolkit/screens/common/subject_binding.h"

EditNetworkInfo::EditNetworkInfo(std::shared_ptr<EditNetworkInfoController> controller, QWidget* parent)
    : QWidget(parent), _controller(std::move(controller)) {
    setObjectName(QStringLiteral("editNetworkInfo"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    EditNetworkInfoController* raw = _controller.get();

    auto* range = new AppTextField(QStringLiteral("editRange"), QStringLiteral("Range"), this);
    range->setHint(QStringLiteral("10.0.0.0-10.0.0.255"));
    range->setCharacterFilter(QStringLiteral("[\\d.:~-]"));
    range->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    range->keepAlive(_controller);
    range->bindText(raw->rangeController);
    range->bindError(raw->errorStream);
    // Validation runs the controller's check, which publishes either an error or a new count; its
    // returned bool is ignored here.
    range->setOnValidate([raw] { raw->handleRangeQuerySubmission(); });
    // Each count published rewrites the helper line, so 256 shows "256 addresses in range".
    SubjectBinding::follow(range, raw->addressCount, [range](int64_t count) {
        range->setHelperText(EditNetworkInfoController::addressCountText(count));
    });
    layout->addWidget(range);

    auto* description = new AppTextField(QStringLiteral("editDescription"), QStringLiteral("Description"), this);
    description->setHint(QStringLiteral("Enter network range description"));
    description->keepAlive(_controller);
    description->bindText(raw->descriptionController);
    layout->addWidget(description);
}
