/*
 * Lets the user search, sort and filter a separate copy of the calling data set's query, so that
 * the caller keeps its place until OK. DoShow copies the caller's connection, text and ordering
 * into query_ and opens it, then ApplyFieldSettings brings over the field settings and
 * BuildInputColumns makes the input cells; each step reads what the one before left. Buttons and
 * keys act on query_, and btOkClick finally takes the caller to the chosen record by its ID.
 */
#include "forms/search/sql_search_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/labels/cm_panel.h"
#include "forms/search/filters_form.h"
#include "forms/search/input_row.h"
#include "framework/data/cm_dataset.h"
#include "framework/util/orvexception.h"
#include "platform/data/datasource.h"

namespace tarvix {

TClsSqlSearchForm::TClsSqlSearchForm(QWidget *owner) : TClsFindForm(owner)
{
    // The cast is unchecked: it relies on the base constructor having given pnlLeft a QVBoxLayout,
    // as the one further down does for pnlClient.
    auto *leftLayout = static_cast<QVBoxLayout *>(pnlLeft->layout());
    CmButton1 = new TCmButton(pnlLeft);
    CmButton1->setObjectName(QStringLiteral("CmButton1"));
    CmButton1->SetCaption(QStringLiteral("Fil&trar"));
    leftLayout->insertWidget(3, CmButton1);

    grdBrowse->setFocusPolicy(Qt::ClickFocus);
    auto *client = static_cast<QVBoxLayout *>(pnlClient->layout());
    pnlInput = new QWidget(pnlClient);
    pnlInput->setObjectName(QStringLiteral("pnlInput"));
    auto *input = new QVBoxLayout(pnlInput);
    input->setContentsMargins(0, 0, 0, 0);
    Label1 = new QLabel(QStringLiteral("Digite os desejados nas respectivas colunas e clique em 'Próximo' ou 'Anterior'"),
                        pnlInput);
    Label1->setObjectName(QStringLiteral("Label1"));
    grdInput = new TFindInputGrid(pnlInput);
    grdInput->setObjectName(QStringLiteral("grdInput"));
    input->addWidget(Label1);
    input->addWidget(grdInput);
    CmPanel2 = new TCmPanel(pnlInput);
    CmPanel2->setObjectName(QStringLiteral("CmPanel2"));
    QFont bold = CmPanel2->font();
    bold.setBold(true);
    CmPanel2->setFont(bold);
    auto *row = new QHBoxLayout(CmPanel2);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    auto makeButton = [this, row](const char *name, const QString &caption) {
        auto *b = new TCmButton(CmPanel2);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(caption);
        // The buttons never take the focus, so it stays in the cell being typed in and KeyDown
        // goes on treating Enter and the arrows as keys of the input row.
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
        return b;
    };
    CmButton2 = makeButton("CmButton2", QStringLiteral("<< &Anterior"));
    btClear = makeButton("btClear", QStringLiteral("&Limpar"));
    btLocate = makeButton("btLocate", QStringLiteral("&Próximo >>"));
    input->addWidget(CmPanel2);
    client->insertWidget(0, pnlInput);

    pnlMessage = new QWidget(pnlClient);
    pnlMessage->setObjectName(QStringLiteral("pnlMessage"));
    auto *msg = new QHBoxLayout(pnlMessage);
    msg->setContentsMargins(0, 0, 0, 0);
    imgFimRegistro = new QLabel(pnlMessage);
    imgFimRegistro->setObjectName(QStringLiteral("imgFimRegistro"));
    imgFimRegistro->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    imgNaoEncontrado = new QLabel(pnlMessage);
    imgNaoEncontrado->setObjectName(QStringLiteral("imgNaoEncontrado"));
    imgNaoEncontrado->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    lblMsg = new QLabel(pnlMessage);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    msg->addWidget(imgFimRegistro);
    msg->addWidget(imgNaoEncontrado);
    msg->addWidget(lblMsg, 1);
    client->addWidget(pnlMessage);

    // The cells are read at paint time, so a changed text shows in bold only after the list is
    // repainted; Search and btClearClick ask for that.
    grdBrowse->OnDrawColumnCell = [this](QPainter &p, const QRect &r, int rowIndex, TCmColumn *column, TGridDrawState s) {
        DrawHighlightedCell(p, r, grdBrowse, rowIndex, column, s, grdInput);
    };
    // Entering a cell selects the list column of the same field. The lookup goes by field name
    // because cells and list columns are numbered separately: a hidden column has no cell.
    grdInput->OnSelectCell = [this](int column) {
        const QStringList fields = grdInput->Fields();
        if (column < fields.size())
            if (TCmColumn *c = grdBrowse->Columns().ColumnOfField(fields[column]))
                grdBrowse->SetSelectedIndex(grdBrowse->Columns().IndexOf(c));
    };
    ConnectClick(CmButton1, this, [this] { CmButton1Click(); });
    ConnectClick(btLocate, this, [this] { btLocateClick(); });
    ConnectClick(CmButton2, this, [this] { CmButton2Click(); });
    ConnectClick(btClear, this, [this] { btClearClick(); });
}

void TClsSqlSearchForm::FormCreate()
{
    TClsFindForm::FormCreate();
    query_ = new TCmDataSet(this);
    query_->SetName(QStringLiteral("Query"));
    // Set before anything opens query_, so that every opening first receives the caller's current
    // parameter values.
    query_->BeforeOpen = [this](TDataSet *ds) { QueryBeforeOpen(ds); };
    grdBrowse->OnAfterOrderBy = [this](QObject *) { ApplyFieldSettings(); };
    HideMessage();
}

void TClsSqlSearchForm::FormDestroy()
{
    Source->SetDataSet(nullptr);
    TClsFindForm::FormDestroy();
}

TCmDataSet *TClsSqlSearchForm::Caller() const
{
    // Null when there is no data set to go back to or it is of another class, so the result must
    // be tested before use.
    return qobject_cast<TCmDataSet *>(restoreDataSet_.data());
}

void TClsSqlSearchForm::SetInputShown(bool shown)
{
    // Call it before the window is shown: DoShow builds the cells only if inputShown_ is already
    // true.
    inputShown_ = shown;
    pnlInput->setVisible(shown);
}

void TClsSqlSearchForm::DoShow()
{
    TClsFindForm::DoShow();
    TCmDataSet *caller = Caller();
    if (!caller)
        return;
    // Closed before its connection and text are replaced. Each showing starts over from the
    // caller's own select text.
    query_->Close();
    query_->SetDatabase(caller->Database());
    query_->SetTransaction(caller->Transaction());
    // The caller's text as written: letter case matters inside its literals and quoted names.
    query_->SetSelectSQL(caller->SelectSQL());
    query_->SetOrderByFields(caller->OrderByFields());
    // The text must be in place by now, because QueryBeforeOpen fills the parameters it names;
    // ApplyFieldSettings in turn works on the fields of the opened query.
    query_->Open();
    browseDataSet_ = query_;
    Source->SetDataSet(query_);
    ApplyFieldSettings();
    if (inputShown_) {
        BuildInputColumns();
        // SetColumns keeps typed texts, so a window shown again would still hold the last search;
        // the click empties the cells, focuses the first and hides the message.
        btClear->click();
    }
}

void TClsSqlSearchForm::QueryBeforeOpen(TDataSet *)
{
    TCmDataSet *caller = Caller();
    if (!caller)
        return;
    try {
        // By name: the copy's text has the caller's parameters, and filter conditions add
        // their own after them, so names say which is which whatever the order.
        TParams &from = caller->Params();
        // A parameter the copy lacks is passed over, and one that only the copy has keeps its
        // value.
        for (int i = 0; i < from.Count(); ++i)
            if (TParam *to = query_->Params().FindParam(from[i].Name()))
                to->SetValue(from[i].Value());
    } catch (const std::exception &) {
        RaiseOrvError(QStringLiteral("Erro interno - Favor entrar em contato com a Dravemont"));
    }
}

void TClsSqlSearchForm::ApplyFieldSettings()
{
    TCmDataSet *caller = Caller();
    // The columns in the caller's order, which may differ from the query's.
    if (caller) {
        // Advances only for fields found on both sides: with A, B and C in the caller and no B
        // here, A gets 0 and C gets 1. The loop runs over the caller's fields, so renumbering
        // those of query_ does not disturb it.
        int next = 0;
        for (TField *source : caller->Fields())
            if (TField *field = query_->FindField(source->FieldName()))
                field->SetIndex(next++);
    }
    for (TField *field : query_->Fields()) {
        TField *source = caller ? caller->FindField(field->FieldName()) : nullptr;
        if (!source) {
            // Nothing to copy from, so the field is hidden; without a caller this happens to every
            // field.
            field->SetVisible(false);
            continue;
        }
        field->OnGetText = source->OnGetText;
        field->SetDisplayWidth(source->DisplayWidth());
        field->SetDisplayLabel(source->DisplayLabel());
        field->SetVisible(source->Visible());
        field->SetEditMask(source->EditMask());
        field->SetValueLines(source->ValueLines(), source->ValueLineSeparator());
        auto isFloat = [](const TField *f) {
            return f->DataType() == ftFloat || f->DataType() == ftCurrency || f->DataType() == ftBCD;
        };
        if (isFloat(field) && isFloat(source))
            field->SetDisplayFormat(source->DisplayFormat());
    }
    // The field list has the last word: running after the caller's settings, it replaces the
    // visibility they gave, including that of fields hidden for lack of a source.
    if (!fieldList_.isEmpty())
        for (TField *field : query_->Fields())
            field->SetVisible(FieldShown(field->FieldName()));
    // The grid has to take in the new order and visibility first, since visibleColumns_ is read
    // from its columns.
    grdBrowse->LayoutChanged();
    visibleColumns_.clear();
    for (int i = 0; i < grdBrowse->Columns().Count(); ++i) {
        TCmColumn *column = grdBrowse->Columns()[i];
        if (column->Visible() && column->Field() && column->Field()->Visible())
            visibleColumns_ << column->FieldName();
    }
}

void TClsSqlSearchForm::BuildInputColumns()
{
    QStringList titles;
    QList<int> widths, lengths;
    for (const QString &name : visibleColumns_) {
        TCmColumn *column = grdBrowse->Columns().ColumnOfField(name);
        titles << (column ? column->TitleCaption() : name);
        widths << (column ? column->Width() : 64);
        lengths << SearchedTextLength(column ? column->Field() : nullptr);
    }
    grdInput->SetColumns(visibleColumns_, titles, widths, lengths);
    grdInput->FollowColumnsOf(grdBrowse);
}

void TClsSqlSearchForm::btOkClick()
{
    TClsFindForm::btOkClick();
    TCmDataSet *caller = Caller();
    // The caller moves only when both data sets are open and have an ID field; otherwise this step
    // leaves it alone.
    if (caller && caller->Active() && caller->FindField(QStringLiteral("ID")) && query_->Active() &&
        query_->FindField(QStringLiteral("ID")))
        caller->LocateByID(query_->GetCurrentID());
}

void TClsSqlSearchForm::btCadClick()
{
    if (!registerFormClass_)
        return;
    TFormPtr<TForm> form(CreateFormOfClass(registerFormClass_, this));
    if (!form)
        return;
    form->ShowModal();
    // Reading the records again lets one just registered be found. The registering form is still
    // alive, held by the TFormPtr, and its active data set tells which ID to go to; with a null ID
    // no record is looked for.
    query_->Close();
    query_->Open();
    TDataSet *registered = ActiveDataSetOfForm(form.get());
    if (query_->FindField(QStringLiteral("ID")) && registered && registered->Active())
        if (TField *id = registered->FindField(QStringLiteral("ID")); id && !id->IsNull())
            query_->LocateByID(id->AsInteger());
}

void TClsSqlSearchForm::CmButton1Click()
{
    TClsSqlSearchFiltersForm *filters = TClsSqlSearchFiltersForm::Global();
    // The filter window is a shared object, so it is handed this form's query_ before each
    // showing.
    filters->SetDataSet(query_);
    if (filters->ShowModal() != mrCancel) {
        // The cells are rebuilt from the refreshed visibleColumns_. Unlike DoShow, this path does
        // not clear them, so texts of columns still shown survive a filter.
        ApplyFieldSettings();
        if (inputShown_)
            BuildInputColumns();
    }
}

void TClsSqlSearchForm::ShowMessage(const QString &text, bool atEnd)
{
    imgFimRegistro->setVisible(atEnd);
    imgNaoEncontrado->setVisible(!atEnd);
    lblMsg->setText(text);
    lblMsg->setVisible(true);
    pnlMessage->setVisible(true);
}

void TClsSqlSearchForm::HideMessage()
{
    imgFimRegistro->setVisible(false);
    imgNaoEncontrado->setVisible(false);
    lblMsg->setVisible(false);
    pnlMessage->setVisible(false);
}

void TClsSqlSearchForm::Search(bool forward)
{
    // Hidden first, because a plain hit has no text of its own and would leave the previous
    // message standing.
    HideMessage();
    const TFindOutcome outcome = RunInputSearch(query_, grdInput, forward);
    const QString text = FindOutcomeMessage(outcome, forward);
    if (!text.isEmpty())
        ShowMessage(text, outcome == TFindOutcome::FoundWrapped);
    grdBrowse->viewport()->update();
    // The focus goes to the first cell only when it is outside the row, so a repeated search does
    // not pull the user out of the cell being typed in.
    if (grdInput->columnCount() > 0 && grdInput->Cell(0) && !grdInput->HasFocusInside())
        grdInput->Cell(0)->setFocus();
}

void TClsSqlSearchForm::btLocateClick()
{
    Search(true);
}

void TClsSqlSearchForm::CmButton2Click()
{
    Search(false);
}

void TClsSqlSearchForm::btClearClick()
{
    grdInput->ClearCells();
    if (grdInput->columnCount() > 0 && grdInput->Cell(0))
        grdInput->Cell(0)->setFocus();
    HideMessage();
    grdBrowse->viewport()->update();
}

bool TClsSqlSearchForm::ControlWantsKey(QWidget *control, int key) const
{
    // Escape pressed inside the input row is reported as not wanted by the cell, without asking
    // the base class; other keys and controls follow the base rule.
    if (key == Qt::Key_Escape && grdInput->isAncestorOf(control))
        return false;
    return TClsFindForm::ControlWantsKey(control, key);
}

void TClsSqlSearchForm::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    // This window leaves the base forms' Enter and arrow rules to its controls; it only takes
    // Ctrl+Enter anywhere and the keys of the input row.
    const Qt::KeyboardModifiers mods = shift & ~Qt::KeypadModifier;
    if (!grdInput->HasFocusInside()) {
        if (key == Qt::Key_Return && mods == Qt::ControlModifier) {
            // The key is marked as used before the click, as accepting can end the window.
            key = 0;
            btOk->click();
        }
        return;
    }
    // Up and Down move the record of query_ while the focus stays in the cell, so browsing and
    // typing can alternate. The key counts as used even when query_ is closed.
    if (key == Qt::Key_Down && mods == Qt::NoModifier) {
        if (query_->Active())
            query_->Next();
        key = 0;
    } else if (key == Qt::Key_Up && mods == Qt::NoModifier) {
        if (query_->Active())
            query_->Prior();
        key = 0;
    } else if (key == Qt::Key_Return && mods == Qt::ControlModifier) {
        key = 0;
        btOk->click();
    } else if (key == Qt::Key_Return && mods == Qt::NoModifier) {
        key = 0;
        btLocate->click();
    }
}

} // namespace tarvix
