#pragma once

#include <QColor>
#include <QWidget>

// A full-size layer that paints a translucent colour and takes every click,
// so nothing below it is reached. A click on the backdrop itself (not on a
// child) emits clicked(). Children that should keep their clicks from the
// backdrop set Qt::WA_NoMousePropagation (cards do).
class Backdrop : public QWidget {
    Q_OBJECT
public:
    explicit Backdrop(QColor colour = QColor(0, 0, 0, 0x8A), QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    // Paints a child panel white and keeps its clicks from the backdrop.
    static void makeWhitePanel(QWidget* panel);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QColor _colour;
    bool _pressed = false;
};
