/*
 * Shows a list of captions as radio buttons in a grid, where each button's id in the group is its
 * item index. A change of items or columns recreates all the buttons and keeps the chosen index.
 */
#include "controls/simple/cm_radio_group.h"

#include <QGridLayout>

#include "framework/app/guarded_slots.h"

namespace tarvix {

TCmRadioGroup::TCmRadioGroup(QWidget *parent)
    : QGroupBox(parent), commonProperties_(new TCommonProperties(this)), group_(new QButtonGroup(this))
{
    group_->setExclusive(true);
    new QGridLayout(this);
    // idClicked comes from clicks and not from setChecked, so SetItemIndex does not run OnClick.
    ConnectGuarded(group_, &QButtonGroup::idClicked, this, [this](int) {
        if (OnClick)
            OnClick(this);
    });
}

void TCmRadioGroup::SetItems(const QStringList &items)
{
    items_ = items;
    rebuild();
}

void TCmRadioGroup::SetColumns(int columns)
{
    columns_ = std::max(1, columns);
    rebuild();
}

void TCmRadioGroup::rebuild()
{
    const int chosen = ItemIndex();
    for (QRadioButton *b : buttons_) {
        group_->removeButton(b);
        delete b;
    }
    buttons_.clear();
    auto *grid = static_cast<QGridLayout *>(layout());
    // Rounded up, then filled column by column: 5 items in 2 columns give 3 rows, and item 3
    // starts the second column.
    const int rows = (int(items_.size()) + columns_ - 1) / columns_;
    for (int i = 0; i < items_.size(); ++i) {
        auto *b = new QRadioButton(items_[i], this);
        group_->addButton(b, i);
        grid->addWidget(b, rows > 0 ? i % rows : 0, rows > 0 ? i / rows : 0);
        buttons_ << b;
    }
    SetItemIndex(chosen < items_.size() ? chosen : -1);
}

int TCmRadioGroup::ItemIndex() const
{
    return group_->checkedId();
}

void TCmRadioGroup::SetItemIndex(int index)
{
    if (index < 0 || index >= buttons_.size()) {
        // An exclusive group does not let its checked button be unchecked, so the rule is lifted
        // while all are cleared.
        group_->setExclusive(false);
        for (QRadioButton *b : buttons_)
            b->setChecked(false);
        group_->setExclusive(true);
        return;
    }
    buttons_[index]->setChecked(true);
}

void TCmRadioGroup::SetDrawBorder(bool value)
{
    drawBorder_ = value;
    setFlat(!value);
    update();
}

} // namespace tarvix
