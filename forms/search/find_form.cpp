/*
 * Shows a data set in a grid and lets the user settle on one record. Execute creates the window,
 * hands it the data set, field list and register class, and runs it modally; the chosen record is
 * simply the one the data set is left on. DoShow notes the record to return to on cancel, and
 * BeforeDestruction gives the caller its ordering back. The data sets are held by guarded
 * pointers, so one freed while the window is open reads as null.
 */
#include "forms/search/find_form.h"

#include <QHBoxLayout>
#include <QStatusBar>
#include <QVBoxLayout>

#include "controls/buttons/cm_bevel.h"
#include "controls/buttons/cm_button.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/labels/cm_panel.h"
#include "forms/data/find_seam.h"
#include "forms/locate/locate_form.h"
#include "forms/search/sql_search_form.h"
#include "framework/data/cm_dataset.h"
#include "framework/util/orvexception.h"
#include "platform/data/datasource.h"

namespace tarvix {

// Each search starts one character after the last hit, not after its end, so overlapping hits
// count. For "ABABA" and "ABA" the hits are at 0 and 2, and all five flags are set. An empty
// pattern flags nothing.
QList<bool> MatchHighlightMask(const QString &text, const QString &pattern)
{
    QList<bool> mask(text.size(), false);
    if (pattern.isEmpty())
        return mask;
    for (qsizetype at = text.indexOf(pattern); at >= 0; at = text.indexOf(pattern, at + 1))
        for (qsizetype i = at; i < at + pattern.size(); ++i)
            mask[i] = true;
    return mask;
}

TClsFindForm::TClsFindForm(QWidget *owner) : TClsForm(owner)
{
    resize(560, 380);
    auto *content = new QWidget(this);
    auto *body = new QHBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    AddClientWidget(content);

    pnlClient = new QWidget(this);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    auto *clientLayout = new QVBoxLayout(pnlClient);
    clientLayout->setContentsMargins(4, 4, 4, 4);
    grdBrowse = new TCmDBGrid(pnlClient);
    grdBrowse->setObjectName(QStringLiteral("grdBrowse"));
    grdBrowse->SetReadOnly(true);
    grdBrowse->SetOptions(grdBrowse->Options() | dgRowSelect | dgAlwaysShowSelection);
    grdBrowse->SetRowAlternate(true);
    grdBrowse->CommonProperties()->SetOwnerCommands(ocDoControl | ocInverseBehave);
    clientLayout->addWidget(grdBrowse, 1);
    body->addWidget(pnlClient, 1);

    bvlSepLeft = new TCmBevel(this);
    bvlSepLeft->setObjectName(QStringLiteral("bvlSepLeft"));
    bvlSepLeft->setFixedWidth(2);
    body->addWidget(bvlSepLeft);

    pnlLeft = new TCmPanel(this);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    QFont bold = pnlLeft->font();
    bold.setBold(true);
    pnlLeft->setFont(bold);
    auto *buttons = new QVBoxLayout(pnlLeft);
    // Buttons stack in the order of these calls, and the stretch added after the last one keeps
    // them at the top.
    auto makeButton = [this, buttons](const char *name, const QString &caption) {
        auto *b = new TCmButton(pnlLeft);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(caption);
        buttons->addWidget(b);
        return b;
    };
    btOk = makeButton("btOk", QStringLiteral("&OK"));
    btCancel = makeButton("btCancel", QStringLiteral("&Fechar"));
    btCancel->SetCancel(true);
    btCad = makeButton("btCad", QStringLiteral("&Cadastrar"));
    btCad->setVisible(false);
    buttons->addStretch(1);
    body->addWidget(pnlLeft);

    CmStatusBar1 = new QStatusBar(this);
    CmStatusBar1->setObjectName(QStringLiteral("CmStatusBar1"));
    CmStatusBar1->showMessage(QStringLiteral("Tecle Ctrl+Enter para confirmar"));
    CmStatusBar1->setSizeGripEnabled(false);
    AddBottomWidget(CmStatusBar1);

    Source = new TDataSource(this);
    Source->setObjectName(QStringLiteral("Source"));
    grdBrowse->SetDataSource(Source);

    // Serves as a flag: it runs for half a second after a title click, and grdBrowseDblClick
    // ignores double clicks while it is active. Two quick clicks on a title thus do not confirm
    // the window.
    CmTimer = new QTimer(this);
    CmTimer->setObjectName(QStringLiteral("CmTimer"));
    CmTimer->setInterval(500);
    CmTimer->setSingleShot(true);

    ConnectClick(btOk, this, [this] { btOkClick(); });
    ConnectClick(btCancel, this, [this] { btCancelClick(); });
    ConnectClick(btCad, this, [this] { btCadClick(); });
    grdBrowse->OnTitleClick = [this](TCmColumn *) { CmTimer->start(); };
    grdBrowse->OnDblClick = [this](QObject *) { grdBrowseDblClick(); };
}

TClsFindForm::~TClsFindForm() = default;

void TClsFindForm::AfterConstruction()
{
    TClsForm::AfterConstruction();
    grdBrowse->SetActiveOrderBy(true);
}

// The ordering is noted here, before the grid can change it with a title click, so that
// BeforeDestruction has something to compare with and restore. A data set of another kind gets an
// empty ordering.
void TClsFindForm::SetSearchDataSet(TDataSet *dataSet)
{
    browseDataSet_ = dataSet;
    restoreDataSet_ = dataSet;
    auto *cm = qobject_cast<TCmDataSet *>(dataSet);
    savedOrderBy_ = cm ? cm->OrderByFields() : QString();
    Source->SetDataSet(dataSet);
}

void TClsFindForm::SetRegisterFormClass(const QMetaObject *cls)
{
    registerFormClass_ = cls;
    // The button is hidden by the constructor and appears only when there is a window for it to
    // open.
    btCad->setVisible(cls != nullptr);
}

// Notes the current record and parses the field list, so SetFieldsText and SetSearchDataSet must
// come before the window is shown. "ID;Nome" lists the fields to show; "@ID;Nome" gives the same
// list but sets excludeMode_, so those two are the ones hidden.
void TClsFindForm::DoShow()
{
    TClsForm::DoShow();
    auto *cm = qobject_cast<TCmDataSet *>(restoreDataSet_.data());
    savedID_ = cm ? cm->GetCurrentID() : -1;
    QString list = fieldsText_.trimmed();
    fieldList_.clear();
    excludeMode_ = false;
    if (!list.isEmpty()) {
        excludeMode_ = list.startsWith(QLatin1Char('@'));
        if (excludeMode_)
            list.remove(0, 1);
        for (const QString &name : list.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            fieldList_ << name.trimmed();
    }
}

bool TClsFindForm::FieldShown(const QString &fieldName) const
{
    // An empty list shows every field, whichever the mode; a text of just "@" therefore hides
    // nothing.
    if (fieldList_.isEmpty())
        return true;
    const bool listed = fieldList_.contains(fieldName, Qt::CaseInsensitive);
    return excludeMode_ ? !listed : listed;
}

void TClsFindForm::BeforeDestruction()
{
    auto *cm = qobject_cast<TCmDataSet *>(restoreDataSet_.data());
    if (cm) {
        // The caller keeps its ordering and lands on the record chosen. Only a window that
        // re-ordered it (a title click) reopens it: reopening a master under a data form that
        // is using it would pull its details away for nothing.
        try {
            // Compared before the next line overwrites the window's ordering; afterwards the two
            // would be equal and the data set would not be reopened.
            const bool reordered = cm->OrderByFields() != savedOrderBy_;
            cm->SetOrderByFields(savedOrderBy_);
            if (reordered && cm->Active() && cm->FindField(QStringLiteral("ID"))) {
                // Read while the data set is still open, since reopening does not keep the
                // position and LocateByID needs the ID to find the record again.
                const int id = cm->GetCurrentID();
                cm->Close();
                cm->Open();
                cm->LocateByID(id);
            }
        } catch (const Exception &) {
            // Freeing the window must go on; the caller's data set shows what it could reopen.
        }
    }
    // The grid is cut off from the data set before the window is torn down. This stands outside
    // the try so that it happens even when restoring the order failed.
    Source->SetDataSet(nullptr);
    TClsForm::BeforeDestruction();
}

void TClsFindForm::btOkClick()
{
    SetModalResult(mrOk);
}

void TClsFindForm::btCancelClick()
{
    // Browsing moved the caller's own data set, so cancelling puts it back on the record noted by
    // DoShow. This comes before the window is freed, and a reopening in BeforeDestruction then
    // keeps that record.
    if (auto *cm = qobject_cast<TCmDataSet *>(restoreDataSet_.data()); cm && cm->Active())
        cm->LocateByID(savedID_);
    SetModalResult(mrCancel);
}

void TClsFindForm::btCadClick()
{
    if (!registerFormClass_)
        return;
    // The register window is held until the end of the method, because its data set is still read
    // after it has closed.
    TFormPtr<TForm> form(CreateFormOfClass(registerFormClass_, this));
    if (!form)
        return;
    form->ShowModal();
    // Looked up after the modal call, not before, since the data set may have been freed while the
    // other window was open.
    auto *cm = qobject_cast<TCmDataSet *>(restoreDataSet_.data());
    if (!cm)
        return;
    // Reopening makes a record just registered appear in the grid. The position is lost by it, so
    // the lines below move to the record the register window was left on, provided both data sets
    // have an ID and it is not null.
    cm->Close();
    cm->Open();
    TDataSet *registered = ActiveDataSetOfForm(form.get());
    if (cm->FindField(QStringLiteral("ID")) && registered && registered->Active()) {
        if (TField *id = registered->FindField(QStringLiteral("ID")); id && !id->IsNull())
            cm->LocateByID(id->AsInteger());
    }
}

void TClsFindForm::grdBrowseDblClick()
{
    if (CmTimer->isActive())
        return;
    TDataSet *ds = Source->DataSet();
    // With no record to choose, a double click counts as a cancel, so Execute does not report a
    // choice. Both ways go through the buttons, as a click of the user would.
    if (!ds || ds->IsEmpty())
        btCancel->click();
    else
        btOk->click();
}

// Returning false leaves this combination unhandled here; KeyDown is where it clicks btOk.
bool TClsFindForm::DialogKey(int key, Qt::KeyboardModifiers shift)
{
    // Ctrl+Enter is the window's confirmation, not the default button's.
    if (key == Qt::Key_Return && (shift & Qt::ControlModifier))
        return false;
    return TClsForm::DialogKey(key, shift);
}

void TClsFindForm::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    // The base goes first and takes the key by reference, so a key it sets to 0 no longer
    // confirms. Setting it to 0 below marks it as used in the same way.
    TClsForm::KeyDown(key, shift);
    if (key == Qt::Key_Return && (shift & Qt::ControlModifier)) {
        key = 0;
        btOk->click();
    }
}

void TClsFindForm::KeyPress(QChar &ch)
{
    TClsForm::KeyPress(ch);
    // A line feed arriving as a character confirms too, and is blanked so that it is not typed
    // anywhere.
    if (ch == QChar(u'\n')) {
        ch = QChar();
        btOk->click();
    }
}

bool TClsFindForm::Execute(TDataSet *dataSet, const QString &fields, const QString &caption,
                           const QMetaObject *findFormClass, const QMetaObject *registerFormClass)
{
    // Checked before anything is created. The code below relies on RaiseOrvError not returning,
    // here and after the cast.
    if (!qobject_cast<TCmDataSet *>(dataSet))
        RaiseOrvError(QStringLiteral("LocateForm needs CmDataSet"));
    TForm *made = CreateFormOfClass(findFormClass ? findFormClass : &TClsFindForm::staticMetaObject, nullptr);
    auto *form = qobject_cast<TClsFindForm *>(made);
    if (!form) {
        // The class given may be any form, so one that is not a find window is freed by hand; the
        // owner pointer takes over only after the cast has succeeded.
        FreeForm(made);
        RaiseOrvError(QStringLiteral("LocateForm needs CmDataSet"));
    }
    TFormPtr<TClsFindForm> owner(form);
    form->SetCaption(caption);
    form->SetSearchDataSet(dataSet);
    form->SetFieldsText(fields);
    form->SetRegisterFormClass(registerFormClass);
    // The result is read before owner frees the window, and freeing it is what runs
    // BeforeDestruction and restores the ordering.
    return form->ShowModal() == mrOk;
}

void TClsFindForm::RegisterWithDataForms()
{
    FormClassOf<TClsFindForm>();
    FormClassOf<TClsLocateForm>();
    FormClassOf<TClsSqlSearchForm>();
    // Each of these functions returns a reference, so the assignments replace what the hook holds;
    // a second call sets the same values again.
    FindFormExecute() = &TClsFindForm::Execute;
    LocateFormClass() = &TClsLocateForm::staticMetaObject;
    SqlSearchFormClass() = &TClsSqlSearchForm::staticMetaObject;
}

} // namespace tarvix
