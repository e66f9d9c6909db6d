/*
 * Builds one pool slot's widgets and keeps two PoolChange objects in step with the operator: the
 * shown copy and the program-wide kept slot. The constructor fills the inputs from the shown slot
 * and publishes its validation and marker. It then connects each input so that an edit goes first
 * to kept, then to shown, whose validation result goes to the error holder. The marker holder
 * drives the drop-down and the inputs' visibility through showMarker, which the subscription calls
 * for every published marker.
 */
#include "toolkit/view/pool_settings/pool_row.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "toolkit/view/component/field_error_text.h"
#include "toolkit/view/component/secret_line_edit.h"
#include "toolkit/view/pool_settings/pool_err_cubit.h"
#include "toolkit/view/pool_settings/pool_marker_cubit.h"
#include "toolkit/view/pool_settings/worker_input_validator.h"
#include "toolkit_services/models/tasks/implementations/change_pools_task/pool_change.h"

namespace {

// Example: named("poolRow", 2) gives "poolRow2".
QString named(const char* name, int number) { return QLatin1String(name) + QString::number(number); }

// A labelled input (a hidden one for a secret), placed in a line of its own;
// its accessible name says which slot it belongs to ("Pool 1 address").
QLineEdit* input(const QString& label, const QString& name, const QString& fieldName, QVBoxLayout* column,
                 QWidget* parent, QHBoxLayout** line = nullptr, bool secret = false) {
    column->addSpacing(8);
    auto* caption = new QLabel(label, parent);
    column->addWidget(caption);
    QLineEdit* edit = secret ? new SecretLineEdit(parent) : new QLineEdit(parent);
    edit->setObjectName(name);
    caption->setBuddy(edit);
    edit->setAccessibleName(fieldName);
    if (!secret) edit->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(edit, 1);
    column->addLayout(row);
    // The row layout is handed back only on request, so a widget can sit beside the input (the
    // worker counter).
    if (line) *line = row;
    return edit;
}

}  // namespace

const std::vector<PoolRow::Item>& PoolRow::dropdownItems() {
    // The order fixes the drop-down indexes (0 edit, 1 skip, 2 empty); the index handler and
    // showMarker both rely on it.
    static const std::vector<Item> items = {{QStringLiteral("Edit"), PoolMarker::edit},
                                            {QStringLiteral("Leave without changes"), PoolMarker::skip},
                                            {QStringLiteral("Delete"), PoolMarker::empty}};
    return items;
}

PoolRow::PoolRow(const QString& title, int number, PoolChange& shown, PoolChange& kept, PoolErrCubit& errors,
                 PoolMarkerCubit& marker, QWidget* parent)
    : QWidget(parent), _slot(shown), _kept(kept), _errors(errors), _marker(marker) {
    setObjectName(named("poolRow", number));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);

    auto* first = new QHBoxLayout;
    auto* heading = new QLabel(title, this);
    heading->setObjectName(named("poolTitle", number));
    QFont font = heading->font();
    font.setPixelSize(16);
    heading->setFont(font);
    first->addWidget(heading);
    first->addSpacing(16);
    _actions = new QComboBox(this);
    _actions->setObjectName(named("poolMarker", number));
    heading->setBuddy(_actions);
    _actions->setAccessibleName(title + QStringLiteral(" action"));
    // Adding the first item makes Edit current before the handler below is connected, so setup
    // writes nothing to the slots.
    for (const auto& item : dropdownItems()) _actions->addItem(item.text);
    first->addWidget(_actions);
    first->addStretch(1);
    column->addLayout(first);

    _inputs = new QWidget(this);
    _inputs->setObjectName(named("poolInputs", number));
    auto* fields = new QVBoxLayout(_inputs);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(0);
    auto* address = input(QStringLiteral("Pool address"), named("poolAddress", number),
                          title + QStringLiteral(" address"), fields, _inputs);
    QHBoxLayout* workerLine = nullptr;
    auto* worker = input(QStringLiteral("Worker"), named("poolWorker", number), title + QStringLiteral(" worker"),
                         fields, _inputs, &workerLine);
    _counter = new QLabel(_inputs);
    _counter->setObjectName(named("poolWorkerCounter", number));
    workerLine->addWidget(_counter);
    auto* password = input(QStringLiteral("Password"), named("poolPassword", number),
                           title + QStringLiteral(" password"), fields, _inputs, nullptr, true);
    column->addWidget(_inputs);

    // The slot's texts, as they are (a worker read from a miner is not filtered).
    address->setText(_slot.url());
    auto* workerFilter = new WorkerInputValidator(worker);
    workerFilter->setTextAsIs(_slot.worker());
    // Example: a five-character worker shows "5/" followed by the maximum length.
    _counter->setText(QStringLiteral("%1/%2").arg(worker->text().size()).arg(WorkerInputValidator::maxLength));
    password->setText(_slot.password());

    // The message shows the loaded slot's validation from the start.
    _errors.setError(_slot.validate());
    _marker.set(_slot.marker());
    // The subscription is only made at the end, so the first showing is done directly.
    showMarker(_slot.marker());

    auto* message = new FieldErrorText(_errors, this);
    message->setObjectName(named("poolError", number));
    column->addWidget(message);

    connect(_actions, &QComboBox::currentIndexChanged, this, [this](int index) {
        const PoolMarker chosen =
            index >= 0 && index < static_cast<int>(dropdownItems().size()) ? dropdownItems()[index].marker
                                                                             : PoolMarker::skip;
        _marker.set(chosen);
        _kept.setMarker(chosen);
        // kept is updated first; shown's setter returns the validation that becomes the message.
        _errors.setError(_slot.setMarker(chosen));
    });
    connect(address, &QLineEdit::textChanged, this, [this](const QString& text) {
        _kept.setUrl(text);
        _errors.setError(_slot.setUrl(text));
    });
    connect(worker, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The count is QString::size, which counts UTF-16 units.
        _counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(WorkerInputValidator::maxLength));
        _kept.setWorker(text);
        _errors.setError(_slot.setWorker(text));
    });
    connect(password, &QLineEdit::textChanged, this, [this](const QString& text) {
        _kept.setPass(text);
        _errors.setError(_slot.setPass(text));
    });
    // Every later marker published on the holder, by this row or any other caller of set, updates
    // the drop-down and the inputs.
    _markerSubscription = _marker.listen([this](const PoolMarker& shown) { showMarker(shown); });
}

void PoolRow::showMarker(PoolMarker marker) {
    for (int i = 0; i < static_cast<int>(dropdownItems().size()); ++i) {
        if (dropdownItems()[i].marker == marker && _actions->currentIndex() != i) {
            // Blocking the signal keeps a marker that is only being shown from being written back
            // into kept and shown.
            const QSignalBlocker block(_actions);
            _actions->setCurrentIndex(i);
        }
    }
    // Inputs show only for Edit; skip and delete hide them, while their texts stay in the slots.
    _inputs->setVisible(marker == PoolMarker::edit);
}
