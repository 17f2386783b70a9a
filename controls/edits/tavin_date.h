#pragma once
// The date edit: a date typed through a mask in one of three display formats and stored in a
// date field or, in one of three storage formats, in a text field.

#include <functional>

#include <QDate>

#include "controls/edits/tavin_custom.h"

namespace tarvix {

enum TOrvDateDisplayFormat { dfDDMMAAAA, dfMMAAAA, dfDDMM };
enum TOrvDateStorageFormat { sfAAAAMMDD, sfAAAAMM, sfMMDD };

class TCmTavinDate : public TCmTavinCustom {
    Q_OBJECT
public:
    explicit TCmTavinDate(QWidget *parent = nullptr);

    void SetDataField(const QString &name) override;
    void SetEditKind(TOrvEditKind) override {}

    TOrvDateDisplayFormat DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(TOrvDateDisplayFormat format);
    TOrvDateStorageFormat StorageFormat() const { return storageFormat_; }
    void SetStorageFormat(TOrvDateStorageFormat format) { storageFormat_ = format; Redisplay(); }
    int BaseYear() const { return baseYear_; }
    void SetBaseYear(int year) { baseYear_ = year; }
    int DefaultDay() const { return defaultDay_; }
    void SetDefaultDay(int day) { defaultDay_ = day; }
    int DefaultMonth() const { return defaultMonth_; }
    void SetDefaultMonth(int month) { defaultMonth_ = month; }
    int DefaultYear() const { return defaultYear_; }
    void SetDefaultYear(int year) { defaultYear_ = year; }
    bool ZeroEmpty() const { return zeroEmpty_; }
    void SetZeroEmpty(bool v) { zeroEmpty_ = v; Redisplay(); }
    bool NullEmpty() const { return nullEmpty_; }
    void SetNullEmpty(bool v) { nullEmpty_ = v; Redisplay(); }

    // The typed date; a null QDate when the text holds no digit or no valid date.
    QDate Date() const;
    void SetDate(const QDate &date);

    // Parsing and formatting in the current formats (public for the windows that reuse them).
    QDate ParseDisplayText(const QString &text) const;
    QString FormatDisplayText(bool isNull, const QDate &date) const;
    QString FormatStorageText(const QDate &date) const;
    QDate ParseStorageText(const QString &text) const;
    QString DisplayMask() const;
    QString EmptyTemplate() const;
    // No digit typed: the blanks of the format only.
    bool ShowsOnlyPlaceholder() const override;

    // Today for the defaults; tests fix it.
    static std::function<QDate()> &Today();

protected:
    QString GetFieldText() const override;
    QString GetValueText() const override;
    bool GetIsNull() const override;
    void DataChange() override;
    void UpdateData() override;
    bool FieldAcceptsChar(QChar c) const override;
    void CheckOwnValue() const override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void Redisplay();
    QDate FieldDate() const;
    int Pivot() const;

    TOrvDateDisplayFormat displayFormat_ = dfDDMMAAAA;
    TOrvDateStorageFormat storageFormat_ = sfAAAAMMDD;
    int baseYear_ = 0;
    int defaultDay_ = 0;
    int defaultMonth_ = 0;
    int defaultYear_ = 0;
    bool zeroEmpty_ = false;
    bool nullEmpty_ = true;
};

} // namespace tarvix
