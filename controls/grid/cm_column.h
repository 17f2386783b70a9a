#pragma once
// The columns of the data grid: which field each shows, with its title, width, look, and the
// grid's own additions (selectable title, edit button, second line).

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace tarvix {

class TCmDBGrid;
class TField;

class TCmColumn {
public:
    explicit TCmColumn(TCmDBGrid *grid) : grid_(grid) {}

    TCmDBGrid *Grid() const { return grid_; }
    QString FieldName() const { return fieldName_; }
    void SetFieldName(const QString &name);
    // The bound field (looked up at every layout change); null when the data set lacks it.
    TField *Field() const { return field_; }

    // The title caption; empty shows the field's display label.
    QString TitleCaption() const;
    void SetTitleCaption(const QString &caption) { titleCaption_ = caption; changed(); }
    QColor TitleFontColor() const { return titleFontColor_; }
    void SetTitleFontColor(const QColor &c) { titleFontColor_ = c; changed(); }
    Qt::Alignment TitleAlignment() const { return titleAlignment_; }
    void SetTitleAlignment(Qt::Alignment a) { titleAlignment_ = a; changed(); }

    int Width() const { return width_; }
    void SetWidth(int width);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    // Unset: the field's alignment.
    Qt::Alignment Alignment() const;
    void SetAlignment(Qt::Alignment a) { alignment_ = a; changed(); }
    // Invalid: the grid's colour.
    QColor Color() const { return color_; }
    void SetColor(const QColor &c) { color_ = c; changed(); }
    std::optional<QFont> Font() const { return font_; }
    void SetFont(const QFont &f) { font_ = f; changed(); }
    QFont EffectiveFont() const;
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

    bool CanSelectTitle() const { return canSelectTitle_; }
    void SetCanSelectTitle(bool value) { canSelectTitle_ = value; changed(); }
    bool HasEditButton() const { return hasEditButton_; }
    void SetHasEditButton(bool value) { hasEditButton_ = value; }
    // A field name; a non-empty one makes the grid read-only and multi-line.
    QString SecondLine() const { return secondLine_; }
    void SetSecondLine(const QString &fieldName);
    TField *SecondLineField() const { return secondLineField_; }
    QColor SecondLineColor() const { return secondLineColor_; }
    void SetSecondLineColor(const QColor &c) { secondLineColor_ = c; }

    // "value - description" lines of the list the field's edit offers: a cell whose text is a
    // line's value shows the whole line (the stored "1" as "1 - FEDERAL"); other texts as they are.
    const QStringList &PickList() const { return pickList_; }
    void SetPickList(const QStringList &items, const QString &separator = QStringLiteral(" - "));
    QString PickListText(const QString &text) const;

    // The title colour the column had when made; restored on leaving it and before storing.
    QColor CreatedTitleColor() const { return createdTitleColor_; }
    void SetCreatedTitleColor(const QColor &c) { createdTitleColor_ = c; }

private:
    friend class TCmDBGrid;
    friend class TCmDBGridColumns;
    friend bool ReadGridLayout(const QString &, TCmDBGrid *, std::vector<std::unique_ptr<TCmColumn>> &);
    void changed();
    // A column changed by code or by the user is no longer a default one: the grid keeps its
    // columns from then on instead of making them again from the fields.
    void customize();

    TCmDBGrid *grid_;
    QString fieldName_;
    TField *field_ = nullptr;
    TField *secondLineField_ = nullptr;
    QString titleCaption_;
    QColor titleFontColor_;
    QColor createdTitleColor_;
    Qt::Alignment titleAlignment_ = Qt::AlignLeft;
    int width_ = 64;
    bool widthSet_ = false;
    bool visible_ = true;
    std::optional<Qt::Alignment> alignment_;
    QColor color_;
    std::optional<QFont> font_;
    bool readOnly_ = false;
    bool canSelectTitle_ = false;
    bool hasEditButton_ = false;
    QString secondLine_;
    QColor secondLineColor_;
    QStringList pickList_;
    QString pickSeparator_;
};

enum TDBGridColumnsState { csDefault, csCustomized };

class TCmDBGridColumns {
public:
    explicit TCmDBGridColumns(TCmDBGrid *grid) : grid_(grid) {}

    // A new column at the end; adding columns by code makes the set customized.
    TCmColumn *Add();
    void Clear();
    void Delete(int index);
    void Move(int from, int to);
    int Count() const { return int(columns_.size()); }
    TCmColumn *operator[](int i) const { return columns_[size_t(i)].get(); }
    TCmColumn *Items(int i) const { return columns_[size_t(i)].get(); }
    // The column showing the field, or null.
    TCmColumn *ColumnOfField(const QString &fieldName) const;
    int IndexOf(const TCmColumn *column) const;
    TDBGridColumnsState State() const { return state_; }
    void SetState(TDBGridColumnsState state);
    // Makes the columns of a layout read from a file the grid's own.
    void Assign(std::vector<std::unique_ptr<TCmColumn>> columns);

private:
    friend class TCmDBGrid;
    friend class TCmColumn;
    TCmColumn *addInternal();

    TCmDBGrid *grid_;
    std::vector<std::unique_ptr<TCmColumn>> columns_;
    TDBGridColumnsState state_ = csDefault;
};

// The button shown inside an edited cell of a column with HasEditButton.
enum TButtonKind { bkRed, bkYellow, bkBlue, bkBlack, bkGreen, bkCustom };
enum TCtrlShortCut { snNone, snCtrl_1, snCtrl_2, snCtrl_3, snCtrl_4, snCtrl_5, snCtrl_6 };

class TGridEditButton {
public:
    TButtonKind ButtonKind() const { return kind_; }
    void SetButtonKind(TButtonKind kind) { kind_ = kind; }
    QIcon Glyph() const { return glyph_; }
    // Setting a glyph makes the kind custom.
    void SetGlyph(const QIcon &glyph)
    {
        glyph_ = glyph;
        kind_ = bkCustom;
    }
    bool Flat() const { return flat_; }
    void SetFlat(bool flat) { flat_ = flat; }
    TCtrlShortCut CtrlShortCut() const { return ctrlShortCut_; }
    void SetCtrlShortCut(TCtrlShortCut s) { ctrlShortCut_ = s; }

private:
    TButtonKind kind_ = bkCustom;
    QIcon glyph_;
    bool flat_ = false;
    TCtrlShortCut ctrlShortCut_ = snNone;
};

} // namespace tarvix
