#include "toolkit/view/clone_settings/checked_row.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>

CheckedRow::CheckedRow(const QString& text, int depth, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8 + depth * indentStep, 2, 8, 2);
    layout->setSpacing(8);
    _box = new QCheckBox(this);
    _label = new QLabel(text, this);
    // Keys and values come from the device: never read as markup.
    _label->setTextFormat(Qt::PlainText);
    QFont font = _label->font();
    font.setPixelSize(16);
    _label->setFont(font);
    // The box is named by the row's text (not as the label's buddy, which
    // would read an "&" of a device's key as a mnemonic).
    _box->setAccessibleName(text);
    layout->addWidget(_box);
    layout->addWidget(_label, 1);
    setCursor(Qt::PointingHandCursor);
    // The box shows the owner's state: a click asks, setChecked() answers.
    connect(_box, &QCheckBox::clicked, this, [this](bool) {
        const QSignalBlocker block(_box);
        _box->setChecked(!_box->isChecked());
        emit activated();
    });
}

void CheckedRow::setChecked(bool checked) {
    const QSignalBlocker block(_box);
    _box->setChecked(checked);
}

bool CheckedRow::isChecked() const { return _box->isChecked(); }

void CheckedRow::mousePressEvent(QMouseEvent* event) {
    _pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void CheckedRow::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = _pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    _pressed = false;
    event->accept();
    if (click && isEnabled()) emit activated();
}
