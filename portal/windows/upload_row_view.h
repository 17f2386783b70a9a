#pragma once
// One upload's row in an upload window: its texts, a progress bar with its percentage and the
// item's status text (red when it failed) beside the picture of its state. The row follows its queue item by index; it is
// repainted on the main thread only (Refresh), and a row whose item the queue refused (-1)
// shows that the portal is not configured.

#include <QList>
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

private:
    IUploadQueue &queue_;
    int index_;
    QList<QLabel *> labels_;
    QWidget *progress_ = nullptr;
    QProgressBar *bar_ = nullptr;
    QLabel *percent_ = nullptr;
    QLabel *status_ = nullptr;
    QLabel *picture_ = nullptr;
};

} // namespace tarvix
