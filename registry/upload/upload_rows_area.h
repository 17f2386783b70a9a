#pragma once
// The scrolled list of an upload window's rows under its header: rows of one height follow each
// other from the top in the order they are added, the area holds a given number of them and
// scrolls the rest, and the header's sections span it.
//
//     grid = new TUploadRowsArea(hdrUpload, 18, 8, pnArea);
//     grid->AddRow(new TUploadRowView(queue, index, {codigo, nome}, this));

#include <QScrollArea>

class QVBoxLayout;

namespace tarvix {

class TUploadGridHeader;
class TUploadRowView;

class TUploadRowsArea : public QScrollArea {
    Q_OBJECT
public:
    TUploadRowsArea(TUploadGridHeader *header, int rowHeight, int shownRows, QWidget *parent);

    // Gives the row its height, lines it up under the header and puts it after the last row.
    void AddRow(TUploadRowView *row);

private:
    TUploadGridHeader *header_;
    int rowHeight_;
    QVBoxLayout *rows_;
};

} // namespace tarvix
