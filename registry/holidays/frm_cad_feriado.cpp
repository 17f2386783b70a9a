/*
 * Keeps the office's own holidays in a grid with an edit area and shows the national ones of the
 * same year in a side table, FIXO. The window holds no year of its own: Year reads it from the
 * shared date in the SQL globals, and ChangeYear moves that date, refills FIXO and reopens
 * FERIADO. TIPO drives the rest: 1 shows and demands the state, 2 the city, 3 neither.
 * TEvalCadFeriado holds the checks of a record, and DataSetBeforePost puts state and city in upper
 * case.
 */
#include "registry/holidays/frm_cad_feriado.h"

#include "framework/app/guarded_slots.h"
#include "framework/util/feriados_nacionais.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

#include "controls/areas/cm_area.h"
#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_date.h"
#include "controls/grid/cm_column.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/labels/cm_panel.h"
#include "controls/lookup/tavin_list.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_datasource.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/data/datasource.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"
#include "registry/core/dm_tarvix.h"
#include "platform/data/dataset.h"

namespace tarvix {

namespace {

const QMetaObject *const kFeriadoForm = &TfrmCadFeriado::staticMetaObject;

// Easter Sunday of the Gregorian calendar (the anonymous Gregorian algorithm).
QDate FeriadoEaster(int year)
{
    // The divisions must stay integer divisions. For 2024: a=10, b=20, c=24, d=5, e=0, f=1, g=6,
    // h=4, i=6, k=0, l=5, m=0, so h+l-7m+114 is 123; 123/31 gives month 3 and 123%31+1 gives day
    // 31, that is 31 March. In l, h is at most 29 and k at most 3, so the constant 32 keeps the
    // left side of the remainder from going negative.
    const int a = year % 19, b = year / 100, c = year % 100, d = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4, k = c % 4, l = (32 + 2 * e + 2 * i - h - k) % 7, m = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
    return QDate(year, month, day);
}

// The control texts passed in are the object names the constructor gives the edits, so the two
// have to be kept in step.
void AddFeriadoError(TCmErrors &errors, const QString &message, const QString &field, const QString &control)
{
    AddEvalError(errors, QStringLiteral("< FERIADO > - ") + message, {}, kEvalCode, kEvalError, field, control,
                 kFeriadoForm);
}

// Null when the data module is gone: Year then falls back to the computer's date and ChangeYear
// does nothing.
TCmSQLGlobals *FeriadoGlobals() { return ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr; }

} // namespace

QList<TFeriadoFixo> FeriadosFixos(int year)
{
    // The movable holidays hang on Easter by fixed distances. In 2024 Easter is 31 March, so Ash
    // Wednesday is 14 February, Carnival 13 and 12 February, Good Friday 29 March and Corpus
    // Christi 30 May.
    const QDate easter = FeriadoEaster(year);
    const QDate ashWednesday = easter.addDays(-46);
    QList<TFeriadoFixo> list{
        {ashWednesday.addDays(-1), QStringLiteral("Carnaval (terça)")},
        {ashWednesday.addDays(-2), QStringLiteral("Carnaval (segunda)")},
        {easter.addDays(-2), QStringLiteral("Sexta-feira Santa")},
        {easter.addDays(60), QStringLiteral("Corpus Christi")},
    };
    // the fixed ones are the due-date calendar's
    for (const TFeriadoNacionalFixo &f : kFeriadosNacionaisFixos)
        if (FeriadoNacionalFixoNoAno(f, year))
            list.append({QDate(year, f.Mes, f.Dia), QString::fromUtf8(f.Nome)});
    // The list is built out of date order, with Carnival Tuesday ahead of Monday and the fixed
    // dates last. The stable sort keeps a movable holiday ahead of a fixed one on the same day.
    std::stable_sort(list.begin(), list.end(), [](const TFeriadoFixo &x, const TFeriadoFixo &y) { return x.Data < y.Data; });
    return list;
}

TEvalCadFeriado::TEvalCadFeriado()
{
    AddRule(QStringLiteral("DATA"), [](TEvalInfo &info, TCmErrors &errors) {
        if (!info.Field || info.Field->IsNull())
            AddFeriadoError(errors, QStringLiteral("Falta informar a data do feriado!"), QStringLiteral("DATA"),
                            QStringLiteral("edtData"));
    });
    // A description of blanks counts as missing.
    AddRule(QStringLiteral("DESCRICAO"), [](TEvalInfo &info, TCmErrors &errors) {
        if (EvalInfoText(info).trimmed().isEmpty())
            AddFeriadoError(errors, QStringLiteral("Falta informar a descrição do feriado!"), QStringLiteral("DESCRICAO"),
                            QStringLiteral("edtDescricao"));
    });
    // The range is checked only for a type that is filled in, so an empty one gets a single
    // message. A 0 or a 4 is refused as invalid.
    AddRule(QStringLiteral("TIPO"), [](TEvalInfo &info, TCmErrors &errors) {
        if (!info.Field || info.Field->IsNull() || info.Field->AsString().trimmed().isEmpty())
            AddFeriadoError(errors, QStringLiteral("Falta informar o tipo do feriado!"), QStringLiteral("TIPO"),
                            QStringLiteral("edtTipo"));
        else if (const int type = info.Field->AsInteger(); type < 1 || type > 3)
            AddFeriadoError(errors, QStringLiteral("Tipo inválido!"), QStringLiteral("TIPO"), QStringLiteral("edtTipo"));
    });
    // The state is demanded for type 1 alone. A missing type passes here without a message, as the
    // TIPO rule already reports it.
    AddRule(QStringLiteral("UF"), [](TEvalInfo &info, TCmErrors &errors) {
        TField *type = info.DataSet ? info.DataSet->FindField(QStringLiteral("TIPO")) : nullptr;
        if (type && !type->IsNull() && type->AsInteger() == 1 && EvalInfoText(info).trimmed().isEmpty())
            AddFeriadoError(errors, QStringLiteral("Falta informar o estado do feriado!"), QStringLiteral("UF"),
                            QStringLiteral("edtUF"));
    });
    // The same pattern with type 2 and the city; type 3 matches neither rule and needs no place.
    AddRule(QStringLiteral("CIDADE"), [](TEvalInfo &info, TCmErrors &errors) {
        TField *type = info.DataSet ? info.DataSet->FindField(QStringLiteral("TIPO")) : nullptr;
        if (type && !type->IsNull() && type->AsInteger() == 2 && EvalInfoText(info).trimmed().isEmpty())
            AddFeriadoError(errors, QStringLiteral("Falta informar a cidade do feriado!"), QStringLiteral("CIDADE"),
                            QStringLiteral("edtCidade"));
    });
}

TfrmCadFeriado::TfrmCadFeriado(QWidget *owner) : TClsAreaDBGridForm(owner)
{
    setObjectName(QStringLiteral("frmCadFeriado"));
    resize(760, 560);
    auto *grid = new QGridLayout(Area);
    auto edit = [this](const char *name, int maxLength) {
        auto *e = new TCmTavinEdit(Area);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(maxLength);
        return e;
    };
    edtData = new TCmTavinDate(Area);
    edtData->setObjectName(QStringLiteral("edtData"));
    // The edit shows day and month; the working year reaches it through SetDefaultYear in
    // BuildYear.
    edtData->SetDisplayFormat(dfDDMM);
    edtDescricao = edit("edtDescricao", 255);
    edtTipo = edit("edtTipo", 1);
    edtTipo->SetEditKind(ekList);
    edtUF = edit("edtUF", 2);
    edtCidade = edit("edtCidade", 40);
    // The state and the city are stored in upper case: typed so, the user sees what is stored.
    edtUF->SetCharCase(ecUpperCase);
    edtCidade->SetCharCase(ecUpperCase);
    grid->addWidget(new QLabel(QStringLiteral("Data"), Area), 0, 0);
    grid->addWidget(edtData, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Descrição"), Area), 1, 0);
    grid->addWidget(edtDescricao, 1, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Tipo"), Area), 2, 0);
    grid->addWidget(edtTipo, 2, 1);
    lblUF = new QLabel(QStringLiteral("Estado"), Area);
    grid->addWidget(lblUF, 3, 0);
    grid->addWidget(edtUF, 3, 1);
    lblCidade = new QLabel(QStringLiteral("Cidade"), Area);
    grid->addWidget(lblCidade, 3, 2);
    grid->addWidget(edtCidade, 3, 3);

    // The year panel and the national holidays, beside the grid of the office's holidays.
    auto *yearPanel = new QWidget(pnlGrid);
    auto *yearRow = new QHBoxLayout(yearPanel);
    CmButton1 = new TCmButton(yearPanel);
    CmButton1->setObjectName(QStringLiteral("CmButton1"));
    CmButton1->setText(QStringLiteral("<<"));
    lblAno = new QLabel(yearPanel);
    lblAno->setObjectName(QStringLiteral("lblAno"));
    lblAno->setAlignment(Qt::AlignCenter);
    CmButton2 = new TCmButton(yearPanel);
    CmButton2->setObjectName(QStringLiteral("CmButton2"));
    CmButton2->setText(QStringLiteral(">>"));
    yearRow->addWidget(CmButton1);
    yearRow->addWidget(lblAno);
    yearRow->addWidget(CmButton2);
    FIXO = new TOrvMemoryData(this);
    FIXO->setObjectName(QStringLiteral("FIXO"));
    // The columns have to be defined before Open, and FieldByName below needs the table open to
    // find its field.
    FIXO->FieldDefs().Add(QStringLiteral("Data"), ftDate);
    FIXO->FieldDefs().Add(QStringLiteral("Desc"), ftString, 40);
    FIXO->Open();
    // The holidays the due-date calendar knows by itself, shown to be read.
    FIXO->SetReadOnly(true);
    FIXO->FieldByName(QStringLiteral("Data"))->SetDisplayFormat(QStringLiteral("dd/mm"));
    dsFIXO = new TDataSource(this);
    dsFIXO->SetDataSet(FIXO);
    gridFixos = new TCmDBGrid(pnlGrid);
    gridFixos->setObjectName(QStringLiteral("gridFixos"));
    gridFixos->setToolTip(QStringLiteral("Feriados Fixos"));
    for (const auto &[field, title, width] :
         {std::tuple{"Data", "Data", 50}, std::tuple{"Desc", "Feriados Fixos", 180}}) {
        TCmColumn *column = gridFixos->Columns().Add();
        column->SetFieldName(QLatin1String(field));
        column->SetTitleCaption(QString::fromUtf8(title));
        column->SetWidth(width);
    }
    gridFixos->SetDataSource(dsFIXO);
    gridFixos->setMaximumWidth(260);
    // Relies on the base form giving pnlGrid a vertical layout; the cast does not check it.
    auto *gridLayout = static_cast<QVBoxLayout *>(pnlGrid->layout());
    // Taking the grid out of the layout does not delete it. It goes back in as the stretching left
    // part of a row, with the year buttons and the national holidays on its right.
    gridLayout->removeWidget(GridActiveDataSet);
    auto *row = new QHBoxLayout;
    row->addWidget(GridActiveDataSet, 1);
    auto *side = new QVBoxLayout;
    side->addWidget(yearPanel);
    side->addWidget(gridFixos, 1);
    row->addLayout(side);
    gridLayout->addLayout(row);
    ConnectGuarded(CmButton1, &QAbstractButton::clicked, this, [this] { CmButton1Click(); });
    ConnectGuarded(CmButton2, &QAbstractButton::clicked, this, [this] { CmButton2Click(); });
    // Follows the typing, before the type is stored in the record; RecordChanged covers the moves
    // between records.
    ConnectGuarded(edtTipo, &QLineEdit::textChanged, this, [this] { edtTipoChange(); });
}

TfrmCadFeriado::~TfrmCadFeriado()
{
    // With null for signal and slot this drops each connection from the edit to this window. The
    // edit still exists here, since child widgets are deleted after this body has run.
    disconnect(edtTipo, nullptr, this, nullptr);
}

void TfrmCadFeriado::FormCreate()
{
    SetCaptions(QStringLiteral("Feriado"), QStringLiteral("Feriados"), gnMale);
    SetOrderFields(QStringLiteral("F.DATA;F.DESCRICAO;F.UF;F.CIDADE"));
    SetActiveDataSource(dmTarvix->dsFERIADO);
    SetUseIDPrimaryKey(true);
    edtData->SetDataSource(dmTarvix->dsFERIADO);
    edtData->SetDataField(QStringLiteral("DATA"));
    const struct {
        TCmTavinEdit *edit;
        const char *field;
    } bindings[] = {{edtDescricao, "DESCRICAO"}, {edtTipo, "TIPO"}, {edtUF, "UF"}, {edtCidade, "CIDADE"}};
    for (const auto &b : bindings) {
        b.edit->SetDataSource(dmTarvix->dsFERIADO);
        b.edit->SetDataField(QLatin1String(b.field));
    }
    CMEVALUATE->GetEvalClass = [](TEvalClass &cls) { cls = EvalClassOf<TEvalCadFeriado>(); };
    if (GridActiveDataSet) {
        GridActiveDataSet->Columns().Clear();
        for (const auto &[field, title, width] :
             {std::tuple{"DATA", "Data", 80}, std::tuple{"DESCRICAO", "Descrição", 240},
              std::tuple{"calcTipo", "Tipo Feriado", 160}}) {
            TCmColumn *column = GridActiveDataSet->Columns().Add();
            column->SetFieldName(QLatin1String(field));
            column->SetTitleCaption(QString::fromUtf8(title));
            column->SetWidth(width);
        }
    }
    // Type 0 stands for no type yet, so the state and city fields start hidden.
    ShowByType(0);
    BuildYear();
}

int TfrmCadFeriado::Year() const
{
    TCmSQLGlobals *g = FeriadoGlobals();
    return g ? g->DataAtual().Ano() : QDate::currentDate().year();
}

void TfrmCadFeriado::BuildYear()
{
    const int year = Year();
    lblAno->setText(QString::number(year));
    edtData->SetDefaultYear(year);
    const TControlsHold hold(FIXO); // the grid takes the year's holidays at once
    // FIXO is read-only for the user, so the lock is lifted just for this refill. Locals are
    // destroyed in reverse order: the lift ends before the hold on the grid does.
    const TReadOnlyLift lift(FIXO);
    FIXO->EmptyTable();
    for (const TFeriadoFixo &f : FeriadosFixos(year)) {
        FIXO->Append();
        FIXO->FieldByName(QStringLiteral("Data"))->SetAsDate(f.Data);
        FIXO->FieldByName(QStringLiteral("Desc"))->SetAsString(f.Desc);
        FIXO->Post();
    }
    // The appends leave the cursor on the last holiday; the table should open at the start of the
    // year.
    FIXO->First();
}

void TfrmCadFeriado::ChangeYear(int delta)
{
    TCmSQLGlobals *g = FeriadoGlobals();
    if (!g)
        return;
    // Moves by months so that the day stays valid: from 29 February 2024 one year back, addMonths
    // gives 28 February 2023.
    g->DataAtual().SetData(g->DataAtual().Data().date().addMonths(12 * delta));
    // Must follow the change of the date, because BuildYear gets its year from there. FERIADO is
    // then closed and opened so that its rows are read again under the new date.
    BuildYear();
    TDataSet *ds = dmTarvix->FERIADO;
    ds->Close();
    ds->Open();
    UpdateButtons();
}

// Any value other than 1 and 2 hides both pairs, which covers type 3 as well as the 0 that callers
// pass for an empty or unreadable type.
void TfrmCadFeriado::ShowByType(int type)
{
    lblUF->setVisible(type == 1);
    edtUF->setVisible(type == 1);
    lblCidade->setVisible(type == 2);
    edtCidade->setVisible(type == 2);
}

void TfrmCadFeriado::RecordChanged()
{
    TDataSet *ds = dmTarvix ? dmTarvix->FERIADO : nullptr;
    // A closed dataset or a null type is treated as type 0, so the method can also run while
    // FERIADO is being reopened.
    TField *type = ds && ds->Active() ? ds->FindField(QStringLiteral("TIPO")) : nullptr;
    ShowByType(type && !type->IsNull() ? type->AsInteger() : 0);
    TClsAreaDBGridForm::RecordChanged();
}

void TfrmCadFeriado::EnterEditMode()
{
    // ChangeYear closes FERIADO, which would take the dataset away from under the record being
    // typed; hence the year buttons are off until LeaveEditMode.
    TClsAreaDBGridForm::EnterEditMode();
    // The year stays while a holiday is edited.
    CmButton1->setEnabled(false);
    CmButton2->setEnabled(false);
}

void TfrmCadFeriado::LeaveEditMode()
{
    TClsAreaDBGridForm::LeaveEditMode();
    CmButton1->setEnabled(true);
    CmButton2->setEnabled(true);
}

void TfrmCadFeriado::edtTipoChange()
{
    bool ok = false;
    // Just the first character counts, so a text that begins with "2" and goes on with a
    // description still gives 2. An empty text or a letter gives 0.
    const int type = edtTipo->text().trimmed().left(1).toInt(&ok);
    ShowByType(ok ? type : 0);
}

void TfrmCadFeriado::DataSetBeforePost(TDataSet *dataSet)
{
    // A field is written only when upper case differs from what it holds, so one already in upper
    // case is not touched, and a null stays null. This runs before the base method, which then
    // sees the final texts.
    for (const char *name : {"UF", "CIDADE"})
        if (TField *f = dataSet->FindField(QLatin1String(name)); f && !f->IsNull())
            if (const QString upper = f->AsString().toUpper(); upper != f->AsString())
                f->SetAsString(upper);
    TClsAreaDBGridForm::DataSetBeforePost(dataSet);
}

} // namespace tarvix
