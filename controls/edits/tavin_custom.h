#pragma once
// The masked edit every data-entry field is built on: bound to one field through a
// TCmFieldDataLink, coloured while focused or disabled, with its three companions (caption
// label above, speed button left, description panel right) and three kinds of input: plain,
// a fixed list (TCmTavinList) and a key looked up in a data set.

#include <functional>
#include <memory>

#include <QColor>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>

#include "controls/common/char_case.h"
#include "controls/common/common_properties.h"
#include "controls/common/entry_click.h"
#include "controls/common/field_data_link.h"
#include "controls/mask/edit_mask.h"
#include "platform/data/datasource.h"

namespace tarvix {

class TCmTavinList;

enum TOrvEditKind { ekEdit, ekList, ekLookup };

// The field types the numeric edits accept.
inline bool IsIntegerType(TFieldType t) { return t == ftSmallint || t == ftInteger || t == ftLargeint; }
inline bool IsFloatType(TFieldType t) { return t == ftFloat || t == ftCurrency || t == ftBCD; }
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

inline Qt::Alignment QtAlignmentOf(TAlignment a)
{
    switch (a) {
    case taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// The find window's class method: data set, ";"-separated fields shown, caption, the find
// window's class, the class of a register window it may open (none hides that button).
using TLookUpFunction = std::function<bool(TDataSet *dataSet, const QString &showFields,
                                           const QString &caption, const QMetaObject *formClass,
                                           const QMetaObject *registerFormClass)>;

class TCmTavinCustom : public QLineEdit, public ICmControl, public IDataAwareControl {
    Q_OBJECT
public:
    using TNotify = std::function<void(TCmTavinCustom *)>;

    explicit TCmTavinCustom(QWidget *parent = nullptr);
    ~TCmTavinCustom() override;

    TCommonProperties *CommonProperties() const override { return commonProperties_; }
    TCmFieldDataLink *DataLink() const override { return link_.get(); }
    TCmTavinList *TavinList() const { return list_.get(); }

    // ---- binding
    QString DataField() const { return link_->FieldName(); }
    virtual void SetDataField(const QString &name);
    TDataSource *DataSource() const { return link_->DataSource(); }
    virtual void SetDataSource(TDataSource *source);
    virtual bool ReadOnly() const;
    virtual void SetReadOnly(bool readOnly);
    // The toolkit's call, as a window makes it, is the edit's own read-only: a bound edit's
    // toolkit read-only follows the record's editing, which would undo it. (One made through a
    // QLineEdit pointer is caught as it changes the toolkit's state, `changeEvent`.)
    void setReadOnly(bool readOnly) { SetReadOnly(readOnly); }
    virtual TField *Field() const { return link_->Field(); }
    bool IsNull() const { return GetIsNull(); }
    TAlignment Alignment() const { return alignment_; }
    // Qt mirrors the alignment itself under right-to-left layouts.
    virtual void SetAlignment(TAlignment a)
    {
        alignment_ = a;
        setAlignment(QtAlignmentOf(a));
    }

    // ---- text in the classic sense: with a mask, Text follows the mask's save-literals rule
    // and EditText is what the window shows.
    QString Text() const;
    // Outside the edit's own updates and without the focus, the value goes into the field at once.
    void SetText(const QString &text);
    QString EditText() const { return displayText(); }
    QString EditMask() const { return mask_.Mask(); }
    void SetEditMask(const QString &mask);
    const TEditMask &Mask() const { return mask_; }

    // ---- kinds and lookups
    // A list edit bound to a field whose data set gives its value lines lists those lines: the
    // data set's table of labels is their one source.
    TOrvEditKind EditKind() const { return editKind_; }
    virtual void SetEditKind(TOrvEditKind kind) { editKind_ = kind; }
    TDataSet *LookUpDataSet() const { return lookUpDataSet_; }
    virtual void SetLookUpDataSet(TDataSet *dataSet);
    QString LookUpShowFields() const { return lookUpShowFields_; }
    void SetLookUpShowFields(const QString &fields) { lookUpShowFields_ = fields.toUpper(); }
    QString LookUpKeyField() const { return lookUpKeyField_; }
    void SetLookUpKeyField(const QString &field) { lookUpKeyField_ = field.toUpper(); }
    QString LookUpResultField() const { return lookUpResultField_; }
    void SetLookUpResultField(const QString &field) { lookUpResultField_ = field.toUpper(); }
    QString LookUpCaption() const { return lookUpCaption_; }
    void SetLookUpCaption(const QString &caption) { lookUpCaption_ = caption; }
    TLookUpFunction LookUpFunction;
    const QMetaObject *LookUpFormClass = nullptr;
    const QMetaObject *LookUpRegisterFormClass = nullptr;

    // ---- companions
    QWidget *CmLabel() const { return cmLabel_; }
    // Refused (the old one stays) when the companion has another parent than the edit.
    virtual void SetCmLabel(QWidget *label);
    QWidget *CmSpeedButton() const { return cmSpeedButton_; }
    virtual void SetCmSpeedButton(QWidget *button);
    QWidget *CmPanel() const { return cmPanel_; }
    virtual void SetCmPanel(QWidget *panel);

    // ---- colours (invalid: the system window colours)
    QColor FocusColor() const { return focusColor_; }
    void SetFocusColor(const QColor &c);
    QColor FocusFontColor() const { return focusFontColor_; }
    void SetFocusFontColor(const QColor &c);
    QColor DisabledColor() const { return disabledColor_; }
    void SetDisabledColor(const QColor &c);
    QColor DisabledFontColor() const { return disabledFontColor_; }
    void SetDisabledFontColor(const QColor &c);

    // Letters typed, pasted or dropped take this case at once, so the user sees what is stored
    // (a letter whose case Windows-1252 lacks stays as typed); texts the program shows keep theirs.
    TEditCharCase CharCase() const { return charCase_; }
    void SetCharCase(TEditCharCase charCase) { charCase_ = charCase; }

    bool EnterToNext() const { return enterToNext_; }
    void SetEnterToNext(bool value) { enterToNext_ = value; }
    int CmTag() const { return cmTag_; }
    void SetCmTag(int tag) { cmTag_ = tag; }

    // While loading, companion writers only store and no caption label is made.
    void SetLoading(bool loading);
    bool Loading() const { return loading_; }

    // The Ctrl+Enter action (also sent by the speed button as CM_CTRLENTER).
    virtual void CtrlEnter();
    // Whether Enter or Escape belong to the edit rather than to its window's buttons: while its
    // list is down (they choose or put back), and Escape while a changed value can be restored.
    bool WantsDialogKey(int key) const;
    // A line chosen in the drop-down list: shown, split into value and description, and marked
    // modified like typed text.
    void SetWindowTextAccepted(const QString &text);
    // Pastes the clipboard's first line only (and leaves only that line on the clipboard), as
    // typed: what the edit refuses when typed is left out (typed_text.h).
    void Paste();
    // Whether the edit shows only its placeholder, never typed by the user: a masked text's
    // blanks here, an amount's zero and a date's blanks in the numeric and date edits.
    virtual bool ShowsOnlyPlaceholder() const;
    // The record was read again or another came under the focused edit (a refused save's
    // reload, a new record, the next one): its text is selected as on entering, and the user's
    // next click on it enters it again, so what he types replaces the value read instead of
    // going after it.
    void EnterAgain();

    TNotify OnCtrlEnter, OnDropDown, OnCloseUp, OnInitDialog, OnCloseDialog, OnDataChange,
        OnUpdateError;
    // Entering: after the editable text is shown and selected. Leaving: after the value has
    // gone into the field, so a handler (the forms' ValidateFieldExit) reads the new value; a
    // value the field refuses keeps the focus and fires nothing.
    TNotify OnEnter, OnExit;
    std::function<void(TCmTavinCustom *, bool founded)> OnChangeLookUp;

    // The description of the list line whose value the edit holds; empty for no line.
    QString ListDescription() const;
    // What the user reads in the edit: its text and, for a list edit without a panel, the
    // chosen line's separator and description after it (drawn in the edit, browsing and editing).
    QString ShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The width a bound field asks for (display width × 6,5 rounded, to a multiple of 4, + 5).
    static int WidthForDisplayWidth(int displayWidth);
    // The width a masked edit needs to show its whole text in its font (every place filled);
    // 0 for an edit without a mask.
    int MaskedTextWidth() const;

protected:
    virtual QString GetFieldText() const;
    virtual QString GetValueText() const;
    virtual bool GetIsNull() const;
    virtual void ActiveChange();
    virtual void DataChange();
    virtual void EditingChange();
    virtual void UpdateData();
    virtual void CheckMaxLength();
    virtual void SetFocused(bool focused);
    virtual void ShowLookUpResult();
    virtual void CreateCmLabel();
    virtual void AdjustListWidth();
    // Whether a typed printable character suits the bound field.
    virtual bool FieldAcceptsChar(QChar c) const;
    // Leaving an edit without a data source: raises for a value it cannot hold, which keeps the
    // focus and tells the user, as a bound field's refusal does.
    virtual void CheckOwnValue() const {}

    // Sets the window text inside the update depth (no write-through).
    void SetWindowText(const QString &text);
    bool Focused() const { return focused_; }
    int UpdateDepth() const { return updateDepth_; }
    struct UpdateScope {
        explicit UpdateScope(TCmTavinCustom *e) : edit(e) { ++edit->updateDepth_; }
        ~UpdateScope() { --edit->updateDepth_; }
        TCmTavinCustom *edit;
    };
    // Asks the link to edit; false when the field cannot be changed now.
    bool LinkEdit();
    // Writes the edit's value into the field now (the leaving step and SetText use it).
    void UpdateRecordNow();
    void ApplyMask(const QString &mask);
    void SetOwnNull(bool isNull) { ownNull_ = isNull; }
    bool OwnNull() const { return ownNull_; }
    bool WantReturns() const { return wantReturns_; }
    void SetWantReturns(bool v) { wantReturns_ = v; }
    // Shows a text; an ekList line is split into value (shown) and description (panel).
    void SetRawText(const QString &text);
    bool SplitListValue(const QString &text, QString &description) const;

    bool event(QEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void changeEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    // A list edit whose chosen line's description shows inside it: none has a panel for it.
    bool DescriptionInside() const;
    // The width the edit needs for its longest line, frame and margins included.
    int WidthForLines() const;
    void TextChangedByUser();
    void TakeFieldLines();
    // A list edit chooses the line a typed character names (TCmTavinList::LineForTyping) unless
    // the character goes on typing the start of a line's value; true when it chose or refused.
    bool ChooseLineByTyping(QKeyEvent *e);
    // Tells, at the edit, that a character typed or pasted cannot be stored.
    void RefuseCharacter(const QString &character);
    // An amount, a number, a date or a masked text: a double click takes it whole.
    bool HoldsOneValue() const;
    // Paints the enabled look (focus colours) or the disabled one; a colour not given is the
    // platform's for that look, so a disabled edit keeps the greyed look that tells the user it
    // takes no input.
    void ApplyColours(const QColor &base, const QColor &text, bool disabledLook = false);
    // The toolkit's read-only as this edit sets it (browsing, its own read-only); one set from
    // outside through `setReadOnly` is taken as the edit's own (`SetReadOnly`).
    void ApplyToolkitReadOnly(bool readOnly);
    // The palette as the edit paints its looks (focus, disabled); one a window sets is its own.
    void SetOwnPalette(const QPalette &palette);
    void RestoreLookUpAfterOpen();
    bool LookUpFind();

    std::unique_ptr<TCmFieldDataLink> link_;
    TCommonProperties *commonProperties_;
    std::unique_ptr<TCmTavinList> list_;
    TEditMask mask_;
    TOrvEditKind editKind_ = ekEdit;
    TAlignment alignment_ = taLeftJustify;
    TEditCharCase charCase_ = ecNormal;
    QPointer<TDataSet> lookUpDataSet_;
    TDataSetNotifyEvent previousAfterOpen_;
    QString lookUpShowFields_, lookUpKeyField_, lookUpResultField_, lookUpCaption_;
    QPointer<QWidget> cmLabel_, cmSpeedButton_, cmPanel_;
    QColor focusColor_, focusFontColor_, disabledColor_, disabledFontColor_;
    QPalette savedFocusPalette_, savedEnabledPalette_;
    QColor paintedBase_; // the base colour of the look the edit painted last
    bool enterToNext_ = false;
    bool wantReturns_ = false;
    bool focused_ = false;
    bool ownNull_ = true;
    bool loading_ = false;
    bool readOnly_ = false;
    bool applyingReadOnly_ = false;
    bool applyingPalette_ = false;
    TEntryClickFilter *entryClick_ = nullptr;
    int cmTag_ = 0;
    int updateDepth_ = 0;
    int preferredWidth_ = 0;
};

class TCmTavinEdit : public TCmTavinCustom {
    Q_OBJECT
public:
    using TCmTavinCustom::TCmTavinCustom;
};

class TOrvTavinEdit : public TCmTavinEdit {
    Q_OBJECT
public:
    using TCmTavinEdit::TCmTavinEdit;
};

} // namespace tarvix
