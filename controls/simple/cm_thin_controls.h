/*
 * Gives Qt widgets the project's own types. The controls that implement ICmControl create a
 * TCommonProperties and hand it out through CommonProperties(); the group box, splitter and menu
 * classes add no state or behaviour to their Qt bases. TCmDBMemo goes further: its text travels to
 * and from a field through a TCmFieldDataLink, with overridden key, paste and focus handlers
 * deciding when a change may start and when it is written.
 */
#pragma once
// Platform controls that only carry TCommonProperties, so that the editing areas and the focus
// controller treat them like the rest of the family; and the data-aware memo.

#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSplitter>
#include <QTextEdit>
#include <memory>

#include "controls/common/char_case.h"
#include "controls/common/common_properties.h"
#include "controls/common/field_data_link.h"

namespace tarvix {

class TCmListBox : public QListWidget, public ICmControl {
    Q_OBJECT
public:
    explicit TCmListBox(QWidget *parent = nullptr) : QListWidget(parent), commonProperties_(new TCommonProperties(this)) {}
    TCommonProperties *CommonProperties() const override { return commonProperties_; }

private:
    TCommonProperties *commonProperties_;
};

class TCmProgressBar : public QProgressBar, public ICmControl {
    Q_OBJECT
public:
    explicit TCmProgressBar(QWidget *parent = nullptr) : QProgressBar(parent), commonProperties_(new TCommonProperties(this)) {}
    TCommonProperties *CommonProperties() const override { return commonProperties_; }

private:
    TCommonProperties *commonProperties_;
};

class TCmRadioButton : public QRadioButton, public ICmControl {
    Q_OBJECT
public:
    explicit TCmRadioButton(QWidget *parent = nullptr) : QRadioButton(parent), commonProperties_(new TCommonProperties(this)) {}
    TCommonProperties *CommonProperties() const override { return commonProperties_; }

private:
    TCommonProperties *commonProperties_;
};

class TCmRichEdit : public QTextEdit, public ICmControl {
    Q_OBJECT
public:
    explicit TCmRichEdit(QWidget *parent = nullptr) : QTextEdit(parent), commonProperties_(new TCommonProperties(this)) {}
    TCommonProperties *CommonProperties() const override { return commonProperties_; }

private:
    TCommonProperties *commonProperties_;
};

// Adds no members; its own meta-object lets qobject_cast and className() tell it from TCmRichEdit.
class TOrvRichEdit : public TCmRichEdit {
    Q_OBJECT
public:
    using TCmRichEdit::TCmRichEdit;
};

class TCmMemo : public QPlainTextEdit, public ICmControl {
    Q_OBJECT
public:
    explicit TCmMemo(QWidget *parent = nullptr);
    TCommonProperties *CommonProperties() const override { return commonProperties_; }

    // Lines are split at "\n", so the text "a\n" gives two, "a" and an empty one.
    QStringList Lines() const;
    void SetLines(const QStringList &lines);
    // A text with line breaks in it adds several lines, as Lines() counts them.
    void AddLine(const QString &line) { appendPlainText(line); }
    QString Text() const { return toPlainText(); }
    void SetText(const QString &text) { setPlainText(text); }
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool value) { setReadOnly(value); }
    bool WordWrap() const { return lineWrapMode() != QPlainTextEdit::NoWrap; }
    // Wrapping follows the widget's width, not a fixed column; any mode but NoWrap reads back as
    // true.
    void SetWordWrap(bool value) { setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap); }

private:
    TCommonProperties *commonProperties_;
};

// A memo bound to a text field: shows it, and writes back what was typed when the record is
// posted or the memo is left.
class TCmDBMemo : public QPlainTextEdit, public ICmControl, public IDataAwareControl {
    Q_OBJECT
public:
    explicit TCmDBMemo(QWidget *parent = nullptr);
    ~TCmDBMemo() override;

    TCommonProperties *CommonProperties() const override { return commonProperties_; }
    // The memo owns the link, so the pointer must not be kept beyond the memo's life.
    TCmFieldDataLink *DataLink() const override { return link_.get(); }

    QString DataField() const { return link_->FieldName(); }
    // The name is put in upper case first: "notes" reaches the link as "NOTES".
    void SetDataField(const QString &name) { link_->SetFieldName(name.toUpper()); }
    TDataSource *DataSource() const { return link_->DataSource(); }
    void SetDataSource(TDataSource *source) { link_->SetDataSource(source); }
    // Asks the link, not the widget, whose own flag also changes with the link's editing state.
    bool ReadOnly() const { return link_->ReadOnly(); }
    void SetReadOnly(bool value);
    TEditCharCase CharCase() const { return charCase_; }
    // Applies to text typed or pasted from now on; text already shown or loaded from the field
    // keeps its case.
    void SetCharCase(TEditCharCase value) { charCase_ = value; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Qt brings both pastes and drops through here, so the two get the same editing check and
    // letter case.
    void insertFromMimeData(const QMimeData *source) override;

private:
    QString cased(const QString &text) const;
    // Must be asked before the user's change is applied; on false the caller drops the change. An
    // Exception from the link is shown here and counts as a refusal.
    bool beginUserEdit();

    TCommonProperties *commonProperties_;
    std::unique_ptr<TCmFieldDataLink> link_;
    TEditCharCase charCase_ = ecNormal;
    // True only while the field's text is being put into the widget, so that textChanged does not
    // mark the link modified.
    bool loading_ = false;
};

// Unlike the controls above, this one is no ICmControl and carries no TCommonProperties.
class TCmGroupBox : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;
};
class TOrvGroupBox : public TCmGroupBox {
    Q_OBJECT
public:
    using TCmGroupBox::TCmGroupBox;
};
// The inherited constructors include the one that takes an orientation.
class TCmSplitter : public QSplitter {
    Q_OBJECT
public:
    using QSplitter::QSplitter;
};
// Can be built with or without a title, as QMenu can.
class TCmPopupMenu : public QMenu {
    Q_OBJECT
public:
    using QMenu::QMenu;
};
class TOrvPopupMenu : public TCmPopupMenu {
    Q_OBJECT
public:
    using TCmPopupMenu::TCmPopupMenu;
};
class TCmMenu : public QMenuBar {
    Q_OBJECT
public:
    using QMenuBar::QMenuBar;
};

} // namespace tarvix
