/*
 * Runs the client register window, from building its edits to saving, deactivating and labelling a
 * client. The constructor makes and wires the widgets, FormCreate binds them to the CLIENTE data
 * set shared through dmCommon, and the overrides add the client's steps to what the base form does
 * on opening, editing, posting and closing. The person type steers captions, visible fields,
 * accepted keys and the CNPJ lookup. Version flags read when the data set opens switch the city
 * code, contract and upload steps on or off. Saves only mark an upload as pending; closing the
 * window queues it once.
 */
#include "registry/clients/frm_cad_cliente.h"

#include <QApplication>

#include <algorithm>
#include <iterator>

#include <QAction>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "controls/areas/cm_area.h"
#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/edits/tavin_memo.h"
#include "controls/labels/cm_panel.h"
#include "controls/lookup/tavin_list.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/cm_datasource.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/schema_version_tests.h"
#include "framework/data/sql_values.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "framework/ui/orvmessage.h"
#include "framework/ui/window_messages.h"
#include "framework/util/orvutils.h"
#include "platform/core/exception_message.h"
#include "platform/core/win1252.h"
#include "platform/data/datasource.h"
#include "platform/data/fields.h"
#include "registry/clients/cidade_ibge.h"
#include "registry/clients/cnpj_fill.h"
#include "registry/clients/cnpj_lookup.h"
#include "registry/clients/frm_etiqueta.h"
#include "registry/clients/import_markers.h"
#include "registry/core/dm_common.h"
#include "registry/core/upload_queue.h"
#include "registry/dialogs/dialog_imput_box.h"

namespace tarvix {

namespace {

const TOrvUnitLog clienteLog(QStringLiteral("cadCliente"));
// Goes with each error AddClientError adds, beside the control's name, so that the error carries
// the window class it belongs to.
const QMetaObject *const kForm = &TfrmCadCliente::staticMetaObject;

// Used in two places: FormCreate gives the bound edit this character case, and DataSetBeforePost
// converts the field again. A column added here gets both; one in neither list, such as NUMERO, is
// stored as typed.
const char *const kUpperFields[] = {"CODIGO", "NOME", "CNPJ_CPF", "RESP", "IE_RG", "CCM", "FANTASIA",
                                    "ENDERECO", "COMPLEMENTO", "BAIRRO", "CIDADE", "UF", "PST_ENDERECO",
                                    "PST_COMPLEMENTO", "PST_BAIRRO", "PST_CIDADE", "PST_UF"};
// A name must not stand in both lists: the edit would take upper case, because FormCreate tests
// that list first, while the post would end in lower case, because its lower-case loop runs last.
const char *const kLowerFields[] = {"EMAIL", "PAGINA"};
// The captions of the document and name by person type (1, 2, 3, none).
const char *const kDocumentCaptions[] = {"C.P.F.", "C.N.P.J.", "Doc. Estrang.", "C.N.P.J./C.P.F."};
// Same index as kDocumentCaptions: person type less one, or 3 when the type is not known. Type 2
// gives index 1, "Razão Social".
const char *const kNameCaptions[] = {"Nome", "Razão Social", "Nome", "Razão Social/Nome"};
const char *const kPostalAddress[] = {"PST_ENDERECO", "PST_NUMERO", "PST_COMPLEMENTO",
                                      "PST_BAIRRO", "PST_CIDADE", "PST_UF"};

void AddClientError(TCmErrors &errors, const QString &message, int kind, const QString &field, const QString &control)
{
    // The prefix tells the user which record the message is about; `kind` decides between an error
    // and a warning.
    AddEvalError(errors, QStringLiteral("< CLIENTE > - ") + message, {}, kEvalCode, kind, field, control, kForm);
}

// Whether another CLIENTE row holds the value: counted on the data set's own transaction,
// the client being saved left out.
bool ClientValueExists(TDataSet *dataSet, const QString &column, const QString &value)
{
    auto *ds = qobject_cast<TCmDataSet *>(dataSet);
    // Without a connected data set nothing can be counted, so the answer is "no other client" and
    // the duplicate message is not given.
    if (!ds || !ds->Database() || !ds->Transaction())
        return false;
    // The column name is joined into the SQL text, where a parameter cannot stand, so it must be
    // one of these two. The value itself goes in as a parameter.
    static const QStringList allowed{QStringLiteral("CODIGO"), QStringLiteral("CNPJ_CPF")};
    if (!allowed.contains(column))
        return false;
    TCmIBSQL sql(nullptr);
    sql.SetDatabase(ds->Database());
    sql.SetTransaction(ds->Transaction());
    // An empty value is counted as null or '' in the column, since "= ''" alone would miss the
    // null rows. That form of the query has no VALOR parameter, hence the test before it is set.
    const bool empty = value.isEmpty();
    // Identifies the row being saved, so that a client does not clash with its own stored copy.
    // When no key column comes back, the condition on ID is dropped and so is its parameter; the
    // two tests must stay alike.
    const TOwnRow own = OwnRowOf(ds, QStringLiteral("CLIENTE"));
    sql.SetSQL(QStringLiteral("select count(*) as N from CLIENTE where ") +
               (empty ? QStringLiteral("(%1 is null or %1 = '')").arg(column) : column + QStringLiteral(" = :VALOR")) +
               (own.Column.isEmpty() ? QString() : QStringLiteral(" and ID <> :PROPRIO")));
    if (!empty)
        sql.ParamByName(QStringLiteral("VALOR")).SetAsString(value);
    if (!own.Column.isEmpty())
        sql.ParamByName(QStringLiteral("PROPRIO")).SetValue(own.Value);
    sql.ExecQuery();
    const int count = sql.FieldByName(QStringLiteral("N")).AsInteger();
    sql.Close();
    return count > 0;
}

bool ChangedOrNew(TDataSet *ds, TField *field)
{
    // A new row counts as changed whatever it holds. An edited one counts only when the value
    // differs from the stored one, which spares the duplicate query when the user altered
    // something else.
    return ds->State() == dsInsert || (ds->State() == dsEdit && field->OldValue() != field->Value());
}

QString ClientFieldText(TDataSet *ds, const char *name)
{
    // A field the data set does not have reads as an empty text, so callers can pass the result on
    // without a test.
    TField *f = ds->FindField(QLatin1String(name));
    return f ? f->AsString() : QString();
}

// A label whose caption changes keeps the width of its longest one, so that the edits beside
// it stay where they are whatever it says.
void KeepWidestCaption(QLabel *label, const char *const (&captions)[4])
{
    // Puts each caption in the label in turn, measures it, and restores the one that was showing.
    // The width depends on the label's font at this moment, which is why it is measured in the
    // constructor and again in FormShow.
    const QString shown = label->text();
    int widest = 0;
    for (const char *caption : captions) {
        label->setText(QString::fromUtf8(caption));
        widest = std::max(widest, label->sizeHint().width());
    }
    label->setText(shown);
    label->setMinimumWidth(widest);
}

bool IsClientFieldIn(const char *field, const char *const *names, size_t count)
{
    // The comparison is exact and case-sensitive, so the names in the lists must be written as in
    // the bindings of FormCreate.
    for (size_t i = 0; i < count; ++i)
        if (qstrcmp(field, names[i]) == 0)
            return true;
    return false;
}

int PersonType(TDataSet *ds)
{
    // Answers 0 for no data set, no such field or a null, a value that matches none of the types
    // 1, 2 and 3 the callers compare with.
    TField *f = ds ? ds->FindField(QStringLiteral("TIPOPESSOA")) : nullptr;
    return f && !f->IsNull() ? f->AsInteger() : 0;
}


} // namespace

// ---------------------------------------------------------------------------------------------

TEvalCadCliente::TEvalCadCliente()
{
    // Code rule: a code of blanks counts as missing, and the return then keeps the duplicate
    // search from running on an empty text.
    AddRule(QStringLiteral("CODIGO"), [](TEvalInfo &info, TCmErrors &errors) {
        const QString code = EvalInfoText(info).trimmed();
        if (code.isEmpty()) {
            AddClientError(errors, QStringLiteral("Falta informar o código!"), kEvalError, QStringLiteral("CLIENTE"),
                           QStringLiteral("edCodigo"));
            return;
        }
        // Uniqueness is asked only for a new or altered code, so editing another field of an old
        // client does not bring the message up.
        if (info.Field && ChangedOrNew(info.DataSet, info.Field) && ClientValueExists(info.DataSet, QStringLiteral("CODIGO"), code))
            AddClientError(errors, QStringLiteral("Este código de cliente já existe!"), kEvalError,
                           QStringLiteral("CLIENTE"), QStringLiteral("edCodigo"));
    });
    AddRule(QStringLiteral("NOME"), [](TEvalInfo &info, TCmErrors &errors) {
        if (EvalInfoText(info).trimmed().isEmpty())
            AddClientError(errors, QStringLiteral("Falta informar o nome!"), kEvalError, QStringLiteral("NOME"),
                           QStringLiteral("edNOME"));
    });
    // The type is turned into text to keep "not informed" apart from a wrong number: a null gives
    // an empty text and the missing message, while a stored 0 gives "0" and the invalid one.
    AddRule(QStringLiteral("TIPOPESSOA"), [](TEvalInfo &info, TCmErrors &errors) {
        const QString kind = info.Field && !info.Field->IsNull() ? QString::number(info.Field->AsInteger()) : QString();
        if (kind.isEmpty())
            AddClientError(errors, QStringLiteral("Falta informar o tipo de pessoa!"), kEvalError,
                           QStringLiteral("TIPOPESSOA"), QStringLiteral("edTIPOPESSOA"));
        else if (kind != QLatin1String("1") && kind != QLatin1String("2") && kind != QLatin1String("3"))
            AddClientError(errors, QStringLiteral("Tipo de pessoa inválido!"), kEvalError, QStringLiteral("TIPOPESSOA"),
                           QStringLiteral("edTIPOPESSOA"));
    });
    // Document rule, made of warnings only. Type 1 is checked as a CPF on its digits; type 2 as a
    // CNPJ through CNPJCharacters, because a CNPJ may hold letters that OnlyDigits would drop;
    // type 3 or no type has no check digit to verify.
    AddRule(QStringLiteral("CNPJ_CPF"), [](TEvalInfo &info, TCmErrors &errors) {
        if (!info.Field)
            return;
        const QString doc = info.Field->AsString().trimmed();
        const int kind = PersonType(info.DataSet);
        if (doc.isEmpty())
            AddClientError(errors, QStringLiteral("Falta informar o documento!"), kEvalWarning,
                           QStringLiteral("CNPJ_CPF"), QStringLiteral("edCNPJ_CPF"));
        else if (kind == 1 && !IsValidCPF(OnlyDigits(doc)))
            AddClientError(errors, QStringLiteral("Digito verificador do CPF não confere!"), kEvalWarning,
                           QStringLiteral("CNPJ_CPF"), QStringLiteral("edCNPJ_CPF"));
        else if (kind == 2 && !IsValidCNPJ(CNPJCharacters(doc)))
            AddClientError(errors, QStringLiteral("Digito verificador do CNPJ não confere!"), kEvalWarning,
                           QStringLiteral("CNPJ_CPF"), QStringLiteral("edCNPJ_CPF"));
        // Stands outside the chain above, so one document can bring two warnings: a wrong check
        // digit and a duplicate. The text is compared with its punctuation, only the outer blanks
        // removed.
        if (ChangedOrNew(info.DataSet, info.Field) && ClientValueExists(info.DataSet, QStringLiteral("CNPJ_CPF"), doc))
            AddClientError(errors, QStringLiteral("Já existe um cliente com esse documento!"), kEvalWarning,
                           QStringLiteral("CLIENTE"), QStringLiteral("edCNPJ_CPF"));
    });
    // Nothing is tested here for the city: its check is the OnBeforeEvaluate set in FormCreate,
    // which needs the window's version flag and its city module.
    AddRule(QStringLiteral("CIDADE"), [](TEvalInfo &, TCmErrors &) {});
    AddRule(QStringLiteral("CCM"), [](TEvalInfo &, TCmErrors &) {});
}

// ---------------------------------------------------------------------------------------------

TfrmCadCliente::TfrmCadCliente(QWidget *owner) : TClsAreaDBForm(owner)
{
    // Only widgets and signals are set up here. Data sources, fields, character case and masks
    // wait for FormCreate, which needs dmCommon.
    setObjectName(QStringLiteral("frmCadCliente"));
    resize(780, 620);
    auto *layout = new QVBoxLayout(Area);
    auto *top = new QGridLayout;
    layout->addLayout(top);
    auto edit = [this](const char *name, int maxLength) {
        auto *e = new TCmTavinEdit(Area);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(maxLength);
        return e;
    };
    // Lays a caption at `col` and its edit at the next column, so each pair takes two grid
    // columns; `span` widens the edit alone. The name, at column 0 with a span of 3, covers
    // columns 1 to 3, up to the end of the second pair. The label is returned for the captions
    // that OnTipoPessoa changes or hides.
    auto place = [](QGridLayout *grid, QWidget *parent, const QString &caption, QWidget *w, int row, int col,
                    int span = 1) {
        auto *label = new QLabel(caption, parent);
        grid->addWidget(label, row, col);
        grid->addWidget(w, row, col + 1, 1, span);
        return label;
    };
    edCODIGO = edit("edCODIGO", 8);
    edTIPOPESSOA = edit("edTIPOPESSOA", 1);
    edTIPOPESSOA->SetEditKind(ekList);
    // 18 characters hold a CNPJ with its punctuation: 14 of its own, two dots, a slash and a
    // hyphen.
    edCNPJ_CPF = edit("edCNPJ_CPF", 18);
    btnReceita = new TCmButton(Area);
    btnReceita->setObjectName(QStringLiteral("btnReceita"));
    btnReceita->setText(QStringLiteral("Receita..."));
    btnReceita->setToolTip(QStringLiteral("Consultar o CNPJ no site da Receita Federal (Ctrl+Enter)"));
    edIE_RG = edit("edIE_RG", 20);
    edCCM = edit("edCCM", 20);
    edNOME = edit("edNOME", 50);
    edFANTASIA = edit("edFANTASIA", 50);
    edRESP = edit("edRESP", 35);
    edRG_RESP = edit("edRG_RESP", 10);
    edTEL_DDD = edit("edTEL_DDD", 3);
    edTEL = edit("edTEL", 12);
    edFAX_DDD = edit("edFAX_DDD", 3);
    edFAX = edit("edFAX", 12);
    edCEL_DDD = edit("edCEL_DDD", 3);
    edCEL = edit("edCEL", 12);
    edEMAIL = edit("edEMAIL", 50);
    edPAGINA = edit("edPAGINA", 50);

    place(top, Area, QStringLiteral("Código"), edCODIGO, 0, 0);
    place(top, Area, QStringLiteral("Tipo Pessoa"), edTIPOPESSOA, 0, 2);
    lblDocumento = place(top, Area, QString::fromUtf8(kDocumentCaptions[3]), edCNPJ_CPF, 1, 0);
    top->addWidget(btnReceita, 1, 2);
    lblIE = place(top, Area, QStringLiteral("I.E."), edIE_RG, 2, 0);
    lblCCM = place(top, Area, QStringLiteral("C.C.M."), edCCM, 2, 2);
    lblNome = place(top, Area, QString::fromUtf8(kNameCaptions[3]), edNOME, 3, 0, 3);
    lblFantasia = place(top, Area, QStringLiteral("Fantasia"), edFANTASIA, 4, 0, 3);
    KeepWidestCaption(lblDocumento, kDocumentCaptions);
    KeepWidestCaption(lblNome, kNameCaptions);
    place(top, Area, QStringLiteral("Responsável"), edRESP, 5, 0);
    place(top, Area, QStringLiteral("R.G. Resp."), edRG_RESP, 5, 2);
    place(top, Area, QStringLiteral("DDD"), edTEL_DDD, 6, 0);
    place(top, Area, QStringLiteral("Telefone 1"), edTEL, 6, 2);
    place(top, Area, QStringLiteral("DDD"), edFAX_DDD, 7, 0);
    place(top, Area, QStringLiteral("Telefone 2"), edFAX, 7, 2);
    place(top, Area, QStringLiteral("DDD"), edCEL_DDD, 8, 0);
    place(top, Area, QStringLiteral("Celular"), edCEL, 8, 2);
    place(top, Area, QStringLiteral("E-mail"), edEMAIL, 9, 0);
    place(top, Area, QStringLiteral("Página"), edPAGINA, 9, 2);

    CmPageArea1 = new TCmPageArea(Area);
    CmPageArea1->setObjectName(QStringLiteral("CmPageArea1"));
    // Builds one page of seven address edits; the prefix tells the postal object names from the
    // main ones. `fields` holds the addresses of the window's members, and the loop stores each
    // new edit through them, so the caller's array must follow the order of `names`.
    auto addressPage = [&](const QString &title, const char *prefix, TCmTavinEdit **fields[7]) {
        auto *page = new QWidget(CmPageArea1);
        auto *grid = new QGridLayout(page);
        static const char *const names[] = {"ENDERECO", "NUMERO", "COMPLEMENTO", "BAIRRO", "CIDADE", "UF", "CEP"};
        static const char *const captions[] = {"Endereço", "Número", "Complemento", "Bairro", "Cidade", "U.F.", "C.E.P."};
        // The 9 of the CEP is eight digits plus the hyphen of the mask that FormCreate sets.
        static const int widths[] = {40, 10, 30, 40, 40, 2, 9};
        for (int i = 0; i < 7; ++i) {
            auto *e = new TCmTavinEdit(page);
            e->setObjectName(QStringLiteral("ed") + QLatin1String(prefix) + QLatin1String(names[i]));
            e->setMaxLength(widths[i]);
            *fields[i] = e;
            // Two pairs to a row: item 5 (UF) lands on row 2, column 2, and item 6 (CEP) on row 3,
            // column 0. Rows 0 to 3 are taken, which leaves row 4 for the postal notice.
            place(grid, page, QString::fromUtf8(captions[i]), e, i / 2, (i % 2) * 2);
        }
        CmPageArea1->addTab(page, title);
        return page;
    };
    TCmTavinEdit **main[7] = {&edENDERECO, &edNUMERO, &edCOMPLEMENTO, &edBAIRRO, &edCIDADE, &edUF, &edCEP};
    TCmTavinEdit **postal[7] = {&edPST_ENDERECO, &edPST_NUMERO, &edPST_COMPLEMENTO, &edPST_BAIRRO,
                                &edPST_CIDADE, &edPST_UF, &edPST_CEP};
    // The order of these two calls sets the tab indexes: the postal page must stay at index 1, the
    // one the currentChanged handler tests to show the notice.
    addressPage(QStringLiteral("Endereço do Cliente"), "", main);
    QWidget *postalPage = addressPage(QStringLiteral("Endereço Postal"), "PST_", postal);
    pnlAviso = new TCmPanel(postalPage);
    pnlAviso->setObjectName(QStringLiteral("pnlAviso"));
    pnlAviso->SetCaption(QStringLiteral("ATENÇÃO! Preencha o endereço postal somente se for diferente do endereço do Cliente"));
    // Hidden at first because the window starts on the client's address; the tab handler shows it
    // with the postal page.
    pnlAviso->setVisible(false);
    static_cast<QGridLayout *>(postalPage->layout())->addWidget(pnlAviso, 4, 0, 1, 4);
    layout->addWidget(CmPageArea1);

    lblCodMun = new QLabel(Area);
    lblCodMun->setObjectName(QStringLiteral("lblCodMun"));
    // Stays hidden until RefreshCodMun finds both the database version and the option that call
    // for the city code.
    lblCodMun->setVisible(false);
    layout->addWidget(lblCodMun);
    edOBSERVACOES = new TCmTavinMemo(Area);
    edOBSERVACOES->setObjectName(QStringLiteral("edOBSERVACOES"));
    layout->addWidget(new QLabel(QStringLiteral("Observações"), Area));
    layout->addWidget(edOBSERVACOES);

    pnlDesativado = new TCmPanel(this);
    pnlDesativado->setObjectName(QStringLiteral("pnlDesativado"));
    auto *deactivated = new QHBoxLayout(pnlDesativado);
    lblDesativado = new QLabel(pnlDesativado);
    lblDesativado->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    deactivated->addWidget(lblDesativado);
    pnlDesativado->setVisible(false);
    // Created after the other widgets but inserted at position 0, so the red notice stands above
    // the fields.
    layout->insertWidget(0, pnlDesativado);

    ImpressoEtiqueta1 = new QAction(QStringLiteral("Impressão Etiqueta..."), this);
    ImpressoEtiqueta1->setObjectName(QStringLiteral("ImpressoEtiqueta1"));
    menuDesativar = new QAction(QStringLiteral("Desativar..."), this);
    menuDesativar->setObjectName(QStringLiteral("menuDesativar"));
    // The base form may have no options menu. The actions are created regardless, since
    // EnterEditMode, LeaveEditMode and RecordChanged use menuDesativar without a test.
    if (mnuOptions) {
        mnuOptions->addSeparator();
        mnuOptions->addAction(ImpressoEtiqueta1);
        mnuOptions->addAction(menuDesativar);
    }
    ConnectGuarded(ImpressoEtiqueta1, &QAction::triggered, this, [this] { ImpressoEtiqueta1Click(); });
    ConnectGuarded(menuDesativar, &QAction::triggered, this, [this] { menuDesativarClick(); });
    ConnectGuarded(btnReceita, &QAbstractButton::clicked, this, [this] { btnReceitaClick(); });
    // Follows the text of the edit, so the button reacts while the type is being typed, before the
    // value reaches the field.
    ConnectGuarded(edTIPOPESSOA, &QLineEdit::textChanged, this, [this] { UpdateReceitaButton(); });
    ConnectGuarded(CmPageArea1, &QTabWidget::currentChanged, this,
            [this](int index) { pnlAviso->setVisible(index == 1); });
    // A disabled button ignores click(), so in that case the handler is called directly, and it
    // then tells the user why the lookup cannot run.
    edCNPJ_CPF->OnCtrlEnter = [this](TCmTavinCustom *) {
        if (btnReceita->isEnabled())
            btnReceita->click();
        else
            btnReceitaClick();
    };
    // These two edits restrict what can be typed; eventFilter below checks their keys.
    edCODIGO->installEventFilter(this);
    edCNPJ_CPF->installEventFilter(this);
}

// The data set belongs to the shared module, not to this window. Null when the module is gone, so
// callers that may run then test the result.
TDataSet *TfrmCadCliente::Clientes() const { return dmCommon ? dmCommon->CLIENTE : nullptr; }

// Needs dmCommon in place: its data source is bound to the edits, the address pages and the base
// form here.
void TfrmCadCliente::FormCreate()
{
    uploadPending_ = false;
    SetCaptions(QStringLiteral("Cliente"), QStringLiteral("Clientes"), gnMale);
    SetOrderFields(QStringLiteral("C.CODIGO;C.NOME"));
    SetFields(ClientSearchFields());
    // The address pages show the same client: browsed while it is browsed.
    CmPageArea1->SetDataSource(dmCommon->dsCLIENTE);
    SetActiveDataSource(dmCommon->dsCLIENTE);
    SetUseIDPrimaryKey(true);
    const struct {
        TCmTavinCustom *edit;
        const char *field;
    } bindings[] = {
        {edCODIGO, "CODIGO"}, {edNOME, "NOME"}, {edTIPOPESSOA, "TIPOPESSOA"}, {edCNPJ_CPF, "CNPJ_CPF"},
        {edIE_RG, "IE_RG"}, {edCCM, "CCM"}, {edFANTASIA, "FANTASIA"}, {edRESP, "RESP"}, {edRG_RESP, "RG_RESP"},
        {edTEL_DDD, "TEL_DDD"}, {edTEL, "TEL"}, {edFAX_DDD, "FAX_DDD"}, {edFAX, "FAX"}, {edCEL_DDD, "CEL_DDD"},
        {edCEL, "CEL"}, {edEMAIL, "EMAIL"}, {edPAGINA, "PAGINA"}, {edENDERECO, "ENDERECO"}, {edNUMERO, "NUMERO"},
        {edCOMPLEMENTO, "COMPLEMENTO"}, {edBAIRRO, "BAIRRO"}, {edCIDADE, "CIDADE"}, {edUF, "UF"}, {edCEP, "CEP"},
        {edPST_ENDERECO, "PST_ENDERECO"}, {edPST_NUMERO, "PST_NUMERO"}, {edPST_COMPLEMENTO, "PST_COMPLEMENTO"},
        {edPST_BAIRRO, "PST_BAIRRO"}, {edPST_CIDADE, "PST_CIDADE"}, {edPST_UF, "PST_UF"}, {edPST_CEP, "PST_CEP"},
    };
    for (const auto &b : bindings) {
        b.edit->SetDataSource(dmCommon->dsCLIENTE);
        b.edit->SetDataField(QLatin1String(b.field));
        // The case set on the edit covers typing; values that reach the field by another way are
        // converted in DataSetBeforePost with the same lists.
        if (IsClientFieldIn(b.field, kUpperFields, std::size(kUpperFields)))
            b.edit->SetCharCase(ecUpperCase);
        else if (IsClientFieldIn(b.field, kLowerFields, std::size(kLowerFields)))
            b.edit->SetCharCase(ecLowerCase);
    }
    edCEP->SetEditMask(QStringLiteral("!99999\\-999;1; "));
    edPST_CEP->SetEditMask(QStringLiteral("!99999\\-999;1; "));
    edOBSERVACOES->SetDataSource(dmCommon->dsCLIENTE);
    edOBSERVACOES->SetDataField(QStringLiteral("OBSERVACOES"));
    CMEVALUATE->GetEvalClass = [](TEvalClass &cls) { cls = EvalClassOf<TEvalCadCliente>(); };
    TEvalItem &city = CMEVALUATE->Evals().Add(QStringLiteral("CIDADE"));
    // City check, skipped below database version 1.36 and for a foreign person (type 3), who has
    // no Brazilian city. It only warns. It sits here and not among the rules of TEvalCadCliente
    // because it reads versao136_ and CidadeIBGE, members of this window; the latter is created
    // further down, before any record is evaluated.
    city.OnBeforeEvaluate = [this](TEvalInfo &info, TCmErrors &errors) {
        TDataSet *ds = info.DataSet;
        if (!versao136_ || !ds || PersonType(ds) == 3)
            return;
        if (CidadeIBGE->GetCodigoMunicipio(ClientFieldText(ds, "CIDADE"), ClientFieldText(ds, "UF")).isEmpty())
            AddClientError(errors, QStringLiteral("Não foi possível encontrar o Cód. IBGE desta cidade."), kEvalWarning,
                           QStringLiteral("CIDADE"), QStringLiteral("edCIDADE"));
    };
    // The shared module calls back into this window when the person type changes. The function
    // holds `this`, so FormDestroy must remove it.
    dmCommon->OnTipoPessoa = [this](TField *field) { OnTipoPessoa(field); };
    CreateImportMarkers();
    CidadeIBGE = new TdmCidadeIBGE(this);
}

// Pairs each edit with the number that tarvix::CreateImportMarkers takes for it, and keeps the
// source's name for the later calls of ShowImportMarkers.
void TfrmCadCliente::CreateImportMarkers()
{
    const TImportMarkerSource source = ImportMarkerSource();
    importSource_ = source.Name;
    // The namespace must be written out: inside the class the plain name means the member
    // function, which would call itself or fail to match the arguments.
    importMarkers_ = tarvix::CreateImportMarkers(
        source,
        {
            {edCODIGO, 0x3FFFF}, {edCNPJ_CPF, 0x3FFFF}, {edTIPOPESSOA, 0x3FFFF}, {edIE_RG, 0x3FFFF}, {edCCM, 0x3FFFF},
            {edNOME, 0x3FFFF}, {edEMAIL, 0x3FFFF}, {edENDERECO, 0x3FFFF}, {edBAIRRO, 0x3FFFF}, {edCIDADE, 0x3FFFF},
            {edUF, 0x3FFFF}, {edCEP, 0x3FFFF}, {edTEL_DDD, 0x3FFFF}, {edTEL, 0x3FFFF}, {edFANTASIA, 0x3FEFF},
            {edPAGINA, 0x30FBD}, {edNUMERO, 0x3FFFD}, {edCOMPLEMENTO, 0x3FFFD}, {edFAX_DDD, 0x1BCD2}, {edFAX, 0x1BCD2},
            {edRESP, 0x3FFED}, {edRG_RESP, 0x14241}, {edPST_ENDERECO, 0x4}, {edPST_NUMERO, 0x4},
            {edPST_COMPLEMENTO, 0x4}, {edPST_BAIRRO, 0x4}, {edPST_CIDADE, 0x4}, {edPST_UF, 0x4}, {edPST_CEP, 0x4},
        });
    ShowImportMarkers();
}

// Passes the present data set each time, as the markers are shown again when the window is
// created, shown and its data set opened.
void TfrmCadCliente::ShowImportMarkers()
{
    tarvix::ShowImportMarkers(importMarkers_, Clientes(), importSource_);
}

// The shared module can outlive this window, and a hook left behind would call into a destroyed
// object.
void TfrmCadCliente::FormDestroy()
{
    if (dmCommon)
        dmCommon->OnTipoPessoa = nullptr;
}

void TfrmCadCliente::FormShow()
{
    // The base runs first, so that the captions and markers below are measured and placed on a
    // window already prepared for showing.
    TClsAreaDBForm::FormShow();
    // Measured in the font the window shows them in.
    KeepWidestCaption(lblDocumento, kDocumentCaptions);
    KeepWidestCaption(lblNome, kNameCaptions);
    SetIntervalRecordChange(1);
    ShowImportMarkers(); // placed at the edits' final width
}

void TfrmCadCliente::FormClose(TCloseAction &action)
{
    TClsAreaDBForm::FormClose(action);
    // caNone means the close was refused: the pending mark is kept for the close that goes
    // through.
    if (action == caNone || !uploadPending_)
        return;
    // Cleared before the queue is asked, so another close does not queue the same changes twice,
    // whatever the queue answers.
    uploadPending_ = false;
    const int index = UploadQueue().AdicionaCadastro(true);
    if (index < 0)
        return; // refused (portal not configured): nothing queued, nothing to show
    // With a main form the upload window is left to it, by message; without one the queue shows
    // its window from here.
    if (MainForm())
        PostWindowMessage(MainForm(), WindowMessage::UploadQueue, 1);
    else
        UploadQueue().MostraJanela();
}

// Marks an upload when the base allows the save and the database has the version 8 structures.
// However many clients are saved while the window is open, FormClose turns the mark into one queue
// entry.
bool TfrmCadCliente::GetCanPost()
{
    const bool can = TClsAreaDBForm::GetCanPost();
    if (can && existeVersao8_)
        uploadPending_ = true;
    return can;
}

void TfrmCadCliente::OpenActiveDataSet()
{
    TClsAreaDBForm::OpenActiveDataSet();
    // Reset before the tests: if the database cannot be asked, the flags stay false and the steps
    // that depend on them are left out, instead of following an earlier opening.
    existeVersao8_ = false;
    versao136_ = false;
    nfeUsa_ = false;
    if (!ClsDBDataModule)
        return;
    try {
        existeVersao8_ = tarvix::ExisteVersaoBanco8(ClsDBDataModule->dbMain(), Transaction);
        versao136_ = tarvix::VersaoBancoMinima(ClsDBDataModule->dbMain(), Transaction, QStringLiteral("1.36"));
    } catch (const std::exception &e) {
        // A failed version test is logged and not raised, so the client list still opens, without
        // the steps that need the newer structures.
        clienteLog.Write(kLogError, QStringLiteral("OpenActiveDataSet"), ExceptionMessage(e));
    }
    // Only the exact value "S" turns the city code label on, together with version 1.36; any other
    // value leaves it hidden.
    nfeUsa_ = ClsDBDataModule->GetParam(QStringLiteral("NFE_USA")) == QLatin1String("S");
    ShowImportMarkers();
}

// Suggests the code for a new client: the highest numeric one plus one, padded to eight digits.
// With 00000041 as the highest, LASTCOD is 41, `next` is 42 and the text is "00000042". Nothing
// reserves the number; the CODIGO rule looks for a clash when the record is evaluated.
QString TfrmCadCliente::ProximoCodigo()
{
    // Only codes of exactly eight digits count (the engine's own CHAR_LENGTH and SUBSTRING).
    QStringList lines{QStringLiteral("select max( CAST( CODIGO as INTEGER ) ) as LASTCOD from CLIENTE"),
                      QStringLiteral("where ( CODIGO >= '00000000' ) and ( CODIGO <= '99999999' )"),
                      QStringLiteral(" and ( CHAR_LENGTH( CODIGO ) = 8 ) "), QStringLiteral(" and "), QStringLiteral(" (")};
    // The range above compares texts, so "1234ABCD" lies within it and would make the CAST fail
    // for the whole query. Testing the eight positions one by one leaves such codes out.
    for (int i = 1; i <= 8; ++i)
        lines << QStringLiteral(" ( SUBSTRING(CODIGO FROM %1 FOR 1) in ( '0', '1', '2', '3', '4', '5', '6', '7', '8', '9' ) )")
                         .arg(i) +
                     (i < 8 ? QStringLiteral(" and") : QString());
    lines << QStringLiteral(" )");
    int next = 0;
    try {
        TCmIBSQL sql(this);
        sql.SetDatabase(ClsDBDataModule->dbMain());
        sql.SetTransaction(Transaction);
        // The query runs on the window's transaction, which may not be active yet; one already
        // open is joined, not restarted.
        if (!Transaction->InTransaction())
            Transaction->StartTransaction();
        sql.SetSQL(lines.join(QLatin1Char('\n')));
        sql.ExecQuery();
        next = sql.FieldByName(QStringLiteral("LASTCOD")).AsInteger() + 1;
        sql.Close();
    } catch (const std::exception &e) {
        clienteLog.Write(kLogError, QStringLiteral("ProximoCodigo"), ExceptionMessage(e));
        // A failed query gives "00000000", so the new record still opens and the user can type
        // another code.
        next = 0;
    }
    return QStringLiteral("%1").arg(next, 8, 10, QLatin1Char('0'));
}

void TfrmCadCliente::NewRecord()
{
    // The base must run first: it puts the data set in insert, and the code is suggested only if
    // that happened. Otherwise it would be written over an existing client.
    TClsAreaDBForm::NewRecord();
    if (TDataSet *ds = Clientes(); ds && ds->State() == dsInsert)
        ds->FieldByName(QStringLiteral("CODIGO"))->SetAsString(ProximoCodigo());
    // A new client cannot be deactivated, but the notice of the record shown before could still be
    // visible.
    pnlDesativado->setVisible(false);
}

void TfrmCadCliente::DataSetBeforePost(TDataSet *dataSet)
{
    // The edits' character case, whatever way the value came in (the CNPJ lookup, a paste
    // before the edit had the focus). Only what this edit changed: a stored value in mixed
    // case (an import, an older version) that the user left alone is not rewritten.
    const bool inserting = dataSet->State() == dsInsert;
    // Converts one field and writes it back only when the result differs, so a value already in
    // the right case is not touched. `convert` is one of the two Windows-1252 functions.
    const auto recase = [dataSet, inserting](const char *name, QString (*convert)(const QString &)) {
        TField *f = dataSet->FindField(QLatin1String(name));
        if (!f || f->IsNull() || (!inserting && f->Value() == f->OldValue()))
            return;
        const QString cased = convert(f->AsString());
        if (cased != f->AsString())
            f->SetAsString(cased);
    };
    for (const char *name : kUpperFields)
        recase(name, &UpperWin1252);
    for (const char *name : kLowerFields)
        recase(name, &LowerWin1252);
    // The base comes last so that its own work before the post sees the converted values.
    TClsAreaDBForm::DataSetBeforePost(dataSet);
}

void TfrmCadCliente::PostRecord()
{
    TClsAreaDBForm::PostRecord();
    // Any state but browse means the save did not go through; the city code is looked up again
    // only for a record that was stored.
    if (TDataSet *ds = Clientes(); ds && ds->State() == dsBrowse)
        RefreshCodMun();
}

void TfrmCadCliente::EnterEditMode()
{
    TClsAreaDBForm::EnterEditMode();
    // Focus starts at the person type because the document and the name are read-only until it is
    // known.
    edTIPOPESSOA->setFocus();
    // Deactivation edits and posts this same row by itself, which would also save whatever is half
    // typed, so it is closed off until the editing ends.
    menuDesativar->setEnabled(false);
    UpdateReceitaButton();
}

void TfrmCadCliente::LeaveEditMode()
{
    TClsAreaDBForm::LeaveEditMode();
    menuDesativar->setEnabled(true);
    UpdateReceitaButton();
}

void TfrmCadCliente::CancelRecord()
{
    // Once the base has dropped the edit, city and UF are back to their stored values, and the
    // label must follow them.
    TClsAreaDBForm::CancelRecord();
    RefreshCodMun();
}

void TfrmCadCliente::RecordChanged()
{
    TClsAreaDBForm::RecordChanged();
    TDataSet *ds = Clientes();
    // Each step below leans on the one before: `date` is sought only in an open data set and
    // `deactivated` needs `date`, so `ds` is not null wherever `deactivated` is true.
    const bool active = ds && ds->Active();
    TField *date = active ? ds->FindField(QStringLiteral("DESATIVACAO_DATA")) : nullptr;
    const bool deactivated = date && !date->IsNull();
    pnlDesativado->setVisible(deactivated && !ds->IsEmpty() && ds->State() != dsInsert);
    if (deactivated)
        lblDesativado->setText(QStringLiteral("CLIENTE DESATIVADO   Em: %1   Por: %2")
                                   .arg(date->AsDate().toString(QStringLiteral("dd/MM/yyyy")),
                                        ClientFieldText(ds, "NOME_USUARIO")));
    // One menu action serves both directions. The text is only for the user: menuDesativarClick
    // looks at DESATIVACAO_DATA again to decide.
    menuDesativar->setText(deactivated ? QStringLiteral("Reativar...") : QStringLiteral("Desativar..."));
    RefreshCodMun();
}

// Shows the city code of the current record. City and UF are read from the data set and not from
// the edits, so it is called after each step that changes them: a post, a cancel, a change of
// record, a lookup.
void TfrmCadCliente::RefreshCodMun()
{
    const bool shown = versao136_ && nfeUsa_;
    lblCodMun->setVisible(shown);
    TDataSet *ds = Clientes();
    if (!shown || !ds || !ds->Active())
        return;
    const QString code = CidadeIBGE->GetCodigoMunicipio(ClientFieldText(ds, "CIDADE"), ClientFieldText(ds, "UF"));
    // A city that is not found is said in the label, so that it is not mistaken for a code still
    // to be loaded.
    lblCodMun->setText(QStringLiteral("CÓD.MUN.:") + (code.isEmpty() ? QStringLiteral("(não encontrado)") : code));
}

void TfrmCadCliente::SetEditable(TCmTavinEdit *edit, bool editable)
{
    edit->SetReadOnly(!editable);
    // Only the enabled look: while the record is browsed (the edits disabled) these edits look
    // like every other one, not white as if they took typing.
    QPalette palette = edit->palette();
    const QColor base = editable ? QColor(Qt::white) : QColor(0xC0, 0xC0, 0xC0);
    palette.setColor(QPalette::Active, QPalette::Base, base);
    palette.setColor(QPalette::Inactive, QPalette::Base, base);
    // The colour comes from the application's palette, as the other edits' does, not from this
    // edit's own.
    palette.setColor(QPalette::Disabled, QPalette::Base, QApplication::palette(edit).color(QPalette::Disabled, QPalette::Base));
    edit->setPalette(palette);
}

// Adapts the window to the person type. Type 2 gives caption index 1 ("C.N.P.J.", "Razão Social");
// a null or a number outside 1 to 3 gives index 3, the combined captions.
void TfrmCadCliente::OnTipoPessoa(TField *field)
{
    const int kind = field && !field->IsNull() ? field->AsInteger() : 0;
    const bool known = kind >= 1 && kind <= 3;
    const int caption = known ? kind - 1 : 3;
    lblDocumento->setText(QString::fromUtf8(kDocumentCaptions[caption]));
    lblNome->setText(QString::fromUtf8(kNameCaptions[caption]));
    // C.C.M. and trade name show for a company and also while no type is known. In the latter case
    // they are visible but locked, since SetEditable below opens them for type 2 alone.
    const bool company = kind == 2 || !known;
    edCCM->setVisible(company);
    lblCCM->setVisible(company);
    edFANTASIA->setVisible(company);
    lblFantasia->setVisible(company);
    if (known) {
        edIE_RG->setVisible(kind != 3);
        lblIE->setVisible(kind != 3);
    }
    // Document and name stay locked until the type is known, because the type decides which keys
    // and which check digits apply to the document.
    SetEditable(edCNPJ_CPF, known);
    SetEditable(edNOME, known);
    SetEditable(edCCM, kind == 2);
    SetEditable(edFANTASIA, kind == 2);
    if (known)
        SetEditable(edIE_RG, kind != 3);
    UpdateReceitaButton();
}

// The lookup writes into the row, so it is offered only while the row is edited or inserted, and
// only for type 2, a company. The type is read from the edit to keep up with typing.
void TfrmCadCliente::UpdateReceitaButton()
{
    TDataSet *ds = Clientes();
    const bool editing = ds && (ds->State() == dsEdit || ds->State() == dsInsert);
    btnReceita->setEnabled(editing && edTIPOPESSOA->text().trimmed() == QLatin1String("2"));
}

bool TfrmCadCliente::CodigoKeyAccepted(QChar key)
{
    // Letters are allowed, so a code need not be a number; ProximoCodigo passes over those that
    // are not.
    return TdmCommon::IsControlKey(key, true) || key.isLetterOrNumber();
}

bool TfrmCadCliente::DocumentKeyAccepted(const QString &personTypeText, QChar key, bool ctrlDown)
{
    // Only the first character of the type text counts here: 1 or 2 restricts the keys, anything
    // else, an empty text included, does not.
    const QString kind = personTypeText.trimmed();
    if (!kind.startsWith(QLatin1Char('1')) && !kind.startsWith(QLatin1Char('2')))
        return true; // a foreign document takes any key
    if (ctrlDown) {
        const ushort c = key.unicode();
        // 3, 22 and 24 are the control characters that Ctrl+C, Ctrl+V and Ctrl+X produce; the
        // letters cover a key event that brings the letter itself.
        return c == 3 || c == 22 || c == 24 || QStringLiteral("CVXcvx").contains(key);
    }
    if (TdmCommon::IsControlKey(key, true) || (key >= QLatin1Char('0') && key <= QLatin1Char('9')))
        return true;
    // Since the alphanumeric CNPJ a company's document also takes letters.
    return kind.startsWith(QLatin1Char('2')) &&
           ((key >= QLatin1Char('A') && key <= QLatin1Char('Z')) || (key >= QLatin1Char('a') && key <= QLatin1Char('z')));
}

bool TfrmCadCliente::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses in the two watched edits are judged. Arrows and other keys without text go
    // through untouched.
    if (event->type() == QEvent::KeyPress && (watched == edCODIGO || watched == edCNPJ_CPF)) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if (text.size() == 1 && (text.at(0).isPrint() || text.at(0).unicode() < 32)) {
            const QChar c = text.at(0);
            const bool ctrl = key->modifiers().testFlag(Qt::ControlModifier);
            // A control character typed without Ctrl, such as Backspace (8) or Tab (9), skips the
            // test, so editing and moving between fields keep working whatever the person type.
            if (c.unicode() >= 32 || ctrl) {
                const bool accepted = watched == edCODIGO ? CodigoKeyAccepted(c)
                                                          : DocumentKeyAccepted(edTIPOPESSOA->text(), c, ctrl);
                // Returning true swallows the key: the edit does not receive it.
                if (!accepted)
                    return true;
            }
        }
    }
    return TClsAreaDBForm::eventFilter(watched, event);
}

void TfrmCadCliente::btnReceitaClick()
{
    // Reached with the button disabled only through Ctrl+Enter in the document edit, where this
    // message is the answer the user gets.
    if (!btnReceita->isEnabled()) {
        ShowMessageBox(QStringLiteral("Atenção!"),
                       QStringLiteral("Para pesquisar um CNPJ no site da receita federal,\nvocê precisa escolher Pessoa "
                                      "Jurídica no campo \"Tipo Pessoa\"."),
                       BoxIcon::Warning);
        return;
    }
    TDataSet *ds = Clientes();
    TOrvConsultaCPNJLib lookup;
    TOrvConsultaCPNJStruct &rec = lookup.GetData().Record();
    rec.EscolherSocio = true;
    const QString typed = CNPJCharacters(edCNPJ_CPF->text());
    // A document already typed is used as it is, even if incomplete, and the lookup then rejects
    // it with a message. With none typed, the record's CNPJ stays empty and the lookup asks for
    // it.
    if (!typed.isEmpty())
        rec.CNPJConsulta = typed;
    // Returns only when the reply came, failed or was cancelled, while events go on being handled.
    // An invalid CNPJ leaves by exception; other failures have already been shown to the user.
    lookup.Lookup(this);
    // A failed or abandoned lookup ends here, before anything is written to the row.
    if (!rec.Sucesso)
        return;
    // Ties each column to the reply's field, with the label used in the warning. RESP must stay
    // last: when no partner was chosen the span drops the final entry, 9 of the 10, so the
    // responsible person already on file is kept.
    static constexpr TCampoConsultaCNPJ campos[] = {
        {"NOME", "Razão Social", &TOrvConsultaCPNJStruct::nome, "nome"},
        {"FANTASIA", "Fantasia", &TOrvConsultaCPNJStruct::fantasia, "fantasia"},
        {"ENDERECO", "Endereço", &TOrvConsultaCPNJStruct::logradouro, "logradouro"},
        {"NUMERO", "Número", &TOrvConsultaCPNJStruct::numero, "numero"},
        {"COMPLEMENTO", "Complemento", &TOrvConsultaCPNJStruct::complemento, "complemento"},
        {"BAIRRO", "Bairro", &TOrvConsultaCPNJStruct::bairro, "bairro"},
        {"CIDADE", "Cidade", &TOrvConsultaCPNJStruct::municipio, "municipio"},
        {"UF", "UF", &TOrvConsultaCPNJStruct::uf, "uf", TFormaCampoCNPJ::UF},
        {"CEP", "CEP", &TOrvConsultaCPNJStruct::cep, "cep", TFormaCampoCNPJ::CEP},
        {"RESP", "Responsável", &TOrvConsultaCPNJStruct::SocioEscolhido, nullptr},
    };
    // The partner column only when one was chosen.
    AplicarConsultaCNPJ(ds, rec, "CNPJ_CPF",
                        std::span(campos).first(rec.SocioEscolhido.isEmpty() ? std::size(campos) - 1 : std::size(campos)));
    // The lookup may have changed city and UF without going through any of the other refresh
    // points.
    RefreshCodMun();
}

void TfrmCadCliente::menuDesativarClick()
{
    TCmSQLGlobals *ctx = ClsDBDataModule ? ClsDBDataModule->CmSQLGlobals() : nullptr;
    // Holds for reactivation too, since both start from this action.
    if (!ctx || !ctx->IsSupervisor()) {
        ShowMessageBox(QStringLiteral("Permissão"),
                       QStringLiteral("Desculpe, somente um usuário supervisor pode desativar um cliente."),
                       BoxIcon::Warning);
        return;
    }
    TDataSet *ds = Clientes();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    QString answer;
    if (ds->FieldByName(QStringLiteral("DESATIVACAO_DATA"))->IsNull()) {
        // The server's date is preferred, so that a wrong clock on this computer does not date the
        // deactivation; the local date remains as the suggestion if the query fails.
        QDate today = QDate::currentDate();
        try {
            TCmIBSQL sql(this);
            sql.SetDatabase(ClsDBDataModule->dbMain());
            sql.SetTransaction(Transaction);
            if (!Transaction->InTransaction())
                Transaction->StartTransaction();
            sql.SetSQL(QStringLiteral("select current_date as DATA_SERVIDOR from RDB$DATABASE"));
            sql.ExecQuery();
            today = sql.FieldByName(QStringLiteral("DATA_SERVIDOR")).AsDate();
            sql.Close();
        } catch (const std::exception &e) {
            clienteLog.Write(kLogError, QStringLiteral("menuDesativarClick"), ExceptionMessage(e));
        }
        // Lists only what DesativaCliente will really do on this database: each line hangs on the
        // same flag as the step it announces.
        QString warning = QStringLiteral("Desativando agora esta empresa, o sistema automaticamente irá:\r");
        if (existeVersao8_)
            warning += QStringLiteral("(*) Desautorizar o acesso do cliente na área restrita (Nuvem)") + QStringLiteral("\r");
        if (versao136_)
            warning += QStringLiteral("(*) Cancelar os contratos ativos para geração de faturamento.(somente os de data "
                                      "indeterminada)");
        if (!ShowDialogImputBox(QStringLiteral("Desativar Cliente"),
                                QStringLiteral("Informe o motivo da desativação deste cliente. (máximo de 200 caracteres)"),
                                200, today, QStringLiteral("Data desativação cliente"), warning, true, answer))
            return;
        // The dialog returns the reason and the date joined in one text, which ParseImputBoxLabel
        // takes apart. The date is the one the user confirmed, not necessarily today's.
        const TResultInput result = ParseImputBoxLabel(answer);
        DesativaCliente(result.Motivo, result.Data);
        if (existeVersao8_)
            uploadPending_ = true;
    } else {
        if (!ShowDialogImputBox(QStringLiteral("Reativar Cliente"),
                                QStringLiteral("Informe o motivo da reativação deste cliente. (máximo de 200 caracteres)"),
                                200, QDate(), QString(), QString(), false, answer))
            return;
        ReativaCliente(ParseImputBoxLabel(answer).Motivo);
    }
}

// Marks the client as deactivated, withdraws its online access, ends its open contracts and logs
// each step, then commits. An exception at any point goes to UndoStatusChange, so a client is not
// left half deactivated.
void TfrmCadCliente::DesativaCliente(const QString &motivo, const QDate &data)
{
    TDataSet *ds = Clientes();
    const int id = ds->FieldByName(QStringLiteral("ID"))->AsInteger();
    // A row without a positive ID is not a stored client, and the updates below find their rows by
    // it.
    if (id <= 0)
        return;
    try {
        if (!Transaction->InTransaction())
            Transaction->StartTransaction();
        ds->Edit();
        ds->FieldByName(QStringLiteral("DESATIVACAO_DATA"))->SetAsDate(data);
        ds->FieldByName(QStringLiteral("DESATIVACAO_PORID"))->SetAsInteger(ClsDBDataModule->CmSQLGlobals()->UsuarioID());
        ds->Post();
        // A post can be turned down without an exception, leaving the row in edit. Throwing here
        // keeps the contracts from being ended for a client that is still active.
        if (ds->State() != dsBrowse)
            throw Exception(QStringLiteral("A desativação não foi gravada."));
        TCmIBSQL sql(this);
        sql.SetDatabase(ClsDBDataModule->dbMain());
        sql.SetTransaction(Transaction);
        if (existeVersao8_) {
            sql.SetSQL(QStringLiteral("update CLIENTE set IMPORTAR_DADOS = null where ID = :ID"));
            sql.ParamByName(QStringLiteral("ID")).SetAsInteger(id);
            sql.ExecQuery();
            sql.Close();
            ClsDBDataModule->LogUserAction(
                Transaction, QStringLiteral("Cadastro de Configurações Clientes"),
                QStringLiteral("frmCadConfiguracaoCliente"),
                QStringLiteral("Cliente foi desautorizado automaticamente através da tela de Cadastro de Clientes na "
                               "rotina de \"desativar cliente\"."),
                id);
        }
        if (versao136_) {
            // Must run before the update: it finds the contracts by their null DATA_FINAL, which
            // the update fills. It serves only the log text, one sentence per contract, so three
            // open contracts give the sentence three times.
            sql.SetSQL(QStringLiteral("select ID from CONTRATO  where CLIENTEID = :CLIENTEID and DATA_FINAL is NULL"));
            sql.ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(id);
            sql.ExecQuery();
            QString text;
            while (!sql.Eof()) {
                text += QStringLiteral("|Contrato cancelado automaticamente pela rotina \"Desativar Cliente\"");
                sql.Next();
            }
            sql.Close();
            sql.SetSQL(QStringLiteral("update CONTRATO set DATA_FINAL = :DATA_CANCELAMENTO where CLIENTEID = :CLIENTEID "
                                      "and DATA_FINAL is NULL"));
            // Contracts end on the date chosen for the deactivation, the same that goes into
            // DESATIVACAO_DATA. Those that already have an end date are not touched.
            sql.ParamByName(QStringLiteral("DATA_CANCELAMENTO")).SetAsDate(data);
            sql.ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(id);
            sql.ExecQuery();
            sql.Close();
            ClsDBDataModule->LogUserAction(Transaction, QStringLiteral("Cadastro de Contratos"),
                                           QStringLiteral("frmCadContrato"), text, id);
        }
        // The reason is kept in this log entry alone; the client's row stores just the date and
        // the user.
        ClsDBDataModule->LogUserAction(
            Transaction, Caption(), QStringLiteral("frmCadCliente"),
            QStringLiteral("Código: %1 desativado.\r\nMotivo da desativação: %2")
                .arg(ds->FieldByName(QStringLiteral("CODIGO"))->AsString(), motivo),
            id);
        // Commits but keeps the transaction's context open, so that the data set on screen need
        // not be opened again.
        Transaction->CommitRetaining();
        ds->RefreshRecord();
        // Brings the notice and the menu text in line with the new state.
        RecordChanged();
    } catch (const std::exception &e) {
        UndoStatusChange(QStringLiteral("DesativaCliente"), e);
    }
}

// Clears the date and the user of the deactivation, with the same checks and the same way back as
// DesativaCliente. Nothing else is restored: the contracts ended then keep their end date, and
// IMPORTAR_DADOS stays empty.
void TfrmCadCliente::ReativaCliente(const QString &motivo)
{
    TDataSet *ds = Clientes();
    const int id = ds->FieldByName(QStringLiteral("ID"))->AsInteger();
    if (id <= 0)
        return;
    try {
        if (!Transaction->InTransaction())
            Transaction->StartTransaction();
        ds->Edit();
        ds->FieldByName(QStringLiteral("DESATIVACAO_DATA"))->Clear();
        ds->FieldByName(QStringLiteral("DESATIVACAO_PORID"))->Clear();
        ds->Post();
        // As in DesativaCliente, a row still in edit was not saved, and the log must not say it
        // was.
        if (ds->State() != dsBrowse)
            throw Exception(QStringLiteral("A reativação não foi gravada."));
        ClsDBDataModule->LogUserAction(
            Transaction, Caption(), QStringLiteral("frmCadCliente"),
            QStringLiteral("Código: %1 reativado.\r\nMotivo da reativação: %2")
                .arg(ds->FieldByName(QStringLiteral("CODIGO"))->AsString(), motivo),
            id);
        Transaction->CommitRetaining();
        ds->RefreshRecord();
        RecordChanged();
    } catch (const std::exception &e) {
        UndoStatusChange(QStringLiteral("ReativaCliente"), e);
    }
}

// A deactivation or reactivation that failed: the edit is cancelled, the transaction rolled
// back and the record read again, so nothing of it stays; the failure goes to the log.
void TfrmCadCliente::UndoStatusChange(const QString &method, const std::exception &failure)
{
    clienteLog.Write(kLogError, method, ExceptionMessage(failure));
    TDataSet *ds = Clientes();
    try {
        // The order matters: the pending edit is dropped first, then the transaction is rolled
        // back, and only then is the row read, so that it shows the stored values.
        if (ds->State() != dsBrowse)
            ds->Cancel();
        if (Transaction->InTransaction())
            Transaction->RollbackRetaining();
        ds->RefreshRecord();
    } catch (const std::exception &again) {
        // This runs while another failure is being handled, so a second one is logged and goes no
        // further.
        clienteLog.Write(kLogError, method, ExceptionMessage(again));
    }
    // Outside the try, so the notice and the menu text are refreshed even when the undo itself
    // failed.
    RecordChanged();
}

void TfrmCadCliente::ImpressoEtiqueta1Click()
{
    TDataSet *ds = Clientes();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    // The label is taken from the current row before the dialog opens. The dialog accepts a list,
    // and this window gives it just one.
    TEtiquetaCliente label = EtiquetaDoCliente(ds);
    ShowLabelDialog({label}, this);
}

} // namespace tarvix
