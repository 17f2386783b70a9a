#pragma once
// The multi-line edit for long texts: the edit core's binding and state rules over a plain text
// window, where Enter is a line break.

#include <memory>

#include <QColor>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStringList>

#include "controls/common/common_properties.h"
#include "controls/common/field_data_link.h"
#include "controls/edits/tavin_custom.h"
#include "platform/data/datasource.h"

namespace tarvix {

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TCmTavinMemo : public QPlainTextEdit, public ICmControl, public IDataAwareControl {
    Q_OBJECT
public:
    explicit TCmTavinMemo(QWidget *parent = nullptr);
    ~TCmTavinMemo() override;

    TCommonProperties *CommonProperties() const override { return commonProperties_; }
    TCmFieldDataLink *DataLink() const override { return link_.get(); }

    QString DataField() const { return link_->FieldName(); }
    void SetDataField(const QString &name);
    TDataSource *DataSource() const { return link_->DataSource(); }
    void SetDataSource(TDataSource *source);
    TField *Field() const { return link_->Field(); }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // The toolkit's call, as a window makes it, is the memo's own read-only (see TCmTavinCustom).
    void setReadOnly(bool readOnly) { SetReadOnly(readOnly); }

    // The text seen as lines; an empty last line is not counted.
    QStringList Lines() const;
    void SetLines(const QStringList &lines);
    QString Text() const { return toPlainText(); }
    // Outside the memo's own updates and without the focus, the value goes into the field at once.
    void SetText(const QString &text);

    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);

    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle style);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool wrap);

    // The clipboard's text, as the paste keys and the menu's "Colar" bring it: refused whole when
    // it carries a character the database cannot store; a record being browsed goes into editing.
    void Paste();
    // Escape is the memo's while it puts back a changed text; otherwise it is the window's.
    bool WantsEscape() const;

    QColor FocusColor() const { return focusColor_; }
    void SetFocusColor(const QColor &c) { focusColor_ = c; }
    QColor FocusFontColor() const { return focusFontColor_; }
    void SetFocusFontColor(const QColor &c) { focusFontColor_ = c; }

protected:
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    // The toolkit's read-only set from outside is the memo's own (`SetReadOnly`).
    void changeEvent(QEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    // Paste and drop.
    void insertFromMimeData(const QMimeData *source) override;

private:
    void DataChange();
    void EditingChange();
    void UpdateData();
    void TextChangedByUser();
    void ShowText(const QString &text);
    void UpdateRecordNow();
    bool RefusesText(const QString &text);
    // The toolkit's read-only as the memo sets it (browsing, its own read-only).
    void ApplyToolkitReadOnly(bool readOnly);

    std::unique_ptr<TCmFieldDataLink> link_;
    TCommonProperties *commonProperties_;
    TScrollStyle scrollBars_ = ssNone;
    bool wordWrap_ = true;
    TAlignment alignment_ = taLeftJustify;
    bool readOnly_ = false;
    bool applyingReadOnly_ = false;
    bool focused_ = false;
    int updateDepth_ = 0;
    QColor focusColor_, focusFontColor_;
    QPalette savedPalette_;
};

} // namespace tarvix
