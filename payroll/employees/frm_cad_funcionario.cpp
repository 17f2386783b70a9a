/*
 * Keeps the employees of the client chosen in the master selector: one dataset on FUNCIONARIO,
 * filtered by that client, feeds a grid and a set of edits laid out in code. The constructor makes
 * the dataset and the controls, and FormCreate then binds them and names the rule class. On
 * saving, GetCanPost first writes the client, the worker category and the registration into the
 * record, then asks the base form, and marks the origin only if it agrees. The worker category
 * edit is bound to no column, so the record events load and clear it by hand. The client lookup is
 * shared with the rest of the program: FormShow narrows it to active clients and FormClose widens
 * it again.
 */
#include "payroll/employees/frm_cad_funcionario.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "controls/areas/cm_area.h"
#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_date.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/lookup/tavin_list.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_datasource.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/sql_values.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/data/fields.h"
#include "payroll/employees/funcionarios.h"
#include "registry/core/dataset_builder.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/required_modules.h"

namespace tarvix {

namespace {

// The record being saved and its values before the edit.
TDadosFuncionario dadosDe(TDataSet *data, bool old)
{
    // Reads a column as it stands or as it was before the edit, by the flag given to dadosDe, so
    // the same code fills both records that the validators compare.
    const auto value = [&](const char *name) {
        TField *f = data->FieldByName(QLatin1String(name));
        return (old ? f->OldValue() : f->Value()).toString();
    };
    TDadosFuncionario d;
    // Read outside the helper above, so CLIENTEID is the current one even in the record of old
    // values.
    d.CLIENTEID = data->FieldByName(QStringLiteral("CLIENTEID"))->AsInteger();
    d.MATRICULA = value("MATRICULA");
    d.NOME = value("NOME");
    d.NUMERO_CTPS = value("NUMERO_CTPS");
    d.SERIE_CTPS = value("SERIE_CTPS");
    d.PIS_PASEP = value("PIS_PASEP");
    d.CATEGORIA_TRAB = value("CATEGORIA_TRAB");
    return d;
}

// Another stored row of FUNCIONARIO with these values: the employee being saved does not count.
TExisteRegistro existeEm(TCmDataSet *data)
{
    // Gives the validators a way to look for duplicates without knowing the database. The field
    // names are joined with ";", so CLIENTEID and MATRICULA become "CLIENTEID;MATRICULA", and the
    // values must come in the same order. The count runs in the dataset's own transaction. The
    // function keeps only the pointer to the dataset, so it must not outlive it.
    return [data](const QStringList &campos, const QVariantList &valores) {
        return CountMatchingRows(data->Transaction(), QStringLiteral("FUNCIONARIO"), campos.join(QLatin1Char(';')),
                                 valores, OwnRowOf(data, QStringLiteral("FUNCIONARIO")));
    };
}

void addEmployeeError(TCmErrors &errors, const QString &message, const QString &field, const QString &control)
{
    // The validators answer with the text of the refusal, and an empty text means the value
    // passed, so their result can be handed here without a test at each call.
    if (!message.isEmpty())
        AddEvalError(errors, message, {}, kEvalCode, kEvalError, QStringLiteral("FUNCIONARIO"), control,
                     &TfrmCadFuncionario::staticMetaObject);
}

// False without a dataset, so a rule evaluated outside a record does nothing.
bool inserindo(const TEvalInfo &info) { return info.DataSet && info.DataSet->State() == dsInsert; }
// True for a new record as well as a changed one; a rule that must tell the two apart asks
// inserindo too.
bool editando(const TEvalInfo &info)
{
    return info.DataSet && (info.DataSet->State() == dsInsert || info.DataSet->State() == dsEdit);
}

// The small picture beside each field that the SEFIP import fills.
QPixmap SefipPicture()
{
    QPixmap pixmap(14, 14);
    // A new pixmap has undefined contents; without this the corners outside the rounded square
    // would show garbage.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0, 70, 140));
    painter.setBrush(QColor(40, 120, 200));
    // The half-pixel offset makes the one-pixel border fall on whole pixels: the path runs from
    // 0.5 to 13.5, and half the pen on either side fills exactly 0 to 14.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 13, 13), 3, 3);
    painter.setPen(QPen(Qt::white, 1.6));
    // An arrow into a tray: brought in from the file.
    painter.drawLine(QPointF(7, 3), QPointF(7, 9));
    painter.drawLine(QPointF(4.5, 6.5), QPointF(7, 9));
    painter.drawLine(QPointF(9.5, 6.5), QPointF(7, 9));
    painter.drawLine(QPointF(3.5, 11), QPointF(10.5, 11));
    return pixmap;
}

} // namespace

TEvalCadFuncionario::TEvalCadFuncionario()
{
    // The rule reads the whole record, not just the registration: the validator gets the current
    // values, whether the record is new, the values before the edit and the duplicate search.
    // Outside insert and edit there is nothing being saved, so it leaves at once.
    AddRule(QStringLiteral("MATRICULA"), [](TEvalInfo &info, TCmErrors &errors) {
        if (!editando(info))
            return;
        auto *data = qobject_cast<TCmDataSet *>(info.DataSet);
        addEmployeeError(errors,
                         ValidarMatriculaFuncionario(dadosDe(data, false), inserindo(info), dadosDe(data, true),
                                                     existeEm(data)),
                         QStringLiteral("MATRICULA"), QStringLiteral("edtMatricula"));
    });
    const std::pair<const char *, const char *> required[] = {
        {"NOME", "edtNome"}, {"NUMERO_CTPS", "edtNumCTPS"}, {"SERIE_CTPS", "edtSerieCTPS"}};
    for (const auto &[field, control] : required) {
        // The rule runs long after this loop has ended, so it captures its own copies of the two
        // names.
        const QString name = QLatin1String(field), edit = QLatin1String(control);
        // Needs only the text under evaluation, not the record, so unlike the rules for MATRICULA
        // and PIS_PASEP it does not look at the dataset or its state.
        AddRule(name, [name, edit](TEvalInfo &info, TCmErrors &errors) {
            addEmployeeError(errors, ValidarObrigatorioFuncionario(name, EvalInfoText(info)), name, edit);
        });
    }
    // Works as the rule for MATRICULA does, with the old values beside the new and the same
    // duplicate search.
    AddRule(QStringLiteral("PIS_PASEP"), [](TEvalInfo &info, TCmErrors &errors) {
        if (!editando(info))
            return;
        auto *data = qobject_cast<TCmDataSet *>(info.DataSet);
        addEmployeeError(errors,
                         ValidarPisFuncionario(dadosDe(data, false), inserindo(info), dadosDe(data, true),
                                               existeEm(data)),
                         QStringLiteral("PIS_PASEP"), QStringLiteral("edtPis"));
    });
}

TfrmCadFuncionario::TfrmCadFuncionario(QWidget *owner) : TClsAreaMasterDetailGridForm(owner)
{
    setObjectName(QStringLiteral("frmCadFuncionario"));
    FUNCIONARIO = new TCmDataSet(this);
    FUNCIONARIO->SetName(QStringLiteral("FUNCIONARIO"));
    // Here :ID is the client's, supplied by the data source set below; in the refresh statement
    // that follows, :ID is the employee's own.
    FUNCIONARIO->SetSelectSQL(QStringLiteral("select * from FUNCIONARIO where CLIENTEID = :ID"));
    FUNCIONARIO->SetRefreshSQL(QStringLiteral("select * from FUNCIONARIO where ID = :ID"));
    // ATUALIZACAO_COMP and MOTIVO are left out here and in the update: RecordChanged shows them,
    // but this form does not write them. A column added to the form must be added to both
    // statements, or what is typed in it is not stored.
    FUNCIONARIO->SetInsertSQL(QStringLiteral(
        "insert into FUNCIONARIO (ID, CLIENTEID, MATRICULA, NOME, NASCIMENTO, PIS_PASEP, ADMISSAO, RESCISAO, "
        "NUMERO_CTPS, SERIE_CTPS, CATEGORIA_TRAB, ENDERECO_COMPLETO, BAIRRO, CIDADE, CEP, ESTADO, AFASTAMENTO, "
        "ORIGEM) values (:ID, :CLIENTEID, :MATRICULA, :NOME, :NASCIMENTO, :PIS_PASEP, :ADMISSAO, :RESCISAO, "
        ":NUMERO_CTPS, :SERIE_CTPS, :CATEGORIA_TRAB, :ENDERECO_COMPLETO, :BAIRRO, :CIDADE, :CEP, :ESTADO, "
        ":AFASTAMENTO, :ORIGEM)"));
    // The row is found by the ID it had before the edit, as in the deletion.
    FUNCIONARIO->SetModifySQL(QStringLiteral(
        "update FUNCIONARIO set CLIENTEID = :CLIENTEID, MATRICULA = :MATRICULA, NOME = :NOME, NASCIMENTO = "
        ":NASCIMENTO, PIS_PASEP = :PIS_PASEP, ADMISSAO = :ADMISSAO, RESCISAO = :RESCISAO, NUMERO_CTPS = "
        ":NUMERO_CTPS, SERIE_CTPS = :SERIE_CTPS, CATEGORIA_TRAB = :CATEGORIA_TRAB, ENDERECO_COMPLETO = "
        ":ENDERECO_COMPLETO, BAIRRO = :BAIRRO, CIDADE = :CIDADE, CEP = :CEP, ESTADO = :ESTADO, AFASTAMENTO = "
        ":AFASTAMENTO, ORIGEM = :ORIGEM where ID = :OLD_ID"));
    FUNCIONARIO->SetDeleteSQL(QStringLiteral("delete from FUNCIONARIO where ID = :OLD_ID"));
    FUNCIONARIO->SetDataSource(RequiredDmCommon().dsCLIENTE_LKP);
    // The calculated field is added to the employee's shared field list; OnCalcFields and the grid
    // find it by name, so it must be declared here.
    DeclareFields(FUNCIONARIO, TdmTarvix::EmployeeFieldList() << QStringLiteral("calcCATEGORIATRAB:c"));
    FUNCIONARIO->SetFieldLabels(TdmTarvix::EmployeeFieldLabels());
    // Goes from the stored code to its group and from the group to its name, so the grid shows a
    // readable category. It works only on the dataset it is given, whose current record is the one
    // being calculated.
    FUNCIONARIO->OnCalcFields = [](TDataSet *d) {
        d->FieldByName(QStringLiteral("calcCATEGORIATRAB"))
            ->SetAsString(TdmTarvix::WorkerGroupName(
                TdmTarvix::WorkerCategoryToGroup(d->FieldByName(QStringLiteral("CATEGORIA_TRAB"))->AsString())));
    };
    dsFUNCIONARIO = new TDataSource(this);
    dsFUNCIONARIO->SetDataSet(FUNCIONARIO);

    auto *grid = new QGridLayout(Area);
    int row = 0;
    // Label, control and, for what the SEFIP import writes, its picture.
    const QPixmap sefip = SefipPicture();
    // Each of the two form columns takes three grid columns, for label, control and picture:
    // column 0 uses 0 to 2, column 1 uses 3 to 5. The row is captured by reference, so each ++row
    // below moves the next controls down. The control needs its object name before the call,
    // because the picture is decided by it.
    const auto place = [&](QWidget *control, const QString &label, int column) {
        grid->addWidget(new QLabel(label, Area), row, column * 3);
        grid->addWidget(control, row, column * 3 + 1);
        if (control->objectName() == QLatin1String("lblMotivo"))
            return;
        auto *picture = new QLabel(Area);
        picture->setObjectName(QStringLiteral("imgSefip"));
        picture->setPixmap(sefip);
        picture->setToolTip(QStringLiteral("Importado da SEFIP"));
        grid->addWidget(picture, row, column * 3 + 2);
    };
    const auto edit = [&](const QString &name, bool upperCase) {
        auto *e = new TCmTavinEdit(Area);
        e->setObjectName(name);
        if (upperCase)
            e->SetCharCase(ecUpperCase);
        return e;
    };
    const auto date = [&](const QString &name) {
        auto *e = new TCmTavinDate(Area);
        e->setObjectName(name);
        return e;
    };
    edtMatricula = edit(QStringLiteral("edtMatricula"), false);
    edtNome = edit(QStringLiteral("edtNome"), true);
    place(edtMatricula, QStringLiteral("Matrícula"), 0);
    place(edtNome, QStringLiteral("Nome"), 1);
    ++row;
    // The object name is "edtPis", spelled as in the PIS_PASEP rule, though the member is edtPIS;
    // a rule's error names its control by this text, so the two must change together.
    edtPIS = edit(QStringLiteral("edtPis"), false);
    edtSerieCTPS = edit(QStringLiteral("edtSerieCTPS"), false);
    place(edtPIS, QStringLiteral("PIS PASEP"), 0);
    place(edtSerieCTPS, QStringLiteral("Série CTPS"), 1);
    ++row;
    edtNumCTPS = edit(QStringLiteral("edtNumCTPS"), false);
    edtEnd = edit(QStringLiteral("edtEnd"), true);
    place(edtNumCTPS, QStringLiteral("Núm.CTPS"), 0);
    place(edtEnd, QStringLiteral("Endereço"), 1);
    ++row;
    edtBairro = edit(QStringLiteral("edtBairro"), true);
    edtCidade = edit(QStringLiteral("edtCidade"), true);
    place(edtBairro, QStringLiteral("Bairro"), 0);
    place(edtCidade, QStringLiteral("Cidade"), 1);
    ++row;
    edtUF = edit(QStringLiteral("edtUF"), true);
    edtCEP = edit(QStringLiteral("edtCEP"), false);
    place(edtUF, QStringLiteral("UF"), 0);
    place(edtCEP, QStringLiteral("CEP"), 1);
    ++row;
    edtNascimento = date(QStringLiteral("edtNascimento"));
    edtAdmissao = date(QStringLiteral("edtAdmissao"));
    place(edtNascimento, QStringLiteral("Nascimento"), 0);
    place(edtAdmissao, QStringLiteral("Admissão"), 1);
    ++row;
    edtRescisao = date(QStringLiteral("edtRescisao"));
    edtAfastamento = date(QStringLiteral("edtAfastamento"));
    place(edtRescisao, QStringLiteral("Rescisão"), 0);
    place(edtAfastamento, QStringLiteral("Afastamento"), 1);
    ++row;
    lblMotivo = new QLabel(Area);
    lblMotivo->setObjectName(QStringLiteral("lblMotivo"));
    // Read only, browsing and editing alike: shown as the category's description is, not boxed
    // as an edit would be.
    lblMotivo->setFrameShape(QFrame::NoFrame);
    lblMotivo->setFocusPolicy(Qt::NoFocus);
    edtCategoriaTrab = new TCmTavinEdit(Area);
    edtCategoriaTrab->setObjectName(QStringLiteral("edtCategoriaTrab"));
    // One character is enough for the group, "1" to "4"; the finer code of CATEGORIA_TRAB is never
    // typed here.
    edtCategoriaTrab->setMaxLength(1);
    // Not bound to a column: it chooses the group of CATEGORIA_TRAB's finer codes, so its lines
    // are its own.
    UsePickList(edtCategoriaTrab, {QStringLiteral("1 - Funcionário"), QStringLiteral("2 - Sócio"),
                                   QStringLiteral("3 - Autônomo"), QStringLiteral("4 - Cooperado")});
    pnlCategoriaTrab = new QLabel(Area);
    pnlCategoriaTrab->setObjectName(QStringLiteral("pnlCategoriaTrab"));
    pnlCategoriaTrab->setMinimumWidth(120);
    edtCategoriaTrab->SetCmPanel(pnlCategoriaTrab);
    auto *category = new QHBoxLayout;
    category->setContentsMargins(0, 0, 0, 0);
    edtCategoriaTrab->setMaximumWidth(40);
    category->addWidget(edtCategoriaTrab);
    category->addWidget(pnlCategoriaTrab, 1);
    place(lblMotivo, QStringLiteral("Motivo afastamento"), 0);
    // Placed by hand because the cell holds a layout of two widgets and the helper takes a single
    // one. Grid columns 3, 4 and 5 are the ones it would use for form column 1.
    grid->addWidget(new QLabel(QStringLiteral("Categoria Trabalhador"), Area), row, 3);
    grid->addLayout(category, row, 4);
    {
        auto *picture = new QLabel(Area);
        picture->setObjectName(QStringLiteral("imgSefip"));
        picture->setPixmap(sefip);
        picture->setToolTip(QStringLiteral("Importado da SEFIP"));
        grid->addWidget(picture, row, 5);
    }
    ++row;
    lblStatusOrigem = new QLabel(Area);
    lblStatusOrigem->setObjectName(QStringLiteral("lblStatusOrigem"));
    lblStatusOrigem->setWordWrap(true);
    // Spans all six grid columns, the two groups of three.
    grid->addWidget(lblStatusOrigem, row, 0, 1, 6);
}

void TfrmCadFuncionario::FormCreate()
{
    SetCaptions(QStringLiteral("Funcionário"), QStringLiteral("Funcionários"), gnMale);
    SetActiveDataSource(dsFUNCIONARIO);
    // The same source that supplies the dataset's :ID, so the client that ClienteAtual reports is
    // the one whose employees are listed.
    SetMasterDataSource(RequiredDmCommon().dsCLIENTE_LKP);
    SetSelectorFields(ClientLookupFields());
    SetOrderFields(QStringLiteral("MATRICULA;NOME"));
    SetUseIDPrimaryKey(true);
    // edtCategoriaTrab is absent on purpose: it holds a group, not the column's code.
    // RecordChanged fills it and GetCanPost turns it back into a code.
    const std::pair<TCmTavinCustom *, const char *> bindings[] = {
        {edtMatricula, "MATRICULA"}, {edtNome, "NOME"},       {edtPIS, "PIS_PASEP"},
        {edtSerieCTPS, "SERIE_CTPS"}, {edtNumCTPS, "NUMERO_CTPS"}, {edtEnd, "ENDERECO_COMPLETO"},
        {edtBairro, "BAIRRO"},       {edtCidade, "CIDADE"},    {edtUF, "ESTADO"},
        {edtCEP, "CEP"},             {edtNascimento, "NASCIMENTO"}, {edtAdmissao, "ADMISSAO"},
        {edtRescisao, "RESCISAO"},   {edtAfastamento, "AFASTAMENTO"},
    };
    for (const auto &[control, field] : bindings) {
        control->SetDataSource(dsFUNCIONARIO);
        control->SetDataField(QLatin1String(field));
    }
    CMEVALUATE->GetEvalClass = [](TEvalClass &cls) { cls = EvalClassOf<TEvalCadFuncionario>(); };
    if (gridActiveDataSet)
        SetGridColumns(gridActiveDataSet, {{QStringLiteral("MATRICULA"), QStringLiteral("Matrícula"), 80},
                                           {QStringLiteral("NOME"), QStringLiteral("Nome"), 260},
                                           {QStringLiteral("NUMERO_CTPS"), QStringLiteral("Núm.CTPS"), 70},
                                           {QStringLiteral("SERIE_CTPS"), QStringLiteral("Série CTPS"), 70},
                                           {QStringLiteral("PIS_PASEP"), QStringLiteral("PIS PASEP"), 110},
                                           {QStringLiteral("calcCATEGORIATRAB"), QStringLiteral("Categoria Trab."), 110}});
}

// The ID of the selected client, or 0 when there is no master dataset, it is closed or it has no
// rows. FormClose takes 0 as no client and then stores nothing.
int TfrmCadFuncionario::ClienteAtual() const
{
    TDataSet *master = MasterDataSet();
    return master && master->Active() && !master->IsEmpty() ? master->FieldByName(QStringLiteral("ID"))->AsInteger()
                                                            : 0;
}

void TfrmCadFuncionario::FormShow()
{
    // Changes the lookup that other forms use too; FormClose must undo it.
    RequiredDmCommon().SetActiveClientsOnly(true);
}

void TfrmCadFuncionario::FormClose(TCloseAction &action)
{
    // Remembers the client for this user and module. It is done before the base closes the form,
    // while the master still stands on the client, and so also when the user then decides to stay.
    if (ClsDBDataModule && ClsDBDataModule->CmSQLGlobals() && ClienteAtual() > 0)
        ClsDBDataModule->SetParamFor(QStringLiteral("APELIDO"), QString::number(ClienteAtual()),
                                     ClsDBDataModule->CmSQLGlobals()->Usuario(),
                                     QString::number(ClsDBDataModule->CmSQLGlobals()->ModuloID()));
    // The record being typed is asked about (and given up) first: the clients' filter changed
    // under it would post it on the way.
    TClsAreaMasterDetailGridForm::FormClose(action);
    // With caNone the form stays open and still needs the active clients only. Here dmCommon is
    // tested instead of required, so closing works without it.
    if (dmCommon && action != caNone)
        dmCommon->SetActiveClientsOnly(false);
}

// Completes the record before the base form judges it, so its checks see the final values and not
// just what was typed.
bool TfrmCadFuncionario::GetCanPost()
{
    if (FUNCIONARIO->State() == dsInsert || FUNCIONARIO->State() == dsEdit) {
        TDadosFuncionario dados = dadosDe(FUNCIONARIO, false);
        // The category from before the edit goes along with the group typed now, since the group
        // alone is coarser than the stored code. A new record has no earlier one and passes an
        // empty text.
        const QString categoriaAnterior =
            FUNCIONARIO->State() == dsInsert ? QString()
                                             : FUNCIONARIO->FieldByName(QStringLiteral("CATEGORIA_TRAB"))->OldValue().toString();
        PrepararFuncionario(dados, ClienteAtual(), categoriaAnterior, edtCategoriaTrab->Text().trimmed());
        // Only these three fields go back to the record; anything else PrepararFuncionario changed
        // in its copy would be lost, so a new prepared field needs its own line here.
        FUNCIONARIO->FieldByName(QStringLiteral("CLIENTEID"))->SetAsInteger(dados.CLIENTEID);
        FUNCIONARIO->FieldByName(QStringLiteral("CATEGORIA_TRAB"))->SetValue(dados.CATEGORIA_TRAB);
        FUNCIONARIO->FieldByName(QStringLiteral("MATRICULA"))->SetValue(dados.MATRICULA);
    }
    const bool allowed = TClsAreaMasterDetailGridForm::GetCanPost();
    // Set after the base has agreed, so a refused save leaves the origin as it was. An employee
    // that had another origin becomes "D" once saved through this form.
    if (allowed)
        FUNCIONARIO->FieldByName(QStringLiteral("ORIGEM"))->SetValue(QStringLiteral("D"));
    return allowed;
}

void TfrmCadFuncionario::NewRecord()
{
    TClsAreaMasterDetailGridForm::NewRecord();
    // No column refreshes this edit, so without the clearing a new employee would start with the
    // group of the one shown before, and GetCanPost would take it as typed.
    edtCategoriaTrab->SetText(QString());
}

void TfrmCadFuncionario::CancelRecord()
{
    TClsAreaMasterDetailGridForm::CancelRecord();
    edtCategoriaTrab->SetText(QString());
}

void TfrmCadFuncionario::DeleteRecord()
{
    TClsAreaMasterDetailGridForm::DeleteRecord();
    edtCategoriaTrab->SetText(QString());
}

QString TfrmCadFuncionario::GetDeleteLogText()
{
    // Logged by the deletion itself, once it succeeded, as every register's deletion is.
    if (!FUNCIONARIO->Active() || FUNCIONARIO->IsEmpty())
        return TClsAreaMasterDetailGridForm::GetDeleteLogText();
    // Reads the current record, so the text must be asked for while the deleted employee is still
    // the current one. Client 12 and registration 345 give "Excluído - Cód. Cliente: 12 Matricula:
    // 345".
    return QStringLiteral("Excluído - Cód. Cliente: ") + edtKeySelector->text() + QStringLiteral(" Matricula: ") +
           FUNCIONARIO->FieldByName(QStringLiteral("MATRICULA"))->AsString();
}

// Fills what no binding fills: the origin line, the reason for leave and the category group. With
// no record there are no field values to read, so it leaves before reaching them.
void TfrmCadFuncionario::RecordChanged()
{
    TClsAreaMasterDetailGridForm::RecordChanged();
    if (!FUNCIONARIO->Active() || FUNCIONARIO->IsEmpty()) {
        lblStatusOrigem->clear();
        edtCategoriaTrab->SetText(QString());
        return;
    }
    lblStatusOrigem->setText(RotuloOrigem(FUNCIONARIO->FieldByName(QStringLiteral("ORIGEM"))->AsString(),
                                          FUNCIONARIO->FieldByName(QStringLiteral("ATUALIZACAO_COMP"))->AsDateTime().date()));
    lblMotivo->setText(TdmTarvix::SefipMovementText(FUNCIONARIO->FieldByName(QStringLiteral("MOTIVO"))->AsString()));
    // Reduces the stored code to its group, the same step the grid's calculated field takes, so
    // the edit and the grid agree.
    const QString group =
        TdmTarvix::WorkerCategoryToGroup(FUNCIONARIO->FieldByName(QStringLiteral("CATEGORIA_TRAB"))->AsString());
    edtCategoriaTrab->SetText(group);
}

// The origin line and the group belong to an employee of the previous client, so they are emptied
// when the client changes.
void TfrmCadFuncionario::MasterChanged()
{
    TClsAreaMasterDetailGridForm::MasterChanged();
    lblStatusOrigem->clear();
    edtCategoriaTrab->SetText(QString());
}

} // namespace tarvix
