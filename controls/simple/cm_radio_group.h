/*
 * Keeps a radio group's state in two places: the caption is the group box's own title, while the
 * item texts, column count and border flag are members beside the list of buttons. Button() gives
 * access to a single button by its position in that list.
 */
#pragma once
// A titled group of radio buttons with one chosen item.

#include <QButtonGroup>
#include <QGroupBox>
#include <QList>
#include <QRadioButton>
#include <QStringList>
#include <functional>

#include "controls/common/common_properties.h"

namespace tarvix {

class TCmRadioGroup : public QGroupBox, public ICmControl {
    Q_OBJECT
public:
    explicit TCmRadioGroup(QWidget *parent = nullptr);

    TCommonProperties *CommonProperties() const override { return commonProperties_; }

    QString Caption() const { return title(); }
    void SetCaption(const QString &caption) { setTitle(caption); }
    QStringList Items() const { return items_; }
    void SetItems(const QStringList &items);
    int Columns() const { return columns_; }
    void SetColumns(int columns);
    // -1: none chosen.
    int ItemIndex() const;
    void SetItemIndex(int index);
    // An index outside the list gives nullptr, so the -1 of ItemIndex() can be passed in, but the
    // result needs a check.
    QRadioButton *Button(int index) const { return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr; }
    bool DrawBorder() const { return drawBorder_; }
    void SetDrawBorder(bool value);

    std::function<void(QObject *)> OnClick;

private:
    void rebuild();

    TCommonProperties *commonProperties_;
    QButtonGroup *group_;
    QStringList items_;
    QList<QRadioButton *> buttons_;
    int columns_ = 1;
    bool drawBorder_ = true;
};

} // namespace tarvix
