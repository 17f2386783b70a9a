#pragma once
// The header above the rows of an upload window: titled sections with their widths, some of
// them fixed. Rows (TUploadRowView) line their cells up under its sections.

#include <QHash>
#include <QHeaderView>
#include <QList>
#include <QString>

class QStandardItemModel;
class QWidget;

namespace tarvix {

struct TUploadColumn {
    QString Title;
    int Width = 0;
    bool Fixed = false;
};

class TUploadGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TUploadGridHeader(const QList<TUploadColumn> &columns, QWidget *parent = nullptr);

    QStringList Titles() const;
    QList<int> Widths() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The last section (the progress) as wide as the widest its rows need, within the room they
    // have, never narrower than its declared width: `need` is the row's, `room` what the rows
    // leave the section. A row's need goes with it.
    void FitLastSection(QObject *row, int need, int room);
    // The rows' area (a scroll area or a frame) below the header: the last section reaches its
    // right edge, with rows or without, so the titles span the list.
    void SpanRowsOf(QWidget *rows);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int SpanRoom() const;

    QWidget *rows_ = nullptr;
    QStandardItemModel *model_ = nullptr;
    int lastDeclared_ = 0;
    int room_ = 0;
    QHash<QObject *, int> needs_;
};

// The width the rows of an upload window have where they show: a scroll area's viewport (less
// the vertical bar that more rows would bring), or a frame's inside.
int UploadRowsWidth(const QWidget *rows);

} // namespace tarvix
