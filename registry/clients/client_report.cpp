/*
 * Builds the client listing in two halves: a dialog that turns its check boxes and radio buttons
 * into a select on CLIENTE, and a report that prints the rows in a graphic or a text layout. The
 * free functions at the top compose the multi-field texts of the graphic layout, reading raw field
 * values. The report's constructor lays out both forms without data; PrepareReport later finds the
 * dialog, binds its MainQuery to every band and field, and installs the display formatting. The
 * same query text also feeds the label printing, which reads its rows by itself and does not go
 * through the report.
 */
#include "registry/clients/client_report.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "controls/simple/cm_check_box.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_query.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/data/fields.h"
#include "platform/report/quickrep.h"
#include "platform/report/report_band.h"
#include "platform/report/text/zreport.h"
#include "registry/clients/frm_etiqueta.h"
#include "registry/core/dm_common.h"

namespace tarvix {

namespace {

// A column that the dataset lacks gives an empty text instead of an error, so the blocks below
// still print with a gap in its place. AsString is the raw value and bypasses the OnGetText
// handlers that PrepareReport installs.
QString ReportFieldText(TDataSet *ds, const QString &name)
{
    TField *f = ds->FindField(name);
    return f ? f->AsString() : QString();
}

// Unlike ReportFieldText, this returns the text as formatted for display, which is where an
// OnGetText handler has its effect.
QString Display(TDataSet *ds, const QString &name)
{
    TField *f = ds->FindField(name);
    return f ? f->DisplayText() : QString();
}

// Missing and null both give 0. The text layout takes 1 as a person and 2 as a company; any other
// value gets the neutral captions and hides the company-only fields.
int PersonKind(TDataSet *ds)
{
    TField *f = ds->FindField(QStringLiteral("TIPOPESSOA"));
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

} // namespace

// Separators are fixed, so an empty part leaves its own behind: "Rua A", "10", no complement,
// "Centro", "Santos", "SP", "11000-000" give "Rua A, 10 , Centro-Santos-SP-11000-000". An empty
// prefix reads the main address columns.
QString ClientAddressLine(TDataSet *ds, const QString &prefix)
{
    auto t = [&](const char *name) { return ReportFieldText(ds, prefix + QLatin1String(name)); };
    return t("ENDERECO") + QStringLiteral(", ") + t("NUMERO") + QLatin1Char(' ') + t("COMPLEMENTO") +
           QStringLiteral(", ") + t("BAIRRO") + QLatin1Char('-') + t("CIDADE") + QLatin1Char('-') + t("UF") +
           QLatin1Char('-') + t("CEP");
}

// Values are trimmed first, so a column holding only blanks counts as empty. A row with nothing
// but PST_CEP filled therefore prints "O MESMO".
bool HasPostalAddress(TDataSet *ds)
{
    for (const char *name : {"ENDERECO", "NUMERO", "COMPLEMENTO", "BAIRRO", "CIDADE", "UF"})
        if (!ReportFieldText(ds, QStringLiteral("PST_") + QLatin1String(name)).trimmed().isEmpty())
            return true;
    return false;
}

QString ClientPostalText(TDataSet *ds)
{
    return HasPostalAddress(ds) ? ClientAddressLine(ds, QStringLiteral("PST_")) : QStringLiteral("O MESMO");
}

QString ClientRespText(TDataSet *ds)
{
    return QStringLiteral("NOME: ") + ReportFieldText(ds, QStringLiteral("RESP")) + QStringLiteral("\nRG: ") +
           ReportFieldText(ds, QStringLiteral("RG_RESP"));
}

QString ClientInternetText(TDataSet *ds)
{
    // Both values go into one arg() call, which replaces the markers in a single pass; with
    // chained calls a "%2" inside an e-mail would be taken for the second marker.
    return QStringLiteral("EMAIL: %1\nPÁGINA:%2").arg(ReportFieldText(ds, QStringLiteral("EMAIL")), ReportFieldText(ds, QStringLiteral("PAGINA")));
}

QString ClientTelefoneText(TDataSet *ds)
{
    // An area code is kept right-aligned in its three places (" 41"): the blank is no part of what
    // is printed, where the line would break at it.
    const auto ddd = [ds](const char *name) { return ReportFieldText(ds, QLatin1String(name)).trimmed(); };
    // The fax number is printed as TEL2. The labels and brackets stay even when a number is empty:
    // DDD " 41" with TEL "3333-0000" gives "TEL1:(41)3333-0000", and no DDD or number at all gives
    // "TEL1:()".
    return QStringLiteral("TEL1:(%1)%2      CEL:(%3)%4\nTEL2:(%5)%6")
        .arg(ddd("TEL_DDD"), ReportFieldText(ds, QStringLiteral("TEL")), ddd("CEL_DDD"),
             ReportFieldText(ds, QStringLiteral("CEL")), ddd("FAX_DDD"), ReportFieldText(ds, QStringLiteral("FAX")));
}

// ---------------------------------------------------------------------------------------------

TfrmSelCliente::TfrmSelCliente(QWidget *owner) : TClsReportSelect(owner)
{
    setObjectName(QStringLiteral("frmSelCliente"));
    SetCaption(QStringLiteral("Relação Cliente"));
    auto *box = new QWidget(pnArea);
    auto *row = new QHBoxLayout(box);
    auto *escolha = new QGroupBox(QStringLiteral("Escolha:"), box);
    auto *escolhaLayout = new QVBoxLayout(escolha);
    chbAtivos = new TCmCheckBox(escolha);
    chbAtivos->setObjectName(QStringLiteral("chbAtivos"));
    chbAtivos->setText(QStringLiteral("Listar clientes ativos"));
    chbDesativados = new TCmCheckBox(escolha);
    chbDesativados->setObjectName(QStringLiteral("chbDesativados"));
    chbDesativados->setText(QStringLiteral("Listar clientes desativados"));
    escolhaLayout->addWidget(chbAtivos);
    escolhaLayout->addWidget(chbDesativados);
    auto *ordem = new QGroupBox(QStringLiteral("Ordenar por:"), box);
    auto *ordemLayout = new QVBoxLayout(ordem);
    rbCodigo = new QRadioButton(QStringLiteral("Código"), ordem);
    rbNome = new QRadioButton(QStringLiteral("Razão Social/Nome"), ordem);
    // One of the two orders must be checked from the start, because QueryText looks at rbNome
    // alone and takes anything else as order by code.
    rbNome->setChecked(true);
    ordemLayout->addWidget(rbCodigo);
    ordemLayout->addWidget(rbNome);
    row->addWidget(escolha);
    row->addWidget(ordem);
    btnImprimirEtiqueta = new TCmButton(box);
    btnImprimirEtiqueta->setObjectName(QStringLiteral("btnImprimirEtiqueta"));
    btnImprimirEtiqueta->setText(QStringLiteral("Etiquetas..."));
    row->addWidget(btnImprimirEtiqueta);
    // Position 0 puts the choices above whatever the base dialog has already placed in the area.
    if (auto *layout = qobject_cast<QVBoxLayout *>(pnArea->layout()))
        layout->insertWidget(0, box);
    // Both boxes share one handler, since clearing either may leave none checked. It hangs on
    // clicked, which setChecked does not emit, so the handler's own correction does not call it
    // again.
    ConnectGuarded(chbAtivos, &QAbstractButton::clicked, this, [this] { chbAtivosClick(); });
    ConnectGuarded(chbDesativados, &QAbstractButton::clicked, this, [this] { chbAtivosClick(); });
    ConnectGuarded(btnImprimirEtiqueta, &QAbstractButton::clicked, this, [this] { btnImprimirEtiquetaClick(); });
}

void TfrmSelCliente::FormCreate()
{
    TClsReportSelect::FormCreate();
    // Tells the base dialog which report form belongs to this selection; the form later finds its
    // way back through its parents in Selection().
    ReportFormClass = FormClassOf<TfrmRptCliente>();
    chbAtivos->setChecked(true);
}

// Keeps at least one box checked. Clearing "ativos" while it stands alone puts it straight back;
// clearing "desativados" while it stands alone switches the listing to active clients.
void TfrmSelCliente::chbAtivosClick()
{
    if (!chbAtivos->isChecked() && !chbDesativados->isChecked())
        chbAtivos->setChecked(true);
}

// A client is active while DESATIVACAO_DATA is null. With both boxes checked no condition is added
// and all clients are listed. Each appended piece starts with a blank, which keeps the clauses
// apart: with the initial choices the text is the select, then "where DESATIVACAO_DATA is NULL",
// then "order by NOME".
QString TfrmSelCliente::QueryText() const
{
    QString sql = QStringLiteral("select * from CLIENTE");
    if (chbAtivos->isChecked() && !chbDesativados->isChecked())
        sql += QStringLiteral(" where DESATIVACAO_DATA is NULL ");
    else if (!chbAtivos->isChecked() && chbDesativados->isChecked())
        sql += QStringLiteral(" where DESATIVACAO_DATA is not NULL ");
    sql += rbNome->isChecked() ? QStringLiteral(" order by NOME") : QStringLiteral(" order by CODIGO ");
    return sql;
}

// The SQL is rebuilt on each opening, so it follows the choices as they stand then. It has to be
// set before the base method runs, and on a closed query.
void TfrmSelCliente::OpenMasterDataSet(TClsReportForm *reportForm)
{
    MainQuery->Close();
    MainQuery->SetSQL(QueryText());
    TClsReportSelect::OpenMasterDataSet(reportForm);
}

void TfrmSelCliente::btnImprimirEtiquetaClick()
{
    // The rows are copied into this list so that the query is closed and the transaction committed
    // before the label dialog appears; no transaction is held while the user works in it.
    QList<TEtiquetaCliente> labels;
    try {
        MainQuery->Close();
        MainQuery->SetSQL(QueryText());
        if (!Transaction->InTransaction())
            Transaction->StartTransaction();
        MainQuery->Open();
        for (MainQuery->First(); !MainQuery->Eof(); MainQuery->Next())
            labels.append(EtiquetaDoCliente(MainQuery));
        MainQuery->Close();
        if (Transaction->InTransaction())
            Transaction->Commit();
    } catch (...) {
        // On failure the query is closed and the transaction rolled back before the exception goes
        // on to the caller, so the next attempt starts clean and the label dialog is not opened
        // with a partial list.
        MainQuery->Close();
        if (Transaction->InTransaction())
            Transaction->Rollback();
        throw;
    }
    ShowLabelDialog(labels, this);
}

// ---------------------------------------------------------------------------------------------

TfrmRptCliente::TfrmRptCliente(QWidget *owner) : TClsReportForm(owner)
{
    setObjectName(QStringLiteral("frmRptCliente"));
    BuildGraphic();
    BuildText();
}

void TfrmRptCliente::FormCreate()
{
    TClsReportForm::FormCreate();
    // Declares that both layouts exist; the constructor has already built them.
    SetExistReportGraphic(true);
    SetExistReportText(true);
}

// Walks up the whole parent chain, as the dialog need not be the direct parent. Null means the
// form was created outside the dialog, and PrepareReport then works with the dataset already set.
TfrmSelCliente *TfrmRptCliente::Selection() const
{
    for (QObject *o = parent(); o; o = o->parent())
        if (auto *dialog = qobject_cast<TfrmSelCliente *>(o))
            return dialog;
    return nullptr;
}

// Places everything on a row 190 units wide: the name ends at 22 + 168, the trade name at 109 + 81
// and the right-hand blocks at 96 + 94. Anything moved or widened has to stay within that and
// clear of the boxes below it.
void TfrmRptCliente::BuildGraphic()
{
    qlblTitulo->SetCaption(QStringLiteral("RELAÇÃO CLIENTES"));
    lblListagem = new TQRLabel(PageHeaderBand);
    lblListagem->setObjectName(QStringLiteral("lblListagem"));
    lblListagem->SetFont(QFont(QStringLiteral("Arial"), 8));
    lblListagem->SetBounds(100, 0, 90, 5);
    lblListagem->SetAlignment(Qt::AlignRight);
    QFont bold(QStringLiteral("Arial"), 8);
    bold.setBold(true);
    const QFont plain(QStringLiteral("Arial"), 8);
    auto label = [&](const QString &text, double left, double top, double width) {
        auto *l = new TQRLabel(DetailBand);
        l->SetCaption(text);
        l->SetFont(bold);
        l->SetBounds(left, top, width, 4);
        return l;
    };
    auto field = [&](const QString &name, double left, double top, double width) {
        auto *t = new TQRDBText(DetailBand);
        t->SetDataField(name);
        t->SetFont(name == QLatin1String("NOME") || name == QLatin1String("CODIGO") ? bold : plain);
        t->SetBounds(left, top, width, 4);
        t->SetAutoSize(false);
        return t;
    };
    // A block: its caption, and under it its text wrapped in a box that holds `lines` lines.
    auto block = [&](const QString &caption, double left, double top, double width, int lines) {
        label(caption, left, top, width);
        auto *text = new TQRLabel(DetailBand);
        text->SetFont(plain);
        // Each line takes 3.5 units under a caption of 4. Four lines from top 19 fill 23 to 37,
        // just above the next blocks at 38; three lines from 38 fill 42 to 52.5, above the rule at
        // 54.
        text->SetBounds(left, top + 4, width, lines * 3.5);
        text->SetAutoSize(false);
        text->SetWordWrap(true);
        return text;
    };
    // Laid out for the columns' full lengths: the name has the whole row, the trade name the
    // rest of the documents' row on up to two lines; the addresses take up to four lines, the e-mail and the page
    // (one word each) the width they need.
    DetailBand->SetHeight(56);
    field(QStringLiteral("CODIGO"), 0, 1, 20);
    field(QStringLiteral("NOME"), 22, 1, 168);
    label(QStringLiteral(" CNPJ/CPF"), 0, 6, 30);
    label(QStringLiteral(" INSC.EST."), 32, 6, 35);
    label(QStringLiteral(" C.C.M."), 69, 6, 38);
    label(QStringLiteral(" FANTASIA"), 109, 6, 81);
    field(QStringLiteral("CNPJ_CPF"), 0, 10, 30);
    // Registrations of wide capitals need more than their columns' width: up to two lines.
    for (auto *registration : {field(QStringLiteral("IE_RG"), 32, 10, 35), field(QStringLiteral("CCM"), 69, 10, 38)}) {
        registration->SetWordWrap(true);
        // Eight units give room for two lines, from 10 to 18, and end before the block captions at
        // 19.
        registration->SetBounds(registration->Left(), 10, registration->Width(), 8);
    }
    auto *fantasia = field(QStringLiteral("FANTASIA"), 109, 10, 81);
    fantasia->SetWordWrap(true); // up to two lines
    fantasia->SetBounds(109, 10, 81, 8);
    qlblEnderecoCliente = block(QStringLiteral(" ENDEREÇO DO CLIENTE"), 0, 19, 94, 4);
    qlblEnderecoPostal = block(QStringLiteral(" ENDEREÇO POSTAL"), 96, 19, 94, 4);
    qlblResp = block(QStringLiteral(" RESPONSÁVEL"), 0, 38, 46, 3);
    qlblTelefone = block(QStringLiteral(" TELEFONES"), 48, 38, 46, 3);
    qlblInternet = block(QStringLiteral(" INTERNET"), 96, 38, 94, 3);
    auto *line = new TQRShape(DetailBand);
    line->SetShape(TQRShapeType::qrsHorLine);
    line->SetBounds(0, 54, 190, 1);
    // Runs before a detail band is printed and fills the blocks that join several columns, which a
    // single data field cannot do. The helpers read raw values, so the address formatting that
    // PrepareReport puts on ENDERECO does not add the number a second time here.
    DetailBand->BeforePrint = [this](TReportBand *, bool &) {
        TDataSet *ds = MasterDataSet();
        if (!ds)
            return;
        qlblEnderecoCliente->SetCaption(ClientAddressLine(ds, QString()));
        qlblEnderecoPostal->SetCaption(ClientPostalText(ds));
        qlblResp->SetCaption(ClientRespText(ds));
        qlblInternet->SetCaption(ClientInternetText(ds));
        qlblTelefone->SetCaption(ClientTelefoneText(ds));
    };
}

// Works on a grid of character rows and columns, 80 wide. Fields are created here without a
// dataset and gathered in textFields_, because the query is known only in PrepareReport.
void TfrmRptCliente::BuildText()
{
    MasterZReport->SetPageWidth(80);
    auto *header = new TZRBand(MasterZReport, TBandType::rbPageHeader);
    header->SetHeight(2);
    auto *title = new TZRLabel(header);
    title->SetCaption(QStringLiteral("Listagem de Clientes"));
    auto *ruler = new TZRLabel(header);
    ruler->SetCaption(QString(80, QLatin1Char('=')));
    ruler->SetTop(1);
    auto *detail = new TZRBand(MasterZReport, TBandType::rbDetail);
    // Ten rows, matching the tops 0 to 9 in the table below; an entry with a higher top needs a
    // taller band.
    detail->SetHeight(10);
    struct Line {
        int top, left;
        const char *caption, *field;
    };
    // Each entry gives row, column, caption and data field. A null caption means that the caption
    // is chosen while printing, from the field name and the person type of the current row.
    static const Line lines[] = {
        {0, 0, "Codigo...:", "CODIGO"},   {1, 0, nullptr, "NOME"},        {2, 0, nullptr, "CNPJ_CPF"},
        {2, 40, nullptr, "IE_RG"},        {3, 0, "Resp.:", "RESP"},       {3, 48, "R.G. Resp.:", "RG_RESP"},
        {4, 0, "Endereco.:", "ENDERECO"}, {5, 0, "Bairro...:", "BAIRRO"}, {5, 40, "C.E.P.:", "CEP"},
        {6, 0, "Cidade...:", "CIDADE"},   {6, 48, "U.F.:", "UF"},         {7, 0, "Telefone:", "TEL"},
        {7, 28, "Fax.....:", "FAX"},      {7, 54, "Celular.:", "CEL"},    {8, 0, "E-mail:", "EMAIL"},
        {8, 40, "Pagina:", "PAGINA"},     {0, 40, nullptr, "CCM"},        {9, 0, "Fantasia.:", "FANTASIA"},
    };
    for (const Line &l : lines) {
        auto *caption = new TZRLabel(detail);
        caption->SetTop(l.top);
        caption->SetLeft(l.left);
        caption->SetWidth(11);
        auto *value = new TZRDBText(detail);
        value->SetDataField(QLatin1String(l.field));
        value->SetTop(l.top);
        value->SetLeft(l.left + 11);
        // Row 2 holds two values side by side, so its first one is kept narrow: 11 + 26 ends at
        // column 37, before the registration's caption at 40.
        value->SetWidth(l.left == 0 && l.top != 2 ? 38 : 26);
        // A copy that the print handlers capture by value, since they run long after this loop has
        // ended.
        const QString field = QLatin1String(l.field);
        if (l.caption) {
            caption->SetCaption(QLatin1String(l.caption));
        } else {
            // Captions by person type: name, document and registration.
            caption->OnPrint = [this, field](TZRPrintable *, QString &value) {
                TDataSet *ds = MasterDataSet();
                const int kind = ds ? PersonKind(ds) : 0;
                if (field == QLatin1String("NOME"))
                    value = kind == 1 ? QStringLiteral("Nome.....:") : kind == 2 ? QStringLiteral("Raz. Soc.:")
                                                                                 : QStringLiteral("R.S./Nome:");
                else if (field == QLatin1String("CNPJ_CPF"))
                    value = kind == 1 ? QStringLiteral("C.P.F...:") : kind == 2 ? QStringLiteral("C.N.P.J.:")
                                                                                : QStringLiteral("CNPJ/CPF:");
                else if (field == QLatin1String("IE_RG"))
                    value = kind == 1 ? QStringLiteral("R.G...:") : kind == 2 ? QStringLiteral("I.E...:")
                                                                              : QStringLiteral("IE/RG.:");
                else if (field == QLatin1String("CCM"))
                    value = QStringLiteral("C.C.M..:");
            };
        }
        if (field == QLatin1String("CCM") || field == QLatin1String("FANTASIA")) {
            // Only companies print their municipal registration and trade name.
            auto companyOnly = [this](TZRPrintable *, bool &print) {
                TDataSet *ds = MasterDataSet();
                print = ds && PersonKind(ds) == 2;
            };
            // Caption and value get the same test, so neither prints without the other. Without a
            // dataset, or with an unknown person type, both are left out.
            caption->BeforePrint = companyOnly;
            value->BeforePrint = companyOnly;
        }
        if (field == QLatin1String("CNPJ_CPF"))
            value->OnPrint = [this](TZRPrintable *, QString &text) {
                // Takes the display text, so the document number appears in the form set by the
                // OnGetText handler in PrepareReport.
                if (TDataSet *ds = MasterDataSet())
                    text = Display(ds, QStringLiteral("CNPJ_CPF"));
            };
        textFields_.append(value);
    }
}

// Has to run before printing: it binds both layouts to the data, installs the field formatting and
// writes the heading. With no dataset the handlers are skipped, as they are for a column the query
// does not return.
void TfrmRptCliente::PrepareReport()
{
    TClsReportForm::PrepareReport();
    TfrmSelCliente *selection = Selection();
    TDataSet *ds = selection ? selection->MainQuery : MasterDataSet();
    SetMasterDataSet(ds);
    QuickRep->SetDataSet(ds);
    MasterZReport->SetDataSet(ds);
    for (TZRDBText *text : textFields_)
        text->SetDataSet(ds);
    for (TQRDBText *text : DetailBand->findChildren<TQRDBText *>())
        text->SetDataSet(ds);
    if (TField *doc = ds ? ds->FindField(QStringLiteral("CNPJ_CPF")) : nullptr)
        doc->OnGetText = [](TField *f, QString &text, bool displayText) { text = ClientDocumentText(f, displayText); };
    // The text layout prints the address with its number and complement, the telephones with
    // their DDD and the responsible person's R.G. through its mask.
    if (TField *address = ds ? ds->FindField(QStringLiteral("ENDERECO")) : nullptr)
        address->OnGetText = [](TField *f, QString &text, bool displayText) {
            // Formatting applies to display only; any other request gets the stored value. The
            // handlers can call AsString because it does not come back through OnGetText.
            text = displayText ? TdmCommon::FormatEndereco(f) : f->AsString();
        };
    for (const char *phone : {"TEL", "FAX", "CEL"})
        if (TField *field = ds ? ds->FindField(QLatin1String(phone)) : nullptr)
            field->OnGetText = [](TField *f, QString &text, bool displayText) {
                text = displayText ? TdmCommon::FormatTelefone(f) : f->AsString();
            };
    if (TField *rg = ds ? ds->FindField(QStringLiteral("RG_RESP")) : nullptr)
        rg->OnGetText = [](TField *f, QString &text, bool displayText) {
            text = displayText ? ClientRGText(f->AsString()) : f->AsString();
        };
    // The workstation's date is only the fallback; when the dialog and the data module exist, the
    // database server's date replaces it. RDB$DATABASE is a system table with a single row, so the
    // select returns exactly one date.
    QDate server = QDate::currentDate();
    if (selection && ClsDBDataModule) {
        TCmIBSQL sql(this);
        sql.SetDatabase(ClsDBDataModule->dbMain());
        sql.SetTransaction(selection->Transaction);
        // Shares the dialog's transaction, starting it only when none is active, and does not end
        // it here.
        if (!selection->Transaction->InTransaction())
            selection->Transaction->StartTransaction();
        sql.SetSQL(QStringLiteral("select current_date as DATE_SERVER from RDB$DATABASE"));
        sql.ExecQuery();
        server = sql.FieldByName(QStringLiteral("DATE_SERVER")).AsDate();
        sql.Close();
    }
    // Without a dialog the heading says active only. With both boxes checked it reads "ativos,
    // desativados," followed by the date.
    const bool ativos = !selection || selection->chbAtivos->isChecked();
    const bool desativados = selection && selection->chbDesativados->isChecked();
    lblListagem->SetCaption(QStringLiteral("Listagem dos clientes: ") + (ativos ? QStringLiteral(" ativos,") : QString()) +
                            (desativados ? QStringLiteral(" desativados, ") : QString()) +
                            server.toString(QStringLiteral("dd/MM/yyyy")));
}

} // namespace tarvix
