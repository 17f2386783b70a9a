#pragma once
// The header above the rows of an upload window: titled sections with their widths, some of
// them fixed. Rows (TUploadRowView) line their cells up under its sections.

#include <QHash>
#include <QHeaderView>
#include <QList>
#include <QString>

class QStandardItemModel;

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

private:
    QStandardItemModel *model_ = nullptr;
    int lastDeclared_ = 0;
    int room_ = 0;
    QHash<QObject *, int> needs_;
};

} // namespace tarvix
