#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;

// One row of the clone page: a checkbox and a text, indented by `depth`
// steps. A click on the checkbox or anywhere on the row emits activated();
// the row's tick follows setChecked() only (the owner decides).
class CheckedRow : public QWidget {
    Q_OBJECT
public:
    CheckedRow(const QString& text, int depth, QWidget* parent = nullptr);

    void setChecked(bool checked);
    bool isChecked() const;
    QCheckBox* checkBox() const { return _box; }
    QLabel* label() const { return _label; }

    static constexpr int indentStep = 24;

signals:
    void activated();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCheckBox* _box;
    QLabel* _label;
    bool _pressed = false;
};
