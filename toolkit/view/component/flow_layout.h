#pragma once

#include <QLayout>

#include <vector>

// Lays its items out left to right and wraps them onto further lines when
// the width runs out: `horizontalSpacing` between items of a line,
// `verticalSpacing` between lines.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 8, int verticalSpacing = 16);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int doLayout(const QRect& rect, bool testOnly) const;

    std::vector<QLayoutItem*> _items;
    int _hSpacing;
    int _vSpacing;
};
