/*
 * Lets the user narrow a data set's select with one condition per visible field. Row n of
 * lbFields, filters_[n] and displayNames_[n] stand for the same field, so the selected row is the
 * key to the other two. StoreControls carries what the controls show into the selected filter,
 * LoadControls carries it back, and RebuildCriteria lists the filters marked Added. On OK,
 * ApplyFilters turns filters_ into a new select and reopens the data set with it. The updating_
 * flag marks changes made by the code itself, so that they are not taken for the user's edits.
 */
#include "forms/search/filters_form.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_dataset.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/exceptions.h"

namespace tarvix {

TClsSqlSearchFiltersForm::TClsSqlSearchFiltersForm(QWidget *owner) : TClsForm(owner)
{
    SetCaption(QStringLiteral("Condições de Procura"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(600, 420);
    auto *pnlArea = new QWidget(this);
    pnlArea->setObjectName(QStringLiteral("pnlArea"));
    auto *area = new QGridLayout(pnlArea);
    AddClientWidget(pnlArea);

    lbFields = new QListWidget(this);
    lbFields->setObjectName(QStringLiteral("lbFields"));
    area->addWidget(lbFields, 0, 0, 6, 1);

    // The handler hangs on clicked, which setChecked does not emit, so it runs for the user's
    // choices alone; LoadControls calls ChangeControls itself. The four buttons end up under the
    // same parent, pnlArea, which makes them exclude each other although rbRange sits in another
    // layout.
    auto radio = [this](const char *name, const QString &caption) {
        auto *r = new QRadioButton(caption, this);
        r->setObjectName(QLatin1String(name));
        ConnectGuarded(r, &QRadioButton::clicked, this, [this, r] { ChangeControls(r); });
        return r;
    };
    rbEqual = radio("rbEqual", QStringLiteral("&Igual a"));
    rbNotEqual = radio("rbNotEqual", QStringLiteral("Diferente de"));
    rbLike = radio("rbLike", QStringLiteral("Contém"));
    rbRange = radio("rbRange", QStringLiteral("&Maior que"));
    edtMin = new QLineEdit(this);
    edtMin->setObjectName(QStringLiteral("edtMin"));
    edtMax = new QLineEdit(this);
    edtMax->setObjectName(QStringLiteral("edtMax"));
    le = new QLabel(QStringLiteral("e"), this);
    le->setObjectName(QStringLiteral("le"));
    lMenorQue = new QLabel(QStringLiteral("Menor que"), this);
    lMenorQue->setObjectName(QStringLiteral("lMenorQue"));
    mmEqualVals = new QPlainTextEdit(this);
    mmEqualVals->setObjectName(QStringLiteral("mmEqualVals"));
    auto *radios = new QHBoxLayout;
    radios->addWidget(rbEqual);
    radios->addWidget(rbNotEqual);
    radios->addWidget(rbLike);
    area->addLayout(radios, 0, 1, 1, 2);
    area->addWidget(mmEqualVals, 1, 1, 1, 2);
    auto *range = new QHBoxLayout;
    range->addWidget(rbRange);
    range->addWidget(edtMin);
    range->addWidget(le);
    range->addWidget(lMenorQue);
    range->addWidget(edtMax);
    area->addLayout(range, 2, 1, 1, 2);
    CmButton1 = new TCmButton(this);
    CmButton1->setObjectName(QStringLiteral("CmButton1"));
    CmButton1->SetCaption(QStringLiteral("&Adicionar"));
    CmButton2 = new TCmButton(this);
    CmButton2->setObjectName(QStringLiteral("CmButton2"));
    CmButton2->SetCaption(QStringLiteral("&Remover"));
    area->addWidget(CmButton1, 3, 1);
    area->addWidget(CmButton2, 3, 2);
    lbFilters = new QListWidget(this);
    lbFilters->setObjectName(QStringLiteral("lbFilters"));
    area->addWidget(lbFilters, 4, 1, 1, 2);
    mmDescr = new QPlainTextEdit(this);
    mmDescr->setObjectName(QStringLiteral("mmDescr"));
    mmDescr->setReadOnly(true);
    mmDescr->setBackgroundRole(QPalette::Button);
    area->addWidget(mmDescr, 5, 1, 1, 2);

    auto *pnlBottom = new QWidget(this);
    auto *bottom = new QHBoxLayout(pnlBottom);
    bottom->addStretch(1);
    bbtOk = new TCmButton(this);
    bbtOk->setObjectName(QStringLiteral("bbtOk"));
    bbtOk->SetCaption(QStringLiteral("&OK"));
    bbtCancel = new TCmButton(this);
    bbtCancel->setObjectName(QStringLiteral("bbtCancel"));
    bbtCancel->SetCaption(QStringLiteral("&Cancelar"));
    bbtCancel->SetCancel(true);
    // Only Cancel gets a fixed result. OK sets its own in bbtOkClick, because ApplyFilters may
    // refuse and the window must then stay open.
    SetButtonModalResult(bbtCancel, mrCancel);
    bottom->addWidget(bbtOk);
    bottom->addWidget(bbtCancel);
    AddBottomWidget(pnlBottom);

    // Both signals are needed: moving with the keyboard changes the row without a click, and
    // clicking the row that is already current changes no row. A click on another row runs the
    // handler twice, and the second run loads the same filter again.
    ConnectGuarded(lbFields, &QListWidget::itemClicked, this, [this] { lbFieldsClick(); });
    ConnectGuarded(lbFields, &QListWidget::currentRowChanged, this, [this] { lbFieldsClick(); });
    ConnectGuarded(lbFilters, &QListWidget::itemClicked, this, [this] { lbFiltersClick(); });
    ConnectClick(CmButton1, this, [this] { CmButton1Click(); });
    ConnectClick(CmButton2, this, [this] { CmButton2Click(); });
    ConnectClick(bbtOk, this, [this] { bbtOkClick(); });
    // Typed values are stored when their editor loses the focus, not at each keystroke;
    // eventFilter passes that moment to ChangeControls.
    for (QWidget *w : {static_cast<QWidget *>(edtMin), static_cast<QWidget *>(edtMax),
                       static_cast<QWidget *>(mmEqualVals)})
        w->installEventFilter(this);
    Reset();
}

TClsSqlSearchFiltersForm *TClsSqlSearchFiltersForm::Global()
{
    // The pointer turns null if the window is destroyed, and the next call then makes a new one
    // with no criteria.
    static QPointer<TClsSqlSearchFiltersForm> form;
    if (!form)
        form = CreateForm<TClsSqlSearchFiltersForm>(nullptr);
    return form;
}

bool TClsSqlSearchFiltersForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut)
        ChangeControls(watched);
    return TClsForm::eventFilter(watched, event);
}

void TClsSqlSearchFiltersForm::SetDataSet(TCmDataSet *dataSet)
{
    // The same data set again is no change, which is what keeps the criteria between two showings
    // of the window.
    if (dataSet == dataSet_)
        return;
    // Filters belong to the fields of the former data set, so they go before the new one is taken;
    // a null data set just leaves the window empty.
    Reset();
    dataSet_ = dataSet;
    if (!dataSet)
        return;
    for (TField *field : dataSet->Fields()) {
        // Hidden fields get no row, so a row number is not the field's index in the data set. With
        // fields A, B (hidden) and C, C is row 1 in lbFields, filters_ and displayNames_.
        if (!field->Visible())
            continue;
        TFieldFilter filter;
        filter.FieldName = field->FieldName();
        filters_ << filter;
        displayNames_ << field->DisplayName();
        lbFields->addItem(field->DisplayName());
    }
}

void TClsSqlSearchFiltersForm::Reset()
{
    // The former value is put back at the end instead of false, so a Reset made while an update is
    // under way does not end that update's protection.
    const bool was = updating_;
    updating_ = true;
    // The filters go before the list rows: a row signal sent by lbFields->clear() then finds
    // filters_ empty, SelectedField gives -1 and lbFieldsClick does nothing.
    filters_.clear();
    displayNames_.clear();
    lbFields->clear();
    lbFilters->clear();
    mmDescr->clear();
    for (QWidget *w : {static_cast<QWidget *>(edtMin), static_cast<QWidget *>(edtMax),
                       static_cast<QWidget *>(mmEqualVals), static_cast<QWidget *>(rbEqual),
                       static_cast<QWidget *>(rbNotEqual), static_cast<QWidget *>(rbLike),
                       static_cast<QWidget *>(rbRange), static_cast<QWidget *>(le),
                       static_cast<QWidget *>(lMenorQue)})
        w->setEnabled(false);
    for (QRadioButton *r : {rbEqual, rbNotEqual, rbLike, rbRange}) {
        // A checked button in an exclusive group ignores setChecked(false), so the exclusion is
        // lifted for the moment it takes to leave none of the four chosen.
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
    edtMin->clear();
    edtMax->clear();
    mmEqualVals->clear();
    updating_ = was;
}

int TClsSqlSearchFiltersForm::ShowModal()
{
    // StoreControls and LoadControls do nothing while the flag is true. An exception thrown inside
    // either would leave it set, so each showing starts with it cleared.
    updating_ = false;
    return TClsForm::ShowModal();
}

// Gives the index shared by the list and filters_, or -1 when no row is current or the row has no
// filter. Callers must test for -1 before indexing.
int TClsSqlSearchFiltersForm::SelectedField() const
{
    const int row = lbFields->currentRow();
    return row >= 0 && row < filters_.size() ? row : -1;
}

void TClsSqlSearchFiltersForm::lbFieldsClick()
{
    if (SelectedField() < 0)
        return;
    // Loading also decides which value editors are enabled, from the filter's kind. What follows
    // only opens the choice of a kind, which makes sense once a field is selected.
    LoadControls();
    for (QWidget *w : {static_cast<QWidget *>(rbEqual), static_cast<QWidget *>(rbNotEqual),
                       static_cast<QWidget *>(rbLike), static_cast<QWidget *>(rbRange),
                       static_cast<QWidget *>(le), static_cast<QWidget *>(lMenorQue)})
        w->setEnabled(true);
}

void TClsSqlSearchFiltersForm::lbFiltersClick()
{
    QListWidgetItem *item = lbFilters->currentItem();
    if (!item)
        return;
    mmDescr->setPlainText(item->text());
    // The list skips fields without an added criterion, so its row says nothing about the field;
    // the filter's index travels in the item instead. If only the filter at index 4 is added, it
    // is row 0 here and selects row 4 in lbFields.
    const int index = item->data(Qt::UserRole).toInt();
    // Without the block, a changed row would run lbFieldsClick through the signal and again by the
    // call below. The direct call also covers the case where the field was current already.
    const QSignalBlocker block(lbFields);
    lbFields->setCurrentRow(index);
    lbFieldsClick();
}

void TClsSqlSearchFiltersForm::CmButton1Click()
{
    const int index = SelectedField();
    if (index < 0)
        return;
    // Storing comes before the mark, since StoreControls resets Added on a filter left without
    // values. Such a filter still gets no line, because RebuildCriteria skips empty ones.
    StoreControls();
    filters_[index].Added = true;
    RebuildCriteria();
}

void TClsSqlSearchFiltersForm::CmButton2Click()
{
    const int index = SelectedField();
    if (index < 0)
        return;
    // Only the mark is taken off. Kind and Values stay, so selecting the field again shows them
    // and Adicionar can put the criterion back. The field meant is the one current in lbFields,
    // which a click in lbFilters also moves.
    filters_[index].Added = false;
    RebuildCriteria();
    if (lbFilters->count() == 0)
        mmDescr->clear();
}

// Reacts to a radio button or a value editor, named by sender. Enabling the editors and tidying
// the memo happen even during an update, because LoadControls relies on the enabling; clearing and
// storing are for the user's own changes.
void TClsSqlSearchFiltersForm::ChangeControls(QObject *sender)
{
    auto enableValues = [this](bool memo) {
        mmEqualVals->setEnabled(memo);
        edtMin->setEnabled(!memo);
        edtMax->setEnabled(!memo);
    };
    if (sender == rbEqual || sender == rbNotEqual || sender == rbLike)
        enableValues(true);
    else if (sender == rbRange)
        enableValues(false);
    if (sender == mmEqualVals) {
        QStringList kept;
        for (const QString &line : mmEqualVals->toPlainText().split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                kept << line;
        // Blank lines go as the memo loses the focus: "10", "", " 20" becomes "10", " 20", and
        // StoreControls trims the rest. The text is set only when it differs, since setPlainText
        // resets the cursor and the undo history.
        if (kept.join(QLatin1Char('\n')) != mmEqualVals->toPlainText())
            mmEqualVals->setPlainText(kept.join(QLatin1Char('\n')));
    }
    if (updating_)
        return;
    const int index = SelectedField();
    // Choosing one of these kinds starts the condition afresh and takes it off the criteria list.
    // rbLike is not among them, so lines typed for equality carry over when the user turns to it.
    if (sender == rbEqual || sender == rbNotEqual || sender == rbRange) {
        edtMin->clear();
        edtMax->clear();
        mmEqualVals->clear();
        if (index >= 0) {
            filters_[index].Added = false;
            filters_[index].Kind = FilterNone;
            RebuildCriteria();
        }
    }
    // Runs after the clearing above, so it stores the new kind with what is left in the editors. A
    // fresh equality has no lines and stays FilterNone until some are typed, while a range is
    // stored at once with two empty bounds.
    if (index >= 0)
        StoreControls();
}

// Reads the kind from the radio buttons and the values from the editor that goes with it. With
// rbEqual checked and the memo holding "10", "" and " 20 ", the filter becomes FilterEqual with
// the values "10" and "20".
void TClsSqlSearchFiltersForm::StoreControls()
{
    const int index = SelectedField();
    if (updating_ || index < 0)
        return;
    updating_ = true;
    TFieldFilter &f = filters_[index];
    QStringList lines;
    for (const QString &line : mmEqualVals->toPlainText().split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    if (rbRange->isChecked()) {
        f.Kind = FilterRange;
        // A range has exactly two values, lower bound first, even when one is blank. The position
        // tells the bounds apart, and the list is therefore not empty for the test below.
        f.Values = {edtMin->text(), edtMax->text()};
    } else if (rbEqual->isChecked() || rbNotEqual->isChecked()) {
        f.Kind = rbEqual->isChecked() ? FilterEqual : FilterNotEqual;
        f.Values = lines;
    } else if (rbLike->isChecked()) {
        f.Kind = FilterContains;
        f.Values = lines;
    } else {
        f.Kind = FilterNone;
        f.Values.clear();
    }
    // A kind without values is no condition, so the filter falls back to the state of an untouched
    // field.
    if (f.Values.isEmpty()) {
        f.Added = false;
        f.Kind = FilterNone;
    }
    updating_ = false;
}

void TClsSqlSearchFiltersForm::LoadControls()
{
    const int index = SelectedField();
    if (updating_ || index < 0)
        return;
    // Must be set before ChangeControls is called below. Otherwise that call would take the load
    // for a user's choice and wipe the very filter that f refers to.
    updating_ = true;
    const TFieldFilter &f = filters_[index];
    edtMin->clear();
    edtMax->clear();
    mmEqualVals->clear();
    QRadioButton *radio = f.Kind == FilterEqual      ? rbEqual
                          : f.Kind == FilterNotEqual ? rbNotEqual
                          : f.Kind == FilterRange    ? rbRange
                          : f.Kind == FilterContains ? rbLike
                                                     : nullptr;
    if (radio) {
        radio->setChecked(true);
        // Called by hand because setChecked does not emit clicked; here it only enables the
        // editors that suit the kind.
        ChangeControls(radio);
    } else {
        // A field without a condition shows no kind at all, and its editors stay disabled until
        // the user picks one.
        for (QRadioButton *r : {rbEqual, rbNotEqual, rbLike, rbRange}) {
            r->setAutoExclusive(false);
            r->setChecked(false);
            r->setAutoExclusive(true);
        }
        edtMin->setEnabled(false);
        edtMax->setEnabled(false);
        mmEqualVals->setEnabled(false);
    }
    if (f.Kind == FilterRange) {
        edtMin->setText(f.Values.value(0));
        edtMax->setText(f.Values.value(1));
    } else if (radio) {
        mmEqualVals->setPlainText(f.Values.join(QLatin1Char('\n')));
    }
    updating_ = false;
}

void TClsSqlSearchFiltersForm::RebuildCriteria()
{
    // The list is made anew from filters_ each time, so it holds no state of its own and follows
    // the order of the fields, not the order in which criteria were added.
    lbFilters->clear();
    for (int i = 0; i < filters_.size(); ++i) {
        const TFieldFilter &f = filters_[i];
        if (!f.Added || f.Values.isEmpty())
            continue;
        const QString text = FilterDescription(f, displayNames_.value(i));
        if (text.isEmpty())
            continue;
        auto *item = new QListWidgetItem(text, lbFilters);
        item->setData(Qt::UserRole, i);
    }
    // The description belonged to an item that the rebuild has deleted.
    mmDescr->clear();
}

bool TClsSqlSearchFiltersForm::ApplyFilters()
{
    // With no data set there is nothing to narrow, and true lets OK close the window.
    if (!dataSet_)
        return true;
    TFilteredSelect built;
    try {
        // The new text and its parameters are complete before the data set is touched, so a value
        // refused here leaves it open on its current records.
        built = BuildFilteredSelect(dataSet_->SelectSQL(), filters_, dataSet_.data());
    } catch (const Exception &e) {
        // The window stays open with every criterion as typed, and the data set as it was.
        ShowMessageBox(QStringLiteral("Atenção"), e.Message(), BoxIcon::Warning);
        return false;
    }
    const QString previous = dataSet_->SelectSQL();
    try {
        // The order matters: the text is replaced while the data set is closed, and the parameters
        // are filled after the text that names them and before the open that uses them.
        dataSet_->Close();
        dataSet_->SetSelectSQL(built.SelectText);
        for (const auto &[name, value] : built.Params)
            dataSet_->ParamByName(name).SetValue(value);
        dataSet_->Open();
    } catch (const Exception &e) {
        // Goes back to the former select. A failure here is swallowed so that the message shown is
        // about the first error, the one the user's conditions caused.
        try {
            dataSet_->Close();
            dataSet_->SetSelectSQL(previous);
            dataSet_->Open();
        } catch (const Exception &) {
        }
        ShowMessageBox(QStringLiteral("Atenção"),
                       QStringLiteral("Não foi possível aplicar as condições de procura.\n") + e.Message(),
                       BoxIcon::Warning);
        return false;
    }
    // Kept only after a successful open. It holds the whole select, not just the conditions.
    conditionText_ = built.SelectText;
    return true;
}

void TClsSqlSearchFiltersForm::bbtOkClick()
{
    // OK can be triggered from the keyboard while an editor still has the focus, before its text
    // was stored by a focus change.
    StoreControls();
    if (ApplyFilters())
        SetModalResult(mrOk);
}

} // namespace tarvix
