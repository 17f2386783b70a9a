#include "controls/grid/cm_column.h"

#include "controls/grid/cm_dbgrid.h"
#include "platform/data/fields.h"

namespace tarvix {

void TCmColumn::customize()
{
    if (grid_)
        grid_->Columns().state_ = csCustomized;
}

void TCmColumn::changed()
{
    customize();
    if (grid_)
        grid_->ColumnChanged(this);
}

void TCmColumn::SetFieldName(const QString &name)
{
    fieldName_ = name;
    customize();
    if (grid_)
        grid_->LayoutChanged();
}

QString TCmColumn::TitleCaption() const
{
    if (!titleCaption_.isEmpty())
        return titleCaption_;
    return field_ ? field_->DisplayLabel() : fieldName_;
}

void TCmColumn::SetWidth(int width)
{
    width_ = width;
    widthSet_ = true;
    changed();
}

void TCmColumn::SetVisible(bool visible)
{
    visible_ = visible;
    customize();
    if (grid_)
        grid_->LayoutChanged();
}

Qt::Alignment TCmColumn::Alignment() const
{
    if (alignment_)
        return *alignment_;
    return field_ ? field_->Alignment() : Qt::AlignLeft;
}

QFont TCmColumn::EffectiveFont() const
{
    if (font_)
        return *font_;
    return grid_ ? grid_->font() : QFont();
}

void TCmColumn::SetPickList(const QStringList &items, const QString &separator)
{
    pickList_ = items;
    pickSeparator_ = separator;
    changed();
}

QString TCmColumn::PickListText(const QString &text) const
{
    const QString value = text.trimmed();
    if (value.isEmpty())
        return text;
    for (const QString &item : pickList_) {
        const qsizetype at = pickSeparator_.isEmpty() ? -1 : item.indexOf(pickSeparator_);
        if ((at < 0 ? item : item.left(at)).trimmed() == value)
            return item;
    }
    return text;
}

void TCmColumn::SetSecondLine(const QString &fieldName)
{
    secondLine_ = fieldName.toUpper();
    customize();
    if (!secondLine_.isEmpty() && grid_) {
        grid_->SetReadOnly(true);
        grid_->SetMultiLine(true);
    }
    if (grid_)
        grid_->LayoutChanged();
}

TCmColumn *TCmDBGridColumns::addInternal()
{
    columns_.push_back(std::make_unique<TCmColumn>(grid_));
    TCmColumn *c = columns_.back().get();
    c->titleFontColor_ = grid_ ? grid_->palette().color(QPalette::WindowText) : QColor(Qt::black);
    c->createdTitleColor_ = c->titleFontColor_;
    return c;
}

TCmColumn *TCmDBGridColumns::Add()
{
    if (state_ == csDefault) {
        columns_.clear();
        state_ = csCustomized;
    }
    TCmColumn *c = addInternal();
    if (grid_)
        grid_->LayoutChanged();
    return c;
}

void TCmDBGridColumns::Clear()
{
    columns_.clear();
    if (grid_)
        grid_->LayoutChanged();
}

void TCmDBGridColumns::Delete(int index)
{
    if (index < 0 || index >= Count())
        return;
    columns_.erase(columns_.begin() + index);
    if (grid_)
        grid_->LayoutChanged();
}

void TCmDBGridColumns::Move(int from, int to)
{
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    auto column = std::move(columns_[size_t(from)]);
    columns_.erase(columns_.begin() + from);
    columns_.insert(columns_.begin() + to, std::move(column));
    if (grid_)
        grid_->LayoutChanged();
}

TCmColumn *TCmDBGridColumns::ColumnOfField(const QString &fieldName) const
{
    for (const auto &c : columns_)
        if (c->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

int TCmDBGridColumns::IndexOf(const TCmColumn *column) const
{
    for (int i = 0; i < Count(); ++i)
        if (columns_[size_t(i)].get() == column)
            return i;
    return -1;
}

void TCmDBGridColumns::SetState(TDBGridColumnsState state)
{
    if (state == state_)
        return;
    state_ = state;
    if (state_ == csDefault)
        columns_.clear();
    if (grid_)
        grid_->LayoutChanged();
}

void TCmDBGridColumns::Assign(std::vector<std::unique_ptr<TCmColumn>> columns)
{
    columns_ = std::move(columns);
    for (auto &c : columns_)
        c->grid_ = grid_;
    state_ = csCustomized;
    if (grid_)
        grid_->LayoutChanged();
}

} // namespace tarvix
