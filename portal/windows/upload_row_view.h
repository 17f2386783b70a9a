#pragma once
// One upload's row in an upload window: its texts, a progress bar with its percentage and the
// item's status text (red when it failed). The row follows its queue item by index; it is
// repainted on the main thread only (Refresh), and a row whose item the queue refused (-1)
// shows that the portal is not configured.

#include <QWidget>

class QLabel;
class QProgressBar;

namespace tarvix {

class IUploadQueue;

class TUploadRowView : public QWidget {
    Q_OBJECT
public:
    TUploadRowView(IUploadQueue &queue, int index, const QStringList &texts, QWidget *parent = nullptr);

    int Index() const { return index_; }
    // Caps the item's position at its maximum and repaints from the item.
    void Refresh();
    int Percent() const;
    QString StatusText() const;

private:
    IUploadQueue &queue_;
    int index_;
    QProgressBar *bar_ = nullptr;
    QLabel *percent_ = nullptr;
    QLabel *status_ = nullptr;
};

} // namespace tarvix
