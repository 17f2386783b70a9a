/*
 * Prints the receipt that shows who viewed a file, when and from which address. ShowViewReceipt
 * opens the selection dialog with the file id and the transaction set on it; the dialog names the
 * report form, whose constructor lays out one band per line bound to the in-memory table DADOS.
 * PrepareReport climbs from the form to that dialog, has LoadViewReceipt read the texts in one
 * query and copies them into DADOS by position. The transaction is borrowed throughout and is
 * neither committed nor rolled back here.
 */
#include "portal/files/file_receipt.h"

#include <QFont>

#include "platform/data/fields.h"
#include "platform/data/memorydata.h"
#include "platform/report/quickrep.h"
#include "platform/report/report_band.h"
#include "portal/files/file_list.h"
#include "portal/files/file_sql.h"
#include "registry/core/dataset_builder.h"
#include "registry/core/dm_common.h"

namespace tarvix {

namespace {

// These 14 names serve twice: as the columns declared in the report's constructor and, by index,
// as the targets of the values array in PrepareReport. A name added, removed or moved here needs
// the same change there, or texts land in the wrong column.
const char *const kReceiptFields[] = {"NOME",       "DOCUMENTO",  "ENDERECO", "DESCRICAO", "NOME_ARQUIVO",
                                      "PUBLICACAO", "EXPIRACAO",  "TAMANHO",  "NOTIFICACAO", "DATA",
                                      "HORA",       "USUARIO",    "IP",       "ARQUIVO"};

TQRLabel *receiptLabel(TReportBand *band, const QString &text, double left, double top, double width, bool bold)
{
    auto *label = new TQRLabel(band);
    label->SetCaption(text);
    QFont font(QStringLiteral("Arial"), 9);
    font.setBold(bold);
    label->SetFont(font);
    label->SetBounds(left, top, width, 5);
    return label;
}

// Automatic sizing is off so that the box keeps the given width; a value that wraps needs that
// fixed edge to break against.
TQRDBText *receiptField(TReportBand *band, TDataSet *data, const QString &field, double left, double top, double width)
{
    auto *text = new TQRDBText(band);
    text->SetDataSet(data);
    text->SetDataField(field);
    text->SetBounds(left, top, width, 5);
    text->SetAutoSize(false);
    text->SetFont(QFont(QStringLiteral("Arial"), 9));
    return text;
}

} // namespace

// A stored date such as "2025-03-31" has ten characters, so anything shorter cannot be one and
// prints as "-". Ten or more go to ExpiryText, the all-zero date included.
QString ReceiptExpiryText(const QString &expira)
{
    if (expira.size() < 10)
        return QStringLiteral("-");
    return ExpiryText(expira);
}

// An unknown id gives back the struct as constructed: Found false and each text empty. The outer
// joins keep the file's row even when its attachment, last viewer or client is missing. In SQL, a
// null on either side of || makes the whole result null, so a file without an extension has no
// NOME_ARQUIVO either.
TViewReceipt LoadViewReceipt(TOrvIBTransaction *transaction, int arquivoId)
{
    auto sql = FileStatement(
        transaction,
        QStringLiteral("select A.DATAREF, A.DESCRICAO, AN.IDMD5, AN.FILENAME || '.' || AN.EXTENSION as NOME_ARQUIVO, "
                       "AN.FILESIZE, AN.EXPIRA, AN.ENVIO_DATA, AN.LAST_VIEW_DATE, AN.LAST_VIEW_TIME, "
                       "AN.LAST_VIEW_IP_USER, NU.USUARIO, NU.EMAIL, C.NOME, C.TIPOPESSOA, C.CNPJ_CPF, C.ENDERECO from "
                       "ARQUIVO A left outer join ANEXO AN on ( AN.ID = A.ANEXOID ) left outer join TARVIX_USUARIO NU on "
                       "( NU.ID = AN.LAST_TARVIX_USUARIOID ) left outer join CLIENTE C on ( C.ID = A.CLIENTEID ) where "
                       "A.ID = :ARQUIVOID"));
    sql->ParamByName(QStringLiteral("ARQUIVOID")).SetAsInteger(arquivoId);
    sql->ExecQuery();
    TViewReceipt receipt;
    if (!sql->Eof()) {
        const auto text = [&](const char *name) { return sql->FieldByName(QString::fromLatin1(name)).AsString(); };
        // An invalid QDate formats to an empty string, so a missing publication or view date
        // prints blank, unlike the notification date below.
        const auto date = [&](const char *name) {
            return sql->FieldByName(QString::fromLatin1(name)).AsDate().toString(QStringLiteral("dd/MM/yyyy"));
        };
        receipt.Found = true;
        receipt.Nome = text("NOME");
        receipt.Documento = ClientDocumentText(sql->FieldByName(QStringLiteral("TIPOPESSOA")).AsInteger(), text("CNPJ_CPF"));
        receipt.Endereco = text("ENDERECO");
        receipt.Descricao = text("DESCRICAO");
        receipt.NomeArquivo = text("NOME_ARQUIVO");
        receipt.Publicacao = date("DATAREF");
        receipt.Expiracao = ReceiptExpiryText(text("EXPIRA"));
        receipt.Tamanho = text("FILESIZE");
        const QDate sent = sql->FieldByName(QStringLiteral("ENVIO_DATA")).AsDate();
        // A file whose notification date is zero shows "-", which tells the reader that none was
        // recorded, instead of a blank that looks like lost data.
        receipt.UltimaNotificacao = IsZeroDate(sent) ? QStringLiteral("-") : sent.toString(QStringLiteral("dd/MM/yyyy"));
        receipt.Data = date("LAST_VIEW_DATE");
        // The time is taken through the variant as a QTime; when that is invalid the text is empty
        // rather than "00:00:00".
        receipt.Hora = sql->FieldByName(QStringLiteral("LAST_VIEW_TIME")).AsVariant().toTime().toString(QStringLiteral("HH:mm:ss"));
        receipt.Usuario = text("USUARIO");
        // The trimming matters beyond looks: PrepareReport hides the address line on an empty
        // text, and an address of blanks alone must count as empty.
        receipt.Ip = text("LAST_VIEW_IP_USER").trimmed();
        receipt.Arquivo = text("IDMD5");
    }
    sql->Close();
    return receipt;
}

TfrmSelComprovanteVisualizacaoArquivo::TfrmSelComprovanteVisualizacaoArquivo(QWidget *owner) : TClsReportSelect(owner)
{
    setObjectName(QStringLiteral("frmSelComprovanteVisualizacaoArquivo"));
    SetCaption(QStringLiteral("Comprovante de visualização arquivo"));
}

void TfrmSelComprovanteVisualizacaoArquivo::FormCreate()
{
    TClsReportSelect::FormCreate();
    // Set after the base's FormCreate, so whatever the base may have put there gives way to this
    // report.
    ReportFormClass = FormClassOf<TfrmRptComprovanteVisualizacaoArquivo>();
}

TfrmRptComprovanteVisualizacaoArquivo::TfrmRptComprovanteVisualizacaoArquivo(QWidget *owner) : TClsReportForm(owner)
{
    setObjectName(QStringLiteral("frmRptComprovanteVisualizacaoArquivo"));
    DADOS = new TOrvMemoryData(this);
    DADOS->setObjectName(QStringLiteral("DADOS"));
    QStringList fields;
    // All columns are declared alike, dates and sizes included, because LoadViewReceipt has
    // already turned the values into printable text.
    for (const char *name : kReceiptFields)
        fields << QString::fromLatin1(name) + QStringLiteral(":300");
    DeclareFields(DADOS, fields);
    // The title label and DetailBand are used here without being created, so the base constructor
    // must have made them already.
    qlblTitulo->SetCaption(QStringLiteral("Comprovante de Visualização de Arquivo"));
    // One band per line, each after the one above: a value at its column's full length wraps
    // inside its box and pushes the lines below it down.
    struct Line {
        const char *label, *field; // a heading has no field
    };
    const Line lines[] = {{"EMPRESA:", "NOME"},
                          {"CNPJ/CPF:", "DOCUMENTO"},
                          {"ENDEREÇO:", "ENDERECO"},
                          {"DADOS DO ARQUIVO:", nullptr},
                          {"DESCRIÇÃO:", "DESCRICAO"},
                          {"NOME ARQUIVO:", "NOME_ARQUIVO"},
                          {"PUBLICAÇÃO:", "PUBLICACAO"},
                          {"EXPIRAÇÃO", "EXPIRACAO"},
                          {"TAMANHO:", "TAMANHO"},
                          {"ÚLTIMA NOTIFICAÇÃO:", "NOTIFICACAO"},
                          {"visualização", nullptr},
                          {"Data:", "DATA"},
                          {"Hora:", "HORA"},
                          {"Usuário:", "USUARIO"},
                          {"IP:", "IP"},
                          {"Arquivo:", "ARQUIVO"}};
    TReportBand *band = nullptr;
    int number = 0;
    // The first line takes the report's own DetailBand and keeps its name. Each later one hangs a
    // child band on the band before it, numbered from 1: "CNPJ/CPF:" is ChildLinha1, "ENDEREÇO:"
    // ChildLinha2, and the sixteenth line ChildLinha15.
    for (const Line &line : lines) {
        band = band ? new TReportChildBand(band) : DetailBand;
        if (band != DetailBand)
            band->setObjectName(QStringLiteral("ChildLinha%1").arg(++number));
        if (!line.field) {
            band->SetHeight(8);
            // Labels carry accents and need fromUtf8; read as Latin-1, the "Ç" of a heading would
            // come out as two characters. Field names are plain ASCII, so fromLatin1 is enough for
            // them.
            receiptLabel(band, QString::fromUtf8(line.label), 0, 2, 60, true);
            continue;
        }
        band->SetHeight(6);
        TQRLabel *label = receiptLabel(band, QString::fromUtf8(line.label), 0, 0, 42, true);
        // The label ends at 42 and the value runs from 44 to 190, which leaves a gap of 2 between
        // them.
        TQRDBText *value = receiptField(band, DADOS, QString::fromLatin1(line.field), 44, 0, 146);
        value->SetWordWrap(true);
        value->SetAutoStretch(true);
        // Both parts of this line are kept because PrepareReport switches them on or off together.
        // Without an "IP" entry in the table above they would stay null and be dereferenced there.
        if (qstrcmp(line.field, "IP") == 0) {
            ipLabel_ = label;
            ipValue_ = value;
        }
    }
}

void TfrmRptComprovanteVisualizacaoArquivo::FormCreate()
{
    TClsReportForm::FormCreate();
    SetExistReportGraphic(true);
    SetExistReportText(false);
}

// Fills the table with at most one record. If no selection dialog is found among the parents, or
// it carries no transaction, the table stays empty.
void TfrmRptComprovanteVisualizacaoArquivo::PrepareReport()
{
    TClsReportForm::PrepareReport();
    TfrmSelComprovanteVisualizacaoArquivo *dialog = nullptr;
    for (QObject *o = parent(); o && !dialog; o = o->parent())
        dialog = qobject_cast<TfrmSelComprovanteVisualizacaoArquivo *>(o);
    // Emptying the table first keeps a repeated preparation from adding a second record, which
    // would print the receipt twice.
    DADOS->Close();
    DADOS->Open();
    DADOS->EmptyTable();
    QString ip;
    if (dialog && dialog->FileTransaction) {
        const TViewReceipt r = LoadViewReceipt(dialog->FileTransaction, dialog->ArquivoId);
        const QString values[] = {r.Nome,       r.Documento, r.Endereco,          r.Descricao, r.NomeArquivo,
                                  r.Publicacao, r.Expiracao, r.Tamanho,           r.UltimaNotificacao, r.Data,
                                  r.Hora,       r.Usuario,   r.Ip,                r.Arquivo};
        DADOS->Append();
        for (int i = 0; i < 14; ++i)
            DADOS->FieldByName(QString::fromLatin1(kReceiptFields[i]))->SetAsString(values[i]);
        DADOS->Post();
        ip = r.Ip;
    }
    // A view recorded without the viewer's address prints no "IP:" line at all.
    ipLabel_->SetEnabled(!ip.isEmpty());
    ipValue_->SetEnabled(!ip.isEmpty());
    DADOS->First();
    QuickRep->SetDataSet(DADOS);
}

// An id of zero or less means no file and opens nothing. The id and the transaction must be set
// before ShowModal, since the report reads them from the dialog while it runs; the transaction has
// to stay alive until this call returns.
void ShowViewReceipt(QWidget *owner, TOrvIBTransaction *transaction, int arquivoId)
{
    if (arquivoId <= 0)
        return;
    TFormPtr<TfrmSelComprovanteVisualizacaoArquivo> dialog(CreateForm<TfrmSelComprovanteVisualizacaoArquivo>(owner));
    dialog->ArquivoId = arquivoId;
    dialog->FileTransaction = transaction;
    dialog->ShowModal();
}

} // namespace tarvix
