#pragma once
// The header above the rows of an upload window: titled sections with their widths, some of
// them fixed. Rows (TUploadRowView) line their cells up under its sections.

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

private:
    QStandardItemModel *model_ = nullptr;
};

} // namespace tarvix
