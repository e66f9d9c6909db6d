/*
 * Builds the unlock-settings form from an EditUnlockSettingsController. Range mode has an override
 * box and application mode a firmware-restart box; both have the skip-unknown box, followed by one
 * group per entry of the controller's methods. Each group binds an Enabled box, a method combo, a
 * login field and a password field to that method's subjects. Followers of typeStream and
 * enabledStream keep visibility, labels and the length limit in step.
 */
#include "toolkit/screens/common/edit_unlock_method.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "toolkit/app/app_theme.h"
#include "toolkit/screens/common/app_text_field.h"
#include "toolkit/screens/common/subject_binding.h"

namespace {

// The combo's choices in display order. Each item stores its enum as int data.
const std::vector<UnlockTypeEnum>& kinds() {
    static const std::vector<UnlockTypeEnum> value{UnlockTypeEnum::password, UnlockTypeEnum::loginPassword,
                                                   UnlockTypeEnum::apiKey};
    return value;
}

// A two-way binding: subject values tick the box, and toggles write back. The equality checks stop
// the echo between the two, and a closed subject is not written.
void bindBox(QCheckBox* box, StreamSubject<bool>& subject) {
    StreamSubject<bool>* raw = &subject;
    SubjectBinding::follow(box, subject, [box](bool value) {
        if (box->isChecked() != value) box->setChecked(value);
    });
    QObject::connect(box, &QCheckBox::toggled, box, [raw](bool checked) {
        if (!raw->isClosed() && raw->value() != checked) raw->add(checked);
    });
}

}  // namespace

QString EditUnlockMethod::kindLabel(UnlockTypeEnum type) {
    switch (type) {
        case UnlockTypeEnum::password:
            return QStringLiteral("Password");
        case UnlockTypeEnum::loginPassword:
            return QStringLiteral("Login and password");
        case UnlockTypeEnum::apiKey:
            return QStringLiteral("Api key");
    }
    // Reached only for a value outside the three cases, and returns an empty label.
    return {};
}

QString EditUnlockMethod::passwordLabel(UnlockTypeEnum type) {
    // For example, loginPassword gives "Password" and apiKey gives "Api key".
    return type == UnlockTypeEnum::apiKey ? QStringLiteral("Api key") : QStringLiteral("Password");
}

QString EditUnlockMethod::hint(UnlockTypeEnum type) {
    // For example, loginPassword gives "Enter unlocking login and password".
    return QStringLiteral("Enter unlocking ") + kindLabel(type).toLower();
}

EditUnlockMethod::EditUnlockMethod(std::shared_ptr<EditUnlockSettingsController> controller, bool isGlobalSettings,
                                   QWidget* parent)
    : QWidget(parent), _controller(std::move(controller)), _isGlobalSettings(isGlobalSettings) {
    setObjectName(QStringLiteral("editUnlockMethod"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (!_isGlobalSettings) {
        auto* box = new QCheckBox(QStringLiteral("Override unlock method"), this);
        box->setObjectName(QStringLiteral("overrideUnlockMethod"));
        layout->addWidget(box);
        // In range mode, this box shows or hides everything in _content.
        bindBox(box, _controller->overrideStream);
    }
    _content = new QWidget(this);
    _content->setObjectName(QStringLiteral("unlockMethodContent"));
    auto* content = new QVBoxLayout(_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(4);
    if (_isGlobalSettings) {
        auto* box = new QCheckBox(QStringLiteral("Restart CV firmware on discover"), _content);
        box->setObjectName(QStringLiteral("restoreCvitekFirmware"));
        content->addWidget(box);
        bindBox(box, _controller->restoreCvitekFirmwareStream);
    }
    auto* skip = new QCheckBox(QStringLiteral("Skip unknown miners"), _content);
    skip->setObjectName(QStringLiteral("skipUnknownMiners"));
    content->addWidget(skip);
    bindBox(skip, _controller->skipUnknownStream);
    // Groups appear in the iteration order of the controller's methods.
    for (const auto& [type, method] : _controller->methods) content->addWidget(buildMethodGroup(type, method));
    layout->addWidget(_content);

    // The content is hidden in range mode while not overridden, and always shown in application
    // mode.
    SubjectBinding::follow(this, _controller->overrideStream, [this](bool) { updateVisibility(); });
}

void EditUnlockMethod::updateVisibility() {
    _content->setVisible(_isGlobalSettings || _controller->overrideStream.value());
}

QWidget* EditUnlockMethod::buildMethodGroup(MinerTypeEnum type,
                                            const std::shared_ptr<EditUnlockMethodController>& method) {
    // The miner type's JSON name is the key in each object name of the group, such as
    // "unlockType_<key>".
    const QString key = minerTypeJsonName(type);
    auto* group = new QWidget(_content);
    group->setObjectName(QStringLiteral("unlockGroup_") + key);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(2);

    auto* head = new QHBoxLayout;
    auto* name = new QLabel(getStringValue(type) + QStringLiteral(":"), group);
    name->setFont(AppTheme::titleMedium());
    auto* enabled = new QCheckBox(QStringLiteral("Enabled"), group);
    enabled->setObjectName(QStringLiteral("unlockEnabled_") + key);
    // Four boxes read "Enabled": each is named with its group.
    const QString typeName = getStringValue(type);
    enabled->setAccessibleName(typeName + QStringLiteral(" unlock enabled"));
    head->addWidget(name);
    head->addWidget(enabled);
    head->addStretch(1);
    layout->addLayout(head);
    bindBox(enabled, method->enabledStream);

    auto* details = new QWidget(group);
    details->setObjectName(QStringLiteral("unlockDetails_") + key);
    auto* detailsLayout = new QVBoxLayout(details);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsLayout->setSpacing(2);
    auto* kindRow = new QHBoxLayout;
    auto* methodLabel = new QLabel(QStringLiteral("Unlock method:"), details);
    kindRow->addWidget(methodLabel);
    auto* kind = new QComboBox(details);
    kind->setObjectName(QStringLiteral("unlockType_") + key);
    methodLabel->setBuddy(kind);
    kind->setAccessibleName(typeName + QStringLiteral(" unlock method"));
    for (UnlockTypeEnum k : kinds()) kind->addItem(kindLabel(k), static_cast<int>(k));
    kindRow->addWidget(kind);
    kindRow->addStretch(1);
    detailsLayout->addLayout(kindRow);

    auto* login = new AppTextField(QStringLiteral("unlockLogin_") + key, QStringLiteral("Login"), details);
    login->setFieldName(typeName + QStringLiteral(" login"));
    // Both fields keep the method alive, because their bindings hold raw pointers to its subjects.
    login->keepAlive(method);
    login->bindText(method->loginController);
    detailsLayout->addWidget(login);
    // No label is given here; the typeStream follower sets it from the unlock type.
    auto* password = new AppTextField(QStringLiteral("unlockPassword_") + key, QString(), details);
    password->keepAlive(method);
    password->setMasked(true);
    password->bindText(method->passwordController);
    detailsLayout->addWidget(password);
    layout->addWidget(details);

    EditUnlockMethodController* raw = method.get();
    // The index maps back to the enum through the item data. It writes only on change, and never
    // once the subject is closed.
    connect(kind, &QComboBox::currentIndexChanged, kind, [raw, kind](int index) {
        const auto chosen = static_cast<UnlockTypeEnum>(kind->itemData(index).toInt());
        if (!raw->typeStream.isClosed() && raw->typeStream.value() != chosen) raw->typeStream.add(chosen);
    });
    SubjectBinding::follow(group, method->typeStream, [kind, login, password, typeName](UnlockTypeEnum type) {
        // The index is set only when it differs, so the combo does not signal the same type back.
        const int index = kind->findData(static_cast<int>(type));
        if (kind->currentIndex() != index) kind->setCurrentIndex(index);
        // The login field is shown only for login-and-password.
        login->setVisible(type == UnlockTypeEnum::loginPassword);
        login->setHint(hint(type));
        password->setLabelText(passwordLabel(type));
        password->setFieldName(typeName + QLatin1Char(' ') + passwordLabel(type).toLower());
        password->setHint(hint(type));
        // Api keys stop at 64 characters and show a counter. Other types get a 32767 limit and no
        // counter.
        password->setMaxLength(type == UnlockTypeEnum::apiKey ? 64 : 32767, type == UnlockTypeEnum::apiKey);
    });
    // The details are hidden while the method is disabled.
    SubjectBinding::follow(group, method->enabledStream, [details](bool value) { details->setVisible(value); });
    return group;
}
