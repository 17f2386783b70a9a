#pragma once
// One upload's row in an upload window: its texts, a progress bar with its percentage and the
// item's status text (red when it failed) beside the picture of its state. The row follows its
// queue item by index; it is repainted on the main thread only (Refresh), and a row whose item
// the queue refused (-1) shows that the portal is not configured.
//
// The status is read whole where the window has room: the bar gives way to it (down to a least
// width), and a status the progress section still cannot hold widens that section (every row
// lines up under it again) up to the room the rows have. A longer one shows as much as that room
// holds, and whole as its tooltip.

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace tarvix {

class IUploadQueue;
class TUploadGridHeader;

class TUploadRowView : public QWidget {
    Q_OBJECT
public:
    TUploadRowView(IUploadQueue &queue, int index, const QStringList &texts, QWidget *parent = nullptr);

    int Index() const { return index_; }
    // Caps the item's position at its maximum and repaints from the item.
    void Refresh();
    // Lines the texts up under the header's sections (the last text spans the text sections
    // left over) and the progress under the last one; follows the header's resizing.
    void AlignTo(TUploadGridHeader *header);
    // The shown widths of the texts and of the progress cell.
    QList<int> CellWidths() const;
    int Percent() const;
    QString StatusText() const;
    // The label beside the status text that shows the state's picture.
    QLabel *StatusPicture() const { return picture_; }
    // The label that shows the status text.
    QLabel *StatusLabel() const { return status_; }

    // The bar's width while the status leaves it room, and the least it gives way to.
    static constexpr int kBarWidth = 100;
    static constexpr int kBarLeast = 40;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Lines the cells up under the header's sections; false when it widened a section instead
    // (the rows then line up again on its resize).
    bool Align();
    // What the progress section needs for the status text shown, and the room the rows leave it.
    int ProgressNeed() const;
    int ProgressRoom() const;
    int RowsWidth() const;
    // The bar takes what the status leaves of the progress cell, between its least and its width.
    void FitBar();
    // Asks the window, in the next round of events, for the width its widened sections need.
    void AskWindowRoom();

    IUploadQueue &queue_;
    int index_;
    QList<QLabel *> labels_;
    QWidget *progress_ = nullptr;
    QProgressBar *bar_ = nullptr;
    QLabel *percent_ = nullptr;
    QLabel *status_ = nullptr;
    QLabel *picture_ = nullptr;
    QPointer<TUploadGridHeader> header_;
    bool askedRoom_ = false;
};

} // namespace tarvix
