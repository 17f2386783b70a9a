#pragma once
// The find windows' base: the one way to let the user pick a record of a data set from a grid
// (Execute). Its kinds are the locate window, which browses the data set itself, and the SQL
// search window, which browses a copy of the data set's query.

#include <QPointer>
#include <QStringList>
#include <QTimer>

#include "forms/base/cls_form.h"

class QLabel;
class QStatusBar;

namespace tarvix {

class TCmBevel;
class TCmButton;
class TCmDBGrid;
class TCmPanel;
class TDataSet;
class TDataSource;

// The runs of `text` that lie inside any occurrence of `pattern` (overlapping ones too): one
// flag per character. Both are compared as given (callers upper-case them).
QList<bool> MatchHighlightMask(const QString &text, const QString &pattern);

class TClsFindForm : public TClsForm {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TClsFindForm(QWidget *owner = nullptr);
    ~TClsFindForm() override;

    // Shows a find window of `findFormClass` (TClsFindForm when null) over `dataSet`, which
    // must be an office data set; true when the user chose a record (the data set is on it).
    // `registerFormClass` (or null) is the register window that "Cadastrar" opens.
    static bool Execute(TDataSet *dataSet, const QString &fields, const QString &caption,
                        const QMetaObject *findFormClass, const QMetaObject *registerFormClass);
    // Makes Execute and the two find classes the ones the data forms and lookups call.
    static void RegisterWithDataForms();

    // ---- set up by Execute (or by a test)
    void SetSearchDataSet(TDataSet *dataSet);
    TDataSet *SearchDataSet() const { return restoreDataSet_; }
    QString FieldsText() const { return fieldsText_; }
    void SetFieldsText(const QString &fields) { fieldsText_ = fields; }
    const QMetaObject *RegisterFormClass() const { return registerFormClass_; }
    void SetRegisterFormClass(const QMetaObject *cls);
    bool ExcludeMode() const { return excludeMode_; }
    QStringList FieldList() const { return fieldList_; }
    int SavedID() const { return savedID_; }

    // ---- components
    TCmPanel *pnlLeft;
    TCmButton *btOk, *btCancel, *btCad;
    TCmBevel *bvlSepLeft;
    QWidget *pnlClient;
    TCmDBGrid *grdBrowse;
    QStatusBar *CmStatusBar1;
    TDataSource *Source;
    QTimer *CmTimer;

    virtual void btOkClick();
    virtual void btCancelClick();
    virtual void btCadClick();
    virtual void grdBrowseDblClick();

protected:
    void AfterConstruction() override;
    void DoShow() override;
    void BeforeDestruction() override;
    void KeyDown(int &key, Qt::KeyboardModifiers shift) override;
    void KeyPress(QChar &ch) override;
    bool DialogKey(int key, Qt::KeyboardModifiers shift) override;
    // Whether the field (any case) is shown under the field list.
    bool FieldShown(const QString &fieldName) const;

    QPointer<TDataSet> browseDataSet_;
    QPointer<TDataSet> restoreDataSet_;
    QString savedOrderBy_;
    QString fieldsText_;
    QStringList fieldList_;
    bool excludeMode_ = false;
    int savedID_ = -1;
    const QMetaObject *registerFormClass_ = nullptr;
};

} // namespace tarvix
