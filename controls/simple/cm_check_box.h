#pragma once
// The check box of the data forms: its state is one or more characters inside a text field
// ("T"/"F", "1"/"0", "S"/"N"), at a given position, so that one column can hold several flags.

#include <QCheckBox>
#include <functional>
#include <memory>

#include "controls/common/common_properties.h"
#include "controls/common/field_data_link.h"

namespace tarvix {

class TCmCheckBox : public QCheckBox, public ICmControl, public IDataAwareControl {
    Q_OBJECT
public:
    explicit TCmCheckBox(QWidget *parent = nullptr);
    ~TCmCheckBox() override;

    TCommonProperties *CommonProperties() const override { return commonProperties_; }
    TCmFieldDataLink *DataLink() const override { return link_.get(); }

    QString DataField() const { return link_->FieldName(); }
    // Captions the box with the field's display label when the field is bound.
    void SetDataField(const QString &name);
    TDataSource *DataSource() const { return link_->DataSource(); }
    void SetDataSource(TDataSource *source);
    bool ReadOnly() const { return link_->ReadOnly(); }
    void SetReadOnly(bool readOnly) { link_->SetReadOnly(readOnly); }

    int OffSet() const { return offSet_; }
    void SetOffSet(int offSet);
    int DataLength() const { return dataLength_; }
    void SetDataLength(int length);
    // Kept and returned cut to DataLength characters.
    QString ValueForTrue() const { return valueForTrue_.left(dataLength_); }
    void SetValueForTrue(const QString &value) { valueForTrue_ = value; refresh(); }
    QString ValueForFalse() const { return valueForFalse_.left(dataLength_); }
    void SetValueForFalse(const QString &value) { valueForFalse_ = value; refresh(); }
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool value) { caseSensitive_ = value; refresh(); }
    bool AllowGrayed() const { return isTristate(); }
    void SetAllowGrayed(bool value) { setTristate(value); refresh(); }

    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }
    bool Checked() const { return checkState() == Qt::Checked; }
    // From code: ignored while a data source is set whose link is inactive; a change runs OnClick.
    void SetChecked(bool checked);
    Qt::CheckState State() const { return checkState(); }
    void SetState(Qt::CheckState state);

    // Runs for every change of state, by the user or by code.
    std::function<void(QObject *)> OnClick;

protected:
    virtual void DataChange();
    virtual void EditingChange();
    virtual void UpdateData();

    void nextCheckState() override;

private:
    // Re-reads the flag after a property change; a combination that does not fit the field yet
    // (properties set one by one) is reported by the next data change instead.
    void refresh();
    TField *checkedField() const;
    void changeState(Qt::CheckState state);

    TCommonProperties *commonProperties_;
    std::unique_ptr<TCmFieldDataLink> link_;
    int offSet_ = 1;
    int dataLength_ = 1;
    QString valueForTrue_ = QStringLiteral("T");
    QString valueForFalse_ = QStringLiteral("F");
    bool caseSensitive_ = false;
    bool changing_ = false;
};

class TOrvCheckBox : public TCmCheckBox {
    Q_OBJECT
public:
    using TCmCheckBox::TCmCheckBox;
};

} // namespace tarvix
