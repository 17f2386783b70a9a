/*
 * Builds and runs the window that edits the settings of one client on three pages: taxes, payroll
 * entries with their places, and documents used to recognise files. The settings are columns of
 * the CLIENTE row, read and updated through CLIENTE_COMPLEMENTO, which follows the client chosen
 * in the shared look-up. Places and documents are edited in two tables in memory. Places are saved
 * through the callbacks in placeRows_, against the list last read, while documents are turned into
 * JSON and put into a column of the record just before it is posted. The constructor has to run
 * before FormCreate, which configures the controls and data sets made there.
 */
#include "registry/clientcfg/frm_cad_configuracao_cliente.h"

#include <memory>
#include <utility>

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "controls/areas/cm_area.h"
#include "controls/buttons/cm_button.h"
#include "controls/common/digit_keys.h"
#include "controls/edits/lookup_row.h"
#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_date.h"
#include "controls/grid/cm_column.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/simple/cm_check_box.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_datasource.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/sql_values.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "forms/menu/feature_windows.h"
#include "forms/validation/errors_form.h"
#include "platform/data/datasource.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"
#include "registry/clientcfg/client_config.h"
#include "registry/clients/import_markers.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/required_modules.h"
#include "platform/data/dataset.h"

namespace tarvix {

namespace {

const QMetaObject *const kConfigForm = &TfrmCadConfiguracaoCliente::staticMetaObject;
// One code for all errors raised by AddConfigErrors; they are told apart by field, control and
// text.
constexpr int kConfigEvalCode = 10007001;

QString DirSistema()
{
    // Empty without a data module. The validation rules and the visibility of the group fields
    // both depend on this value.
    return ClsDBDataModule ? ClsDBDataModule->GetParamFor(QStringLiteral("DIR_SISTEMA"), QString(), QStringLiteral("8"))
                           : QString();
}

// The user and module the last client is kept for.
QString ConfigUserKey()
{
    const TCmSQLGlobals *g = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
    return g ? QString::number(g->UsuarioID()) : QString();
}

QString ConfigModuleKey()
{
    // FormClose stores the last client under this key and the user key, and OpenActiveDataSet
    // reads it back under the same two. If one side built them differently, the client would not
    // be found again.
    const TCmSQLGlobals *g = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
    return g ? g->Modulo() : QStringLiteral("8");
}

// A missing data set, a missing column and a null value all come out as an invalid QVariant, so
// the rules see "not filled in" in one form and can tell it from a stored 0.
QVariant FieldValue(TDataSet *ds, const char *name)
{
    TField *f = ds ? ds->FindField(QLatin1String(name)) : nullptr;
    return f && !f->IsNull() ? f->Value() : QVariant();
}

QString ConfigFieldText(TDataSet *ds, const char *name)
{
    // FindField gives null for a column that is not there, and the text is then empty like that of
    // an unfilled one.
    TField *f = ds ? ds->FindField(QLatin1String(name)) : nullptr;
    return f ? f->AsString() : QString();
}

// The settings of the record being edited, as the rules read them.
TClientConfig ConfigOf(TDataSet *ds)
{
    TClientConfig c;
    c.CODIGO_GRUPO_CAE = FieldValue(ds, "CODIGO_GRUPO_CAE");
    c.CODIGO_GRUPO_ICMS_ST = FieldValue(ds, "CODIGO_GRUPO_ICMS_ST");
    c.CODIGO_GRUPO_ISS = FieldValue(ds, "CODIGO_GRUPO_ISS");
    c.APONTAMENTO_UTILIZA = ConfigFieldText(ds, "APONTAMENTO_UTILIZA");
    // A start that is not filled in stays an invalid QDate, which the rules can tell from a real
    // date.
    const QVariant start = FieldValue(ds, "APONTAMENTO_INICIO");
    c.APONTAMENTO_INICIO = start.isValid() ? start.toDate() : QDate();
    c.APONTAMENTO_DIA_LIMITE = FieldValue(ds, "APONTAMENTO_DIA_LIMITE");
    c.APONTAMENTO_DIA_NOTIFICACAO = FieldValue(ds, "APONTAMENTO_DIA_NOTIFICACAO");
    return c;
}

// The rules of one control: the window's rules run over the record and those that point at the
// control are kept, so each message lands on its field in the rules' order.
void AddConfigErrors(TEvalInfo &info, TCmErrors &errors, const QString &field, const QString &control)
{
    // The transaction needed for the group checks comes from TCmDataSet. With another kind of data
    // set no rule is run and no error is added.
    auto *ds = qobject_cast<TCmDataSet *>(info.DataSet);
    if (!ds)
        return;
    TOrvIBTransaction *transaction = ds->Transaction();
    // Makes one checker per table: exists("GRUPO_CAE") returns a function that counts the rows
    // with a given code, within the record's own transaction. The table name is captured as a bare
    // pointer, which holds because string literals are passed. The key column is chosen by that
    // name, and whatever is not GRUPO_CAE is searched by CODIGO_GRUPO_ISS, so a third table would
    // need a case of its own.
    const auto exists = [transaction](const char *table) {
        return [transaction, table](int code) {
            return CountMatchingRows(transaction, QLatin1String(table),
                                     QLatin1String(table) == QLatin1String("GRUPO_CAE") ? QStringLiteral("CODIGO_GRUPO_CAE")
                                                                                        : QStringLiteral("CODIGO_GRUPO_ISS"),
                                     code);
        };
    };
    // The whole set of rules runs once per registered control and the messages for other controls
    // are dropped. A message whose control is not registered in TEvalCadConfiguracaoCliente is
    // therefore not reported from here.
    for (const TConfigMessage &m : ValidarConfiguracao(ConfigOf(ds), DirSistema(), exists("GRUPO_CAE"), exists("GRUPO_ISS")))
        if (m.Control == control)
            AddEvalError(errors, m.Text, {}, kConfigEvalCode, kEvalError, field, control, kConfigForm);
}

// The parent widget owns the edit. The object name matters beyond look-up: for the fields with
// rules it has to equal the control name used in the messages.
TCmTavinEdit *BoundEdit(QWidget *parent, const char *name, const char *field, TDataSource *source)
{
    auto *edit = new TCmTavinEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->SetDataSource(source);
    edit->SetDataField(QLatin1String(field));
    return edit;
}

// yes and no are the texts the column stores for a ticked and an unticked box. The columns differ:
// UTILIZA_QUOTA holds "1" or "0", CONSOLIDAR_MAT_FIL holds "S" or "N", so the caller must pass the
// pair its column uses.
TCmCheckBox *BoundBox(QWidget *parent, const QString &caption, const char *field, TDataSource *source,
                      const char *yes, const char *no)
{
    auto *box = new TCmCheckBox(parent);
    box->SetDataSource(source);
    box->SetDataField(QLatin1String(field));
    box->SetValueForTrue(QLatin1String(yes));
    box->SetValueForFalse(QLatin1String(no));
    box->SetCaption(caption);
    return box;
}

void AddColumn(TCmDBGrid *grid, const char *field, const QString &title, int width)
{
    TCmColumn *column = grid->Columns().Add();
    column->SetFieldName(QLatin1String(field));
    column->SetTitleCaption(title);
    column->SetWidth(width);
}

} // namespace

TEvalCadConfiguracaoCliente::TEvalCadConfiguracaoCliente()
{
    // Pairs a column with the object name of its control. The name has to match the one set in the
    // window's constructor and the one in the messages of ValidarConfiguracao, since
    // AddConfigErrors keeps a message only when the names are equal.
    const std::pair<const char *, const char *> rules[] = {
        {"CODIGO_GRUPO_CAE", "edtGrupoCAE"},
        {"CODIGO_GRUPO_ICMS_ST", "edtGrupoICMSST"},
        {"CODIGO_GRUPO_ISS", "edtGrupoISS"},
        {"APONTAMENTO_INICIO", "edtDataInicio"},
        {"APONTAMENTO_DIA_LIMITE", "edtLimite"},
        {"APONTAMENTO_DIA_NOTIFICACAO", "edtNotifica"},
    };
    for (const auto &[field, control] : rules) {
        // The names are copied into strings that the rule takes by value, because it runs after
        // this loop has ended. It also avoids capturing the structured bindings themselves, which
        // C++ does not allow before C++20.
        const QString name = QLatin1String(field), edit = QLatin1String(control);
        AddRule(name, [name, edit](TEvalInfo &info, TCmErrors &errors) { AddConfigErrors(info, errors, name, edit); });
    }
}

// Makes the data sets, the pages with their controls and the connections. Captions, permissions,
// look-up windows and the evaluation class are left to FormCreate.
TfrmCadConfiguracaoCliente::TfrmCadConfiguracaoCliente(QWidget *owner) : TClsAreaMasterDetailForm(owner)
{
    // the client look-up and the groups are the shared modules'
    TdmCommon &common = RequiredDmCommon();
    TdmTarvix &tarvix = RequiredDmTarvix();
    setObjectName(QStringLiteral("frmCadConfiguracaoCliente"));
    resize(780, 600);

    CLIENTE_COMPLEMENTO = new TCmDataSet(this);
    CLIENTE_COMPLEMENTO->SetName(QStringLiteral("CLIENTE_COMPLEMENTO"));
    CLIENTE_COMPLEMENTO->SetFieldLabels(ClientConfigFieldLabels());
    // The columns this window may write. The list goes into both the select and the update, so a
    // column added here is read and saved. Columns such as NOME and CNPJ_CPF are in the select
    // alone, so an update from here leaves them as they are.
    const QString columns = QStringLiteral(
        "IMPORTAR_DADOS, CAE, CI, CODIGO_GRUPO_CAE, CODIGO_GRUPO_ICMS_ST, CODIGO_GRUPO_ISS, UTILIZA_QUOTA, "
        "CONSOLIDAR_MAT_FIL, INSTITUICAO_FINANCEIRA, APONTAMENTO_UTILIZA, APONTAMENTO_INICIO, APONTAMENTO_DIA_LIMITE, "
        "APONTAMENTO_DIA_NOTIFICACAO, DOC_RECONHECIMENTO");
    const QString select = QStringLiteral("select ID, CODIGO, CONTMATIC_APELIDO, NOME, TIPOPESSOA, CNPJ_CPF, UF, CIDADE, "
                                          "ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, CEP, ") +
                           columns + QStringLiteral(" from CLIENTE where ID = :ID");
    CLIENTE_COMPLEMENTO->SetSelectSQL(select);
    // The same statement refreshes a row, so a refreshed record has the same columns as one just
    // opened.
    CLIENTE_COMPLEMENTO->SetRefreshSQL(select);
    QStringList assignments;
    // Each name becomes an assignment: "CAE" gives "CAE = :CAE". The split expects exactly a comma
    // and one blank between names, also where the literal is broken over lines; a second blank
    // would end up inside the parameter name.
    for (const QString &column : columns.split(QStringLiteral(", ")))
        assignments << column + QStringLiteral(" = :") + column;
    // OLD_ID stands for the key as it was read. No insert or delete statement is set here: the
    // window changes clients that already exist.
    CLIENTE_COMPLEMENTO->SetModifySQL(QStringLiteral("update CLIENTE set ") + assignments.join(QStringLiteral(", ")) +
                                      QStringLiteral(" where ID = :OLD_ID"));
    dsCLIENTE_COMPLEMENTO = new TDataSource(this);
    dsCLIENTE_COMPLEMENTO->SetDataSet(CLIENTE_COMPLEMENTO);

    // Working copy of the client's places. Stored places carry their database ID; one added on
    // screen has ID 0 until it is saved and read back.
    LOCAL = new TCmMemoryData(this);
    LOCAL->setObjectName(QStringLiteral("LOCAL"));
    LOCAL->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    LOCAL->FieldDefs().Add(QStringLiteral("CODIGO"), ftString, 20);
    LOCAL->FieldDefs().Add(QStringLiteral("LOCAL"), ftString, 80);
    LOCAL->FieldDefs().Add(QStringLiteral("DESATIVADO"), ftString, 1);
    dsLOCAL = new TDataSource(this);
    dsLOCAL->SetDataSet(LOCAL);
    // The client look-up is the master whose current row supplies :ID, so choosing a client there
    // brings up that client's settings.
    CLIENTE_COMPLEMENTO->SetDataSource(common.dsCLIENTE_LKP);

    DOCUMENTOS = new TCmMemoryData(this);
    DOCUMENTOS->setObjectName(QStringLiteral("DOCUMENTOS"));
    DOCUMENTOS->FieldDefs().Add(QStringLiteral("TIPO_DOC"), ftInteger);
    DOCUMENTOS->FieldDefs().Add(QStringLiteral("DOCUMENTO"), ftString, 60);
    // Holds the type's name for the grid. It is filled wherever a row is appended and left out
    // when Documentos gathers the rows for storing.
    DOCUMENTOS->FieldDefs().Add(QStringLiteral("calcTIPO"), ftString, 20);
    dsDOCUMENTOS = new TDataSource(this);
    dsDOCUMENTOS->SetDataSet(DOCUMENTOS);

    auto *layout = new QVBoxLayout(Area);
    pages = new TCmPageArea(Area);
    pages->setObjectName(QStringLiteral("pages"));
    layout->addWidget(pages);

    // ---- "Impostos"
    auto *taxes = new QWidget(pages);
    auto *form = new QFormLayout(taxes);
    chkImportar = BoundBox(taxes, QStringLiteral("Liberar Acesso ao Tarvix ( área restrita )"), "IMPORTAR_DADOS",
                           dsCLIENTE_COMPLEMENTO, "1", "0");
    chkImportar->setObjectName(QStringLiteral("chkImportar"));
    form->addRow(chkImportar);
    edtCAE = BoundEdit(taxes, "edtCAE", "CAE", dsCLIENTE_COMPLEMENTO);
    form->addRow(QStringLiteral("CNAE ( GARE )"), edtCAE);
    edtCI = BoundEdit(taxes, "edtCI", "CI", dsCLIENTE_COMPLEMENTO);
    form->addRow(QStringLiteral("Contribuinte Individual"), edtCI);
    // One entry per group field, with the member that receives the edit and whether it searches
    // the CAE or the ISS groups. The ICMS ST field searches the CAE groups too, although its own
    // column is CODIGO_GRUPO_ICMS_ST.
    const struct {
        TCmTavinEdit **edit;
        const char *name, *field, *label, *caption;
        bool cae;
    } groups[] = {
        {&edtGrupoCAE, "edtGrupoCAE", "CODIGO_GRUPO_CAE", "Cód. Grupo CAE ( Vencimento ICMS )", "Pesquisa Grupo CAE", true},
        {&edtGrupoICMSST, "edtGrupoICMSST", "CODIGO_GRUPO_ICMS_ST", "Cód. Grupo CAE ( Vencimento ICMS ST )",
         "Pesquisa Grupo CAE", true},
        {&edtGrupoISS, "edtGrupoISS", "CODIGO_GRUPO_ISS", "Cód. Grupo ISS", "Pesquisa Grupo ISS", false},
    };
    // Each group's code with the look-up button and the group's description beside it.
    for (const auto &g : groups) {
        // Drops the three letters "edt": "edtGrupoCAE" gives "GrupoCAE", and from it "btnGrupoCAE"
        // and "pnlGrupoCAE". A name in the table has to keep a prefix of that length.
        const QString name = QLatin1String(g.name).mid(3);
        const TLookUpRow row = MakeLookUpRow(
            taxes, [&](QWidget *line) { return BoundEdit(line, g.name, g.field, dsCLIENTE_COMPLEMENTO); },
            QStringLiteral("btn") + name, QStringLiteral("pnl") + name);
        // The row's edit is the one BoundEdit made in the lambda above, which is why the cast
        // needs no test.
        auto *edit = static_cast<TCmTavinEdit *>(row.Edit);
        edit->setMaximumWidth(110);
        *g.edit = edit;
        edit->SetLookUpDataSet(g.cae ? tarvix.GRUPO_CAE : tarvix.GRUPO_ISS);
        // The key belongs to the group table and not to the client's column, so the edits for ICMS
        // and ICMS ST both look up CODIGO_GRUPO_CAE.
        const QString key = g.cae ? QStringLiteral("CODIGO_GRUPO_CAE") : QStringLiteral("CODIGO_GRUPO_ISS");
        edit->SetLookUpKeyField(key);
        edit->SetLookUpShowFields(key + QStringLiteral(";DESCRICAO"));
        edit->SetLookUpResultField(QStringLiteral("DESCRICAO"));
        edit->SetLookUpCaption(QString::fromUtf8(g.caption));
        // The look-up window's columns named as the user reads them; the groups' data set is the
        // registers' own, so its labels are given back when the look-up closes.
        auto shared = std::make_shared<QList<QPair<QPointer<TField>, QString>>>();
        // Both handlers hold the list through the shared pointer, so it outlives this loop and
        // each edit has a list of its own. Clearing it first keeps labels from an earlier look-up
        // out.
        edit->OnInitDialog = [key, shared](TCmTavinCustom *self) {
            TDataSet *groupsSet = self->LookUpDataSet();
            shared->clear();
            const auto relabel = [&](const QString &name, const QString &label) {
                if (TField *f = groupsSet->FindField(name)) {
                    // The label has to be noted before it is replaced; in the other order the
                    // look-up's own label would be given back as the original.
                    shared->append({f, f->DisplayLabel()});
                    f->SetDisplayLabel(label);
                }
            };
            relabel(key, QStringLiteral("Código"));
            relabel(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"));
        };
        edit->OnCloseDialog = [shared](TCmTavinCustom *) {
            // The QPointer turns null if its field is destroyed while the look-up is open, and
            // such an entry is passed over.
            for (const auto &[field, label] : std::as_const(*shared))
                if (field)
                    field->SetDisplayLabel(label);
            shared->clear();
        };
        auto *label = new QLabel(QString::fromUtf8(g.label), taxes);
        label->setBuddy(edit);
        form->addRow(label, row.Row);
        // Label and row are collected together so that FormCreate can show or hide the whole line
        // and leave no label standing alone.
        groupControls_ << label << row.Row;
    }
    chkQuota = BoundBox(taxes, QStringLiteral("Utiliza quota IRPJ/CSLL"), "UTILIZA_QUOTA", dsCLIENTE_COMPLEMENTO, "1", "0");
    chkConsolidar = BoundBox(taxes, QStringLiteral("Consolidar Impostos das Filiais com a Matriz"), "CONSOLIDAR_MAT_FIL",
                             dsCLIENTE_COMPLEMENTO, "S", "N");
    chkConsolidar->setObjectName(QStringLiteral("chkConsolidar"));
    chkInstituicao = BoundBox(taxes, QStringLiteral("Instituição Financeira ( altera para o dia 20 o vencimento PIS/COFINS )"),
                              "INSTITUICAO_FINANCEIRA", dsCLIENTE_COMPLEMENTO, "S", "N");
    form->addRow(chkQuota);
    form->addRow(chkConsolidar);
    form->addRow(chkInstituicao);
    pages->addTab(taxes, QStringLiteral("Impostos"));

    // ---- "ZO Zerure"
    auto *payroll = new QWidget(pages);
    auto *pay = new QVBoxLayout(payroll);
    auto *payForm = new QFormLayout;
    chkApontamento = BoundBox(payroll, QStringLiteral("Autoriza este cliente apontar o movimento de eventos da folha"),
                              "APONTAMENTO_UTILIZA", dsCLIENTE_COMPLEMENTO, "S", "N");
    chkApontamento->setObjectName(QStringLiteral("chkApontamento"));
    payForm->addRow(chkApontamento);
    edtDataInicio = new TCmTavinDate(payroll);
    edtDataInicio->setObjectName(QStringLiteral("edtDataInicio"));
    // The user sees month and year only; GetCanPost sets the day to the first before the record is
    // saved.
    edtDataInicio->SetDisplayFormat(dfMMAAAA);
    edtDataInicio->SetDataSource(dsCLIENTE_COMPLEMENTO);
    edtDataInicio->SetDataField(QStringLiteral("APONTAMENTO_INICIO"));
    payForm->addRow(QStringLiteral("Início do apontamento (mês/ano)"), edtDataInicio);
    // Limits above 31 run on into the next month: 35 means day 4 of the following month, 35 less
    // 31.
    edtLimite = BoundEdit(payroll, "edtLimite", "APONTAMENTO_DIA_LIMITE", dsCLIENTE_COMPLEMENTO);
    edtLimite->setToolTip(QStringLiteral("1 a 31: dia do próprio mês; 32 a 41: dias 1 a 10 do mês seguinte"));
    edtNotifica = BoundEdit(payroll, "edtNotifica", "APONTAMENTO_DIA_NOTIFICACAO", dsCLIENTE_COMPLEMENTO);
    payForm->addRow(QStringLiteral("Dia limite"), edtLimite);
    payForm->addRow(QStringLiteral("Dia de notificação"), edtNotifica);
    pay->addLayout(payForm);
    pay->addWidget(new QLabel(QStringLiteral("Informe os locais somente se este cliente precisar"), payroll));
    auto *placeRow = new QHBoxLayout;
    edtCodigo = new QLineEdit(payroll);
    edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
    // Shorter than the 20 characters of the CODIGO column in LOCAL, so a typed code fits.
    edtCodigo->setMaxLength(10);
    edtCodigo->setPlaceholderText(QStringLiteral("Código"));
    FilterDigitKeys(edtCodigo);
    edtLocal = new QLineEdit(payroll);
    edtLocal->setObjectName(QStringLiteral("edtLocal"));
    edtLocal->setMaxLength(80);
    edtLocal->setPlaceholderText(QStringLiteral("Local"));
    btnAdd = new TCmButton(payroll);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnAdd->setText(QStringLiteral("Adicionar Local"));
    placeRow->addWidget(edtCodigo);
    placeRow->addWidget(edtLocal, 1);
    placeRow->addWidget(btnAdd);
    pay->addLayout(placeRow);
    dbgLocal = new TCmDBGrid(payroll);
    dbgLocal->setObjectName(QStringLiteral("dbgLocal"));
    dbgLocal->SetOptions(TDBGridOptions(dgTitles | dgColumnResize | dgColLines | dgRowLines | dgRowSelect | dgAlwaysShowSelection));
    // Places are not typed into the grid; they change through the button and the three actions,
    // which write "S" or "N" to DESATIVADO.
    dbgLocal->SetReadOnly(true);
    AddColumn(dbgLocal, "CODIGO", QStringLiteral("Código"), 90);
    AddColumn(dbgLocal, "LOCAL", QStringLiteral("Local"), 270);
    dbgLocal->SetDataSource(dsLOCAL);
    AddColumn(dbgLocal, "DESATIVADO", QStringLiteral("Desativado"), 90);
    // A deactivated place is drawn struck out.
    dbgLocal->OnDrawColumnCell = [this](QPainter &painter, const QRect &rect, int row, TCmColumn *, TGridDrawState) {
        // The row being painted need not be the current record, so its state is asked of the grid
        // by row and not of LOCAL.
        if (dbgLocal->RowDisplayText(row, QStringLiteral("DESATIVADO")) != u"S")
            return;
        painter.setPen(dbgLocal->palette().text().color());
        // The handler works cell by cell, so a deactivated row gets one stroke per column, each
        // ending two pixels short of the cell's edges.
        const int y = rect.center().y();
        painter.drawLine(rect.left() + 2, y, rect.right() - 2, y);
    };
    Ativar1 = new QAction(QStringLiteral("Reativar"), dbgLocal);
    Desativar1 = new QAction(QStringLiteral("Desativar"), dbgLocal);
    Excluir1 = new QAction(QStringLiteral("Excluir"), dbgLocal);
    for (QAction *a : {Ativar1, Desativar1, Excluir1}) {
        // Hidden until EnterEditMode shows them. The context menu is made of the grid's actions,
        // so while browsing it has no entry for a place.
        a->setVisible(false);
        dbgLocal->addAction(a);
    }
    dbgLocal->setContextMenuPolicy(Qt::ActionsContextMenu);
    pay->addWidget(dbgLocal, 1);
    pages->addTab(payroll, QStringLiteral("ZO Zerure"));

    // ---- "Documentos"
    auto *docs = new QWidget(pages);
    auto *docLayout = new QVBoxLayout(docs);
    docLayout->addWidget(new QLabel(QStringLiteral("Adicionar documento para reconhecimento de arquivos"), docs));
    auto *docRow = new QHBoxLayout;
    edTipoDoc = new QComboBox(docs);
    edTipoDoc->setObjectName(QStringLiteral("edTipoDoc"));
    // The blank entry carries 0, which OrvButton1Click refuses, so a type has to be chosen for
    // each document. Going back to index 0 resets the choice.
    edTipoDoc->addItem(QString(), 0);
    // The type travels as item data and is not parsed from the text, so the wording of an entry
    // can change without affecting what is stored.
    for (int t = 1; t <= 6; ++t)
        edTipoDoc->addItem(QString::number(t) + QStringLiteral(" - ") + TipoDocumentoNome(t), t);
    lblDocumento = new QLabel(QStringLiteral("Documento"), docs);
    edDocumento = new QLineEdit(docs);
    edDocumento->setObjectName(QStringLiteral("edDocumento"));
    // Same length as the DOCUMENTO column of the table in memory.
    edDocumento->setMaxLength(60);
    OrvButton1 = new TCmButton(docs);
    OrvButton1->setObjectName(QStringLiteral("OrvButton1"));
    OrvButton1->setText(QStringLiteral("Adicionar"));
    docRow->addWidget(edTipoDoc);
    docRow->addWidget(lblDocumento);
    docRow->addWidget(edDocumento, 1);
    docRow->addWidget(OrvButton1);
    docLayout->addLayout(docRow);
    dbgDocumentos = new TCmDBGrid(docs);
    dbgDocumentos->setObjectName(QStringLiteral("dbgDocumentos"));
    dbgDocumentos->SetOptions(TDBGridOptions(dgTitles | dgColumnResize | dgColLines | dgRowLines | dgRowSelect | dgAlwaysShowSelection));
    dbgDocumentos->SetReadOnly(true);
    AddColumn(dbgDocumentos, "calcTIPO", QStringLiteral("Tipo"), 140);
    AddColumn(dbgDocumentos, "DOCUMENTO", QStringLiteral("Documento"), 300);
    dbgDocumentos->SetDataSource(dsDOCUMENTOS);
    // Unlike the actions for places, this one stays visible while browsing and is merely disabled
    // by LeaveEditMode.
    Excluir2 = new QAction(QStringLiteral("Excluir"), dbgDocumentos);
    dbgDocumentos->addAction(Excluir2);
    dbgDocumentos->setContextMenuPolicy(Qt::ActionsContextMenu);
    docLayout->addWidget(dbgDocumentos, 1);
    pages->addTab(docs, QStringLiteral("Documentos"));

    ConnectGuarded(btnAdd, &QAbstractButton::clicked, this, [this] { btnAddClick(); });
    ConnectGuarded(OrvButton1, &QAbstractButton::clicked, this, [this] { OrvButton1Click(); });
    ConnectGuarded(Ativar1, &QAction::triggered, this, [this] { Ativar1Click(); });
    ConnectGuarded(Desativar1, &QAction::triggered, this, [this] { Desativar1Click(); });
    ConnectGuarded(Excluir1, &QAction::triggered, this, [this] { Excluir1Click(); });
    ConnectGuarded(Excluir2, &QAction::triggered, this, [this] { Excluir2Click(); });
    // Moving to another place or changing one alters which actions apply. This is set after the
    // three actions exist, because UpdatePlaceActions uses them without a test.
    dsLOCAL->OnDataChange = [this](TDataSource *, TField *) { UpdatePlaceActions(); };
}

void TfrmCadConfiguracaoCliente::FormCreate()
{
    SetCaptions(QStringLiteral("Configuração Cliente"), QStringLiteral("Configurações Clientes"), gnFemale);
    SetCaption(QStringLiteral("Cadastro de Configurações Clientes"));
    // The shared client look-up is the master that selects the client; the record being edited is
    // the one in CLIENTE_COMPLEMENTO.
    SetMasterDataSource(RequiredDmCommon().dsCLIENTE_LKP);
    SetSelectorFields(ClientLookupFields());
    const TCmSQLGlobals *user = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
    // The client selector is tied to the client register only for a user who holds the permission.
    // Without a data module or user it is left as it was.
    if (user && ClsDBDataModule->CheckUserPermission(16, user->UsuarioID(), nullptr, false, user->ModuloID()))
        edtKeySelector->LookUpRegisterFormClass = FeatureWindowClass(QStringLiteral("TfrmCadCliente")).MetaObject;
    const TFormClass cae = FeatureWindowClass(QStringLiteral("TfrmCadGrupoCAE"));
    const TFormClass iss = FeatureWindowClass(QStringLiteral("TfrmCadGrupoISS"));
    edtGrupoCAE->LookUpRegisterFormClass = cae.MetaObject;
    edtGrupoICMSST->LookUpRegisterFormClass = cae.MetaObject;
    edtGrupoISS->LookUpRegisterFormClass = iss.MetaObject;
    // The pages show the configuration being browsed or edited, and follow its state.
    pages->SetDataSource(dsCLIENTE_COMPLEMENTO);
    SetActiveDataSource(dsCLIENTE_COMPLEMENTO);
    AddDataSets({RequiredDmTarvix().GRUPO_CAE, RequiredDmTarvix().GRUPO_ISS});
    // The places are not columns of CLIENTE, so the record's own update does not cover them. They
    // are written through the transaction handed in with the record's key.
    placeRows_.Save = [this](TOrvIBTransaction *transaction, const QVariant &key, bool) {
        SaveRecordRows(transaction, key);
    };
    // Client 0 matches no real client, so after this SaveRecordRows and ReloadRecordRows start
    // from an empty list until the places are read again.
    placeRows_.Forget = [this] {
        readLocais_.clear();
        readClient_ = 0;
    };
    placeRows_.Reload = [this](TOrvIBTransaction *transaction, const QVariant &key) {
        ReloadRecordRows(transaction, key);
    };
    // The address is handed over, not a copy. placeRows_ is therefore a member, and its callbacks
    // are set before this call.
    DeclareRecordRows(&placeRows_);
    // Clients are neither created nor deleted here and are chosen through the selector, so these
    // buttons have no use. A button may be null, hence the test.
    for (TCmButton *b : {bbtNew, bbtDelete, bbtFirst, bbtPrior, bbtNext, bbtLast})
        if (b)
            b->setVisible(false);
    // The setting is read once for the visibility, while AddConfigErrors reads it at each check. A
    // change to it shows in the fields when the window is created again.
    const bool groups = GruposAplicaveis(DirSistema());
    for (QWidget *w : groupControls_)
        w->setVisible(groups);
    const TImportMarkerSource source = ImportMarkerSource(13);
    // Kept because FormShow has to ask for the markers under the same source they were created
    // for.
    importSource_ = source.Name;
    importMarkers_ = CreateImportMarkers(source, {{edtCAE, 0x37BFF}, {edtCI, 0x1BA00}});
    // Connects the column rules of TEvalCadConfiguracaoCliente to this window's evaluation.
    CMEVALUATE->GetEvalClass = [](TEvalClass &cls) { cls = EvalClassOf<TEvalCadConfiguracaoCliente>(); };
}

void TfrmCadConfiguracaoCliente::FormDestroy()
{
    // The window owns the markers. qDeleteAll frees them but leaves the pointers in the list, so
    // the list is cleared to prevent a second deletion.
    qDeleteAll(importMarkers_);
    importMarkers_.clear();
}

void TfrmCadConfiguracaoCliente::FormShow()
{
    // The look-up belongs to the shared module, so this restriction reaches beyond the window.
    // FormClose lifts it again, and the two calls have to stay paired.
    RequiredDmCommon().SetActiveClientsOnly(true);
    ShowImportMarkers(importMarkers_, CLIENTE_COMPLEMENTO, importSource_);
}

void TfrmCadConfiguracaoCliente::FormClose(TCloseAction &action)
{
    // Done before the base class closes the window, while the client can still be read from the
    // master. With no client ClienteAtual gives 0 and the one stored earlier is kept.
    if (ClsDBDataModule && ClienteAtual() > 0)
        ClsDBDataModule->SetParamFor(QStringLiteral("APELIDO"), QString::number(ClienteAtual()), ConfigUserKey(),
                                     ConfigModuleKey());
    // The module is tested here and not required, so the window can close even when the module is
    // already gone.
    if (dmCommon)
        dmCommon->SetActiveClientsOnly(false);
    TClsAreaMasterDetailForm::FormClose(action);
}

int TfrmCadConfiguracaoCliente::ClienteAtual() const
{
    TDataSet *master = MasterDataSet();
    // 0 stands for no client: no master, a closed one or an empty one. Callers test for a value
    // above 0 before using it.
    return master && master->Active() && !master->IsEmpty() ? master->FieldByName(QStringLiteral("ID"))->AsInteger() : 0;
}

QString TfrmCadConfiguracaoCliente::Screen() const
{
    return QStringLiteral("Cadastro de Configurações Clientes");
}

// Does more than answer: when the base class agrees, it also completes the record with the
// normalised start month and the documents as JSON. It therefore has to run while the record can
// still be changed.
bool TfrmCadConfiguracaoCliente::GetCanPost()
{
    if (!TClsAreaMasterDetailForm::GetCanPost())
        return false;
    TDataSet *ds = CLIENTE_COMPLEMENTO;
    if (ds->FieldByName(QStringLiteral("APONTAMENTO_UTILIZA"))->AsString() == u"S") {
        TField *start = ds->FieldByName(QStringLiteral("APONTAMENTO_INICIO"));
        // The start counts by month, so the 17th becomes the 1st of the same month. An empty start
        // stays empty, and without "S" in APONTAMENTO_UTILIZA the date is left alone.
        if (!start->IsNull()) {
            const QDate date = start->AsDateTime().date();
            start->SetValue(QDate(date.year(), date.month(), 1));
        }
    }
    // Written only when the list differs from the one stored (an empty text is an empty list, so a
    // save that did not touch the documents writes nothing there); a stored text that is not a
    // list of documents is kept until a document is given.
    TField *stored = ds->FieldByName(QStringLiteral("DOC_RECONHECIMENTO"));
    // The comparison is between lists and not texts, so a stored text that differs only in its
    // JSON spacing does not count as a change.
    if ((!documentosIlegiveis_ || !DOCUMENTOS->IsEmpty()) && DocumentosFromJson(stored->AsString()) != Documentos())
        stored->SetValue(DocumentosToJson(Documentos()));
    return true;
}

void TfrmCadConfiguracaoCliente::OpenActiveDataSet()
{
    // The base class goes first, because the last client can be sought only in an open master.
    TClsAreaMasterDetailForm::OpenActiveDataSet();
    TDataSet *master = MasterDataSet();
    if (ClsDBDataModule && master && master->Active()) {
        // APELIDO holds the client's ID as text, written by FormClose. A missing or unreadable
        // value turns into 0 and the master stays where it is.
        const int last = ClsDBDataModule->GetParamFor(QStringLiteral("APELIDO"), ConfigUserKey(), ConfigModuleKey()).toInt();
        if (last > 0) {
            if (auto *clients = qobject_cast<TCmDataSet *>(master))
                clients->LocateByID(last);
            else
                master->Locate(QStringLiteral("ID"), last);
        }
    }
    // This table lives in memory and is filled by LoadDocumentos; RestoreDataSets closes it again.
    if (!DOCUMENTOS->Active())
        DOCUMENTOS->Open();
}

void TfrmCadConfiguracaoCliente::RestoreDataSets()
{
    DOCUMENTOS->Close();
    TClsAreaMasterDetailForm::RestoreDataSets();
}

void TfrmCadConfiguracaoCliente::EnterEditMode()
{
    TClsAreaMasterDetailForm::EnterEditMode();
    for (QAction *a : {Ativar1, Desativar1, Excluir1})
        a->setVisible(true);
    // These controls are not bound to the record's data source, so they do not follow its state
    // and are switched by hand. The list type is spelled out because the controls are of different
    // classes and none could be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{edtCodigo, edtLocal, btnAdd, edTipoDoc, edDocumento, OrvButton1})
        w->setEnabled(true);
    Excluir2->setEnabled(true);
    // Has to follow the base class call, as the box depends on the data set being in edit state.
    UpdateConsolidacao();
    UpdatePlaceActions();
}

void TfrmCadConfiguracaoCliente::LeaveEditMode()
{
    TClsAreaMasterDetailForm::LeaveEditMode();
    // Mirrors EnterEditMode. A control added to the lists there has to be added here too, or it
    // would stay usable while browsing.
    for (QAction *a : {Ativar1, Desativar1, Excluir1})
        a->setVisible(false);
    for (QWidget *w : std::initializer_list<QWidget *>{edtCodigo, edtLocal, btnAdd, edTipoDoc, edDocumento, OrvButton1})
        w->setEnabled(false);
    Excluir2->setEnabled(false);
}

void TfrmCadConfiguracaoCliente::CancelRecord()
{
    TClsAreaMasterDetailForm::CancelRecord();
    // Cancelling the record does not undo the two tables in memory. The waiting log lines are
    // dropped and both lists are read again, after the base class has put the record back.
    documentLogs_.clear();
    ReopenLocal();
    LoadDocumentos();
}

void TfrmCadConfiguracaoCliente::PostRecord()
{
    TClsAreaMasterDetailForm::PostRecord();
    // A save that did not go through leaves the record in edit state. The places on screen and the
    // waiting log lines are then kept for the next attempt.
    if (State() != dsBrowse)
        return;
    documentLogs_.clear();
    // Reading the places back replaces the ID 0 of new ones with their database ID and makes the
    // stored list the basis for the next save.
    ReopenLocal();
}

void TfrmCadConfiguracaoCliente::SaveRecordRows(TOrvIBTransaction *transaction, const QVariant &key)
{
    const int client = key.toInt();
    // SaveLocais gets the places as they were read and as they are shown. The list read counts
    // only for its own client: with readClient_ 12 and key 15 an empty list is passed, so places
    // of client 12 are not taken for those of 15.
    SaveLocais(transaction, client, readClient_ == client ? readLocais_ : QList<TLocal>(), ShownLocais(), Caption(),
               objectName());
    // The log lines use the save's transaction, so they stand or fall with the changes they
    // describe. They are not cleared here, since the save may still fail; PostRecord does that.
    if (ClsDBDataModule)
        for (const QString &log : documentLogs_)
            ClsDBDataModule->LogUserAction(transaction, Caption(), objectName(), log, client);
}

void TfrmCadConfiguracaoCliente::ReloadRecordRows(TOrvIBTransaction *transaction, const QVariant &key)
{
    const int client = key.toInt();
    const QList<TLocal> stored = ReadLocais(transaction, client);
    // Brings together three lists: the places as read earlier, as shown with the user's changes,
    // and as stored now. This must come before readLocais_ is replaced, or the earlier state would
    // be lost.
    const QList<TLocal> shown =
        ReloadedLocais(readClient_ == client ? readLocais_ : QList<TLocal>(), ShownLocais(), stored);
    // The stored list becomes the new basis although the grid shows the merged one. The difference
    // between the two is what the next save has to write.
    readLocais_ = stored;
    readClient_ = client;
    ShowLocais(shown);
}

void TfrmCadConfiguracaoCliente::RecordChanged()
{
    TClsAreaMasterDetailForm::RecordChanged();
    // Places are read again only while browsing; during editing that would wipe out places the
    // user has added or changed but not saved.
    if (State() == dsBrowse) {
        documentLogs_.clear();
        ReopenLocal();
    }
    edTipoDoc->setCurrentIndex(0);
    edDocumento->clear();
    lblDocumento->setText(QStringLiteral("Documento"));
    LoadDocumentos();
}

void TfrmCadConfiguracaoCliente::AfterOpenDataSets()
{
    TClsAreaMasterDetailForm::AfterOpenDataSets();
    // Possible only now: the client's ID and the transaction both come from the opened
    // CLIENTE_COMPLEMENTO.
    ReopenLocal();
    UpdateConsolidacao();
}

void TfrmCadConfiguracaoCliente::MasterChanged()
{
    TClsAreaMasterDetailForm::MasterChanged();
    UpdateConsolidacao();
    // A half-typed place was meant for the client just left and must not be added to the next one.
    edtCodigo->clear();
    edtLocal->clear();
}

void TfrmCadConfiguracaoCliente::UpdateConsolidacao()
{
    TDataSet *ds = CLIENTE_COMPLEMENTO;
    const bool editing = ds->Active() && (ds->State() == dsEdit || ds->State() == dsInsert);
    // The fields are read only when a row is being edited; the && order guards them. Whether the
    // client may consolidate is then decided from its person type and its document number.
    const bool allowed = editing && !ds->IsEmpty() &&
                         ConsolidacaoPermitida(ds->FieldByName(QStringLiteral("TIPOPESSOA"))->AsInteger(),
                                               ds->FieldByName(QStringLiteral("CNPJ_CPF"))->AsString());
    chkConsolidar->setEnabled(allowed);
}

void TfrmCadConfiguracaoCliente::UpdatePlaceActions()
{
    const bool any = LOCAL->Active() && !LOCAL->IsEmpty();
    // Read only when a row exists. An active place can be deactivated, a deactivated one
    // reactivated, and either can be deleted; in an empty list all three actions are off.
    const bool off = any && LOCAL->FieldByName(QStringLiteral("DESATIVADO"))->AsString() == u"S";
    Desativar1->setEnabled(any && !off);
    Ativar1->setEnabled(any && off);
    Excluir1->setEnabled(any);
}

void TfrmCadConfiguracaoCliente::ReopenLocal()
{
    const int client = CLIENTE_COMPLEMENTO->Active() && !CLIENTE_COMPLEMENTO->IsEmpty()
                           ? CLIENTE_COMPLEMENTO->FieldByName(QStringLiteral("ID"))->AsInteger()
                           : 0;
    TOrvIBTransaction *transaction = CLIENTE_COMPLEMENTO->Transaction();
    // Without a client or a transaction the list is empty, and the grid is emptied with it, so no
    // places of the previous client remain on screen.
    readLocais_ = client > 0 && transaction ? ReadLocais(transaction, client) : QList<TLocal>();
    // Set together with readLocais_, because the other methods trust that list only for the client
    // noted here.
    readClient_ = client;
    ShowLocais(readLocais_);
}

void TfrmCadConfiguracaoCliente::ShowLocais(const QList<TLocal> &places)
{
    // The place chosen in the grid stays chosen.
    const QString current = LOCAL->Active() && !LOCAL->IsEmpty() ? LOCAL->FieldByName(QStringLiteral("CODIGO"))->AsString()
                                                                 : QString();
    // Filling replaces the rows, which is why the chosen code was taken beforehand.
    FillTable(LOCAL, places, [this](const TLocal &p) {
        LOCAL->FieldByName(QStringLiteral("ID"))->SetAsInteger(p.ID);
        LOCAL->FieldByName(QStringLiteral("CODIGO"))->SetAsString(p.CODIGO);
        LOCAL->FieldByName(QStringLiteral("LOCAL"))->SetAsString(p.LOCAL);
        LOCAL->FieldByName(QStringLiteral("DESATIVADO"))->SetAsString(p.DESATIVADO);
    });
    // Sought by code and not by ID, since places not saved yet all have ID 0.
    if (!current.isEmpty())
        LOCAL->Locate(QStringLiteral("CODIGO"), current);
    UpdatePlaceActions();
}

QList<TLocal> TfrmCadConfiguracaoCliente::ShownLocais() const
{
    QList<TLocal> places;
    if (!LOCAL->Active())
        return places;
    // Reading the rows moves the table's cursor, which is also the grid's selection. The bookmark
    // puts it back, so a call leaves the user's choice as it was.
    const TBookmark mark = LOCAL->GetBookmark();
    for (LOCAL->First(); !LOCAL->Eof(); LOCAL->Next())
        places.append({LOCAL->FieldByName(QStringLiteral("ID"))->AsInteger(),
                       LOCAL->FieldByName(QStringLiteral("CODIGO"))->AsString(),
                       LOCAL->FieldByName(QStringLiteral("LOCAL"))->AsString(),
                       LOCAL->FieldByName(QStringLiteral("DESATIVADO"))->AsString()});
    LOCAL->GotoBookmark(mark);
    return places;
}

void TfrmCadConfiguracaoCliente::btnAddClick()
{
    TClsErrorsForm *errors = EnsureErrorsForm(MainForm());
    errors->ClearMessages();
    // The code is compared with the places on screen and with those another workstation stored
    // since the list was read; one it is still saving is refused by the save.
    QList<TLocal> taken = ShownLocais();
    TOrvIBTransaction *transaction = CLIENTE_COMPLEMENTO->Transaction();
    if (transaction && ClienteAtual() > 0)
        for (const TLocal &stored : ReadLocais(transaction, ClienteAtual())) {
            // A stored place that was already in the list read earlier is skipped, because the
            // screen tells what became of it. If code 5 was read with ID 40 and then deleted on
            // screen, the database still returns ID 40, but code 5 is free to be used again.
            bool read = false;
            for (const TLocal &r : readLocais_)
                read = read || r.ID == stored.ID;
            if (!read)
                taken << stored;
        }
    for (const TConfigMessage &m : ValidarLocal(taken, edtCodigo->text(), edtLocal->text()))
        errors->AddMessage(kConfigForm, m.Control, QString(), m.Text, kEvalError);
    if (!errors->Lines().isEmpty()) {
        errors->ShowMessages(this);
        return;
    }
    LOCAL->Append();
    // 0 marks a place that has no database row yet.
    LOCAL->FieldByName(QStringLiteral("ID"))->SetAsInteger(0);
    LOCAL->FieldByName(QStringLiteral("CODIGO"))->SetAsString(edtCodigo->text());
    LOCAL->FieldByName(QStringLiteral("LOCAL"))->SetAsString(edtLocal->text().trimmed());
    LOCAL->FieldByName(QStringLiteral("DESATIVADO"))->SetAsString(QStringLiteral("N"));
    LOCAL->Post();
    UpdatePlaceActions();
    edtCodigo->clear();
    edtLocal->clear();
    // Puts the cursor back on the code, so several places can be entered in a row.
    edtCodigo->setFocus();
}

void TfrmCadConfiguracaoCliente::Desativar1Click()
{
    if (!LOCAL->Active() || LOCAL->IsEmpty() || LOCAL->FieldByName(QStringLiteral("DESATIVADO"))->AsString() == u"S")
        return;
    // Changes the table in memory; the database follows when the record is saved.
    LOCAL->Edit();
    LOCAL->FieldByName(QStringLiteral("DESATIVADO"))->SetAsString(QStringLiteral("S"));
    LOCAL->Post();
    UpdatePlaceActions();
}

void TfrmCadConfiguracaoCliente::Ativar1Click()
{
    // Only "S" counts as deactivated, as in UpdatePlaceActions, so with "N" or an empty value
    // there is nothing to reactivate.
    if (!LOCAL->Active() || LOCAL->IsEmpty() || LOCAL->FieldByName(QStringLiteral("DESATIVADO"))->AsString() != u"S")
        return;
    LOCAL->Edit();
    LOCAL->FieldByName(QStringLiteral("DESATIVADO"))->SetAsString(QStringLiteral("N"));
    LOCAL->Post();
    UpdatePlaceActions();
}

void TfrmCadConfiguracaoCliente::Excluir1Click()
{
    if (!LOCAL->Active() || LOCAL->IsEmpty())
        return;
    // Takes the place out of the table in memory. The save passes on the list without it, while
    // cancelling brings it back through ReopenLocal.
    LOCAL->Delete();
    UpdatePlaceActions();
}

void TfrmCadConfiguracaoCliente::OrvButton1Click()
{
    TClsErrorsForm *errors = EnsureErrorsForm(MainForm());
    errors->ClearMessages();
    const int tipo = edTipoDoc->currentData().toInt();
    // Both checks run before the method stops, so a missing type and an empty document are
    // reported together.
    if (tipo < 1 || tipo > 6)
        errors->AddMessage(kConfigForm, QStringLiteral("edTipoDoc"), QString(), QStringLiteral("Tipo Documento inválido."),
                           kEvalError);
    if (edDocumento->text().trimmed().isEmpty())
        errors->AddMessage(kConfigForm, QStringLiteral("edDocumento"), QString(), QStringLiteral("Digite um documento válido."),
                           kEvalError);
    if (!errors->Lines().isEmpty()) {
        errors->ShowMessages(this);
        return;
    }
    // The row stays in memory until GetCanPost turns the list into JSON for the record.
    DOCUMENTOS->Append();
    DOCUMENTOS->FieldByName(QStringLiteral("TIPO_DOC"))->SetAsInteger(tipo);
    DOCUMENTOS->FieldByName(QStringLiteral("DOCUMENTO"))->SetAsString(edDocumento->text());
    DOCUMENTOS->FieldByName(QStringLiteral("calcTIPO"))->SetAsString(TipoDocumentoNome(tipo));
    DOCUMENTOS->Post();
    // The line waits until SaveRecordRows writes it, and CancelRecord drops it. Type 2 with the
    // text ABC gives "Documento: 2-ABC inserido."
    documentLogs_ << QStringLiteral("Documento: ") + QString::number(tipo) + QLatin1Char('-') + edDocumento->text() +
                         QStringLiteral(" inserido.");
    edTipoDoc->setCurrentIndex(0);
    edDocumento->clear();
    edTipoDoc->setFocus();
}

void TfrmCadConfiguracaoCliente::Excluir2Click()
{
    if (!DOCUMENTOS->Active() || DOCUMENTOS->IsEmpty())
        return;
    // Composed before the deletion, because afterwards the current row is another one or none.
    documentLogs_ << QStringLiteral("Documento: ") + DOCUMENTOS->FieldByName(QStringLiteral("TIPO_DOC"))->AsString() +
                         QLatin1Char('-') + DOCUMENTOS->FieldByName(QStringLiteral("DOCUMENTO"))->AsString() +
                         QStringLiteral(" excluído.");
    DOCUMENTOS->Delete();
}

void TfrmCadConfiguracaoCliente::LoadDocumentos()
{
    const TControlsHold hold(DOCUMENTOS); // the grid takes the documents at once
    if (!DOCUMENTOS->Active())
        DOCUMENTOS->Open();
    DOCUMENTOS->EmptyTable();
    // Starts as true so that a window without a record counts as legible; only reading a stored
    // text can change it.
    bool legible = true;
    const QList<TDocumentoReconhecimento> documentos =
        CLIENTE_COMPLEMENTO->Active() && !CLIENTE_COMPLEMENTO->IsEmpty()
            ? DocumentosFromJson(CLIENTE_COMPLEMENTO->FieldByName(QStringLiteral("DOC_RECONHECIMENTO"))->AsString(), &legible)
            : QList<TDocumentoReconhecimento>{};
    // Tells GetCanPost to leave the stored text alone as long as no document is in the table.
    documentosIlegiveis_ = !legible;
    for (const TDocumentoReconhecimento &d : documentos) {
        DOCUMENTOS->Append();
        DOCUMENTOS->FieldByName(QStringLiteral("TIPO_DOC"))->SetAsInteger(d.TIPO_DOC);
        DOCUMENTOS->FieldByName(QStringLiteral("DOCUMENTO"))->SetAsString(d.DOCUMENTO);
        DOCUMENTOS->FieldByName(QStringLiteral("calcTIPO"))->SetAsString(TipoDocumentoNome(d.TIPO_DOC));
        DOCUMENTOS->Post();
    }
    // Appending leaves the cursor on the last row, so it is moved back for the grid to start at
    // the top.
    DOCUMENTOS->First();
}

QList<TDocumentoReconhecimento> TfrmCadConfiguracaoCliente::Documentos() const
{
    // Only type and text are gathered. GetCanPost compares this list with the stored one position
    // by position, so the order of the rows counts as well. A closed table gives an empty list.
    QList<TDocumentoReconhecimento> documentos;
    if (DOCUMENTOS->Active()) {
        TBookmark mark = DOCUMENTOS->GetBookmark();
        for (DOCUMENTOS->First(); !DOCUMENTOS->Eof(); DOCUMENTOS->Next())
            documentos.append({DOCUMENTOS->FieldByName(QStringLiteral("TIPO_DOC"))->AsInteger(),
                               DOCUMENTOS->FieldByName(QStringLiteral("DOCUMENTO"))->AsString()});
        DOCUMENTOS->GotoBookmark(mark);
    }
    return documentos;
}

} // namespace tarvix
