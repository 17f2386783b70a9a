#pragma once
// A row of controls (a window's button bar) that keeps its items on one line while there is room
// and wraps the rest onto further lines when its width is narrower, so that a narrow window
// shows every button whole instead of cutting them or forcing the window wider.

#include <QLayout>
#include <QList>

namespace tarvix {

class TFlowLayout : public QLayout {
public:
    explicit TFlowLayout(QWidget *parent = nullptr, int spacing = 6);
    ~TFlowLayout() override;

    // A stretch item: the items after it go to the right end of their line.
    void addStretch();

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Lays the items out in `rect` (moving them only when `apply`); the height used.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> items_;
    int stretchAt_ = -1;
};

} // namespace tarvix
