/*
 * Gathers, lays out and previews the receipt of a signed e-Protocol. DadosComprovante reads the
 * office and the taxes into a plain structure, and the TrptComprovanteAssinatura constructor turns
 * that structure into bands without touching the database. The taxes go through the memory table
 * CONTEM, which the detail band prints row by row, while the title band is placed by a running
 * height because its values may wrap. ImprimeComprovanteAssinatura builds the report, prepares it
 * and hands it to the preview.
 */
#include "taxes/search/rpt_comprovante_assinatura.h"

#include <QWidget>

#include <algorithm>

#include "platform/core/formats.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "platform/report/qr_prepared.h"
#include "platform/report/qr_preview.h"
#include "platform/report/quickrep.h"
#include "platform/report/report_band.h"
#include "registry/core/dataset_builder.h"

namespace tarvix {

namespace {

QString receiptDate(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

TQRLabel *label(TReportBand *band, const QString &text, double left, double top, double width, bool bold = false)
{
    auto *l = new TQRLabel(band);
    l->SetCaption(text);
    l->SetBounds(left, top, width, 5);
    if (bold) {
        QFont f = l->Font();
        f.setBold(true);
        l->SetFont(f);
    }
    return l;
}

// A text that wraps inside its box, breaking a word wider than the box; the height its lines take.
double wrappedLabel(TReportBand *band, const QString &text, double left, double top, double width, bool bold = false)
{
    TQRLabel *l = label(band, text, left, top, width, bold);
    l->SetAutoSize(false);
    l->SetWordWrap(true);
    l->SetAutoStretch(true);
    // The text is broken at the box's width first and measured afterwards, so the height includes
    // the lines made by splitting a long word. An empty or one-line text still counts as at least
    // 5, the height of a plain label, which keeps the caption beside it clear of the next row.
    return std::max(5.0, MeasureText(l->Font(), BreakLines(l->Font(), text, width), width, true).height());
}

// The value is taken by name from the data set, so the name must be one of those declared for
// CONTEM.
TQRDBText *field(TReportBand *band, TDataSet *data, const QString &name, double left, double top, double width)
{
    auto *t = new TQRDBText(band);
    t->SetDataSet(data);
    t->SetDataField(name);
    t->SetBounds(left, top, width, 5);
    return t;
}

} // namespace

QString EnderecoEscritorio(const QString &endereco, const QString &numero, const QString &bairro,
                           const QString &cidade, const QString &uf)
{
    QString street = endereco.trimmed();
    if (!numero.trimmed().isEmpty())
        street += QStringLiteral(", ") + numero.trimmed();
    QString place = cidade.trimmed();
    if (!uf.trimmed().isEmpty())
        place += (place.isEmpty() ? QString() : QStringLiteral("/")) + uf.trimmed();
    QStringList parts;
    // Blank parts are dropped before joining, so no dash is left over: "Rua X", "10", no district,
    // "Cidade" and "UF" give "Rua X, 10 - Cidade/UF".
    for (const QString &p : {street, bairro.trimmed(), place})
        if (!p.isEmpty())
            parts << p;
    return parts.join(QStringLiteral(" - "));
}

QString FoneEscritorio(const QString &ddd, const QString &telefone)
{
    if (ddd.trimmed().isEmpty() && telefone.trimmed().isEmpty())
        return {};
    // The leading space separates the telephone from the address, as the receipt prints the two
    // texts joined with nothing between.
    return QStringLiteral(" Fone: (") + ddd.trimmed() + QStringLiteral(")") + telefone.trimmed();
}

TComprovanteAssinatura DadosComprovante(FbTransaction &transaction, const TProtocoloPesquisa &protocolo)
{
    TComprovanteAssinatura d;
    d.Protocolo = protocolo;
    d.Impostos = ImpostosDoProtocolo(transaction, protocolo.ID);
    FbStatement st(&transaction);
    // The columns are read by position below, 0 to 7, so the order of the select must stay in step
    // with them. Without a row of ID 1 the office's texts stay empty and the receipt is still
    // built.
    st.Prepare(&transaction, QStringLiteral("select RAZAO_SOCIAL, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, DDD, TELEFONE "
                                            "from DADOS_EMPRESA where ID = 1"));
    st.Execute();
    if (st.Fetch()) {
        d.Escritorio = st.AsString(0).trimmed();
        d.EnderecoEscritorio = EnderecoEscritorio(st.AsString(1), st.AsString(2), st.AsString(3), st.AsString(4),
                                                  st.AsString(5));
        d.FoneEscritorio = FoneEscritorio(st.AsString(6), st.AsString(7));
    }
    st.Close();
    return d;
}

TrptComprovanteAssinatura::TrptComprovanteAssinatura(const TComprovanteAssinatura &d, QObject *owner) : QObject(owner)
{
    const TProtocoloPesquisa &p = d.Protocolo;
    CONTEM = new TOrvMemoryData(this);
    CONTEM->setObjectName(QStringLiteral("CONTEM"));
    // The fields hold finished texts, not dates or amounts; 10 characters are exactly a date as
    // dd/MM/yyyy.
    DeclareFields(CONTEM, {QStringLiteral("TITULO:60"), QStringLiteral("VENCIMENTO:10"), QStringLiteral("VALOR:30"),
                           QStringLiteral("OBS:m")});
    CONTEM->Open();
    for (const TImpostoProtocolo &t : d.Impostos) {
        CONTEM->Append();
        CONTEM->FieldByName(QStringLiteral("TITULO"))->SetAsString(t.Titulo);
        CONTEM->FieldByName(QStringLiteral("VENCIMENTO"))->SetAsString(receiptDate(t.Vencimento));
        CONTEM->FieldByName(QStringLiteral("VALOR"))
            ->SetAsString(QStringLiteral("R$ ") + FormatFloat(QStringLiteral("#,##0.00"), t.Valor.ToDouble()));
        CONTEM->FieldByName(QStringLiteral("OBS"))->SetAsString(t.Obs.trimmed());
        CONTEM->Post();
    }
    // Appending leaves the cursor at the last tax, and the rows are to be read from the first.
    CONTEM->First();

    QuickRep = new TQuickRep(this);
    QuickRep->setObjectName(QStringLiteral("QuickRep"));
    QuickRep->SetReportTitle(QStringLiteral("Comprovante de Assinatura de e-Protocolo"));
    QuickRep->Page().PaperSize = QPageSize(QPageSize::A4);
    QuickRep->SetDataSet(CONTEM);

    // Each value wraps inside its box (a signer's login of 128 characters, a client's name), and
    // what follows moves down by the lines it took.
    auto *header = new TQRBand(QuickRep, TBandType::rbTitle);
    label(header, QStringLiteral("COMPROVANTE DE ASSINATURA DE E-PROTOCOLO"), 0, 0, 190, true);
    label(header, QStringLiteral("E-PROTOCO:"), 0, 10, 30, true);
    label(header, QString::number(p.ID), 32, 10, 40);
    label(header, QStringLiteral("EMISSÃO:"), 100, 10, 25, true);
    label(header, receiptDate(p.Emissao), 127, 10, 40);
    double top = 16;
    label(header, QStringLiteral("EMPRESA:"), 0, top, 30, true);
    top += wrappedLabel(header, p.Codigo + QStringLiteral(" - ") + p.Nome, 32, top, 158) + 1;
    label(header, QStringLiteral("ENDEREÇO:"), 0, top, 30, true);
    top += wrappedLabel(header, p.Endereco, 32, top, 158) + 1;
    // With the client and the address on one line each, top is 16 + 6 + 6 = 28 and the frame
    // starts at 30. Five one-line rows then run from 38 to 68, so the frame is 38 high; an extra
    // line in a value pushes down what follows.
    const double frameTop = top + 2;
    label(header, QStringLiteral("assinatura eletrônica"), 4, frameTop + 2, 80, true);
    const std::pair<QString, QString> signature[] = {
        {QStringLiteral("Data Assinatura:"), receiptDate(p.AssinaturaData)},
        {QStringLiteral("Hora da Assinatura:"),
         p.AssinaturaHora.isValid() ? p.AssinaturaHora.toString(QStringLiteral("hh:mm:ss")) : QString()},
        {QStringLiteral("Usuário:"), p.AssinadoPor},
        {QStringLiteral("IP:"), p.AssinaturaIP},
        {QStringLiteral("Protocolo:"), p.IDMD5}};
    top = frameTop + 8;
    for (const auto &[caption, value] : signature) {
        label(header, caption, 4, top, 40, true);
        top += wrappedLabel(header, value, 46, top, 140) + 1;
    }
    // The frame is made after its rows because its height is known only once they have been
    // placed.
    auto *frame = new TQRShape(header);
    frame->SetShape(TQRShapeType::qrsRectangle);
    frame->SetBounds(0, frameTop, 190, top - frameTop);
    top += 3;
    top += wrappedLabel(header, d.Escritorio, 0, top, 190, true);
    // The office's address and telephone, as long as their columns allow, take two lines.
    top += std::max(10.0, wrappedLabel(header, d.EnderecoEscritorio + d.FoneEscritorio, 0, top, 190)) + 2;
    label(header, QStringLiteral("CONTÉM:"), 0, top, 40, true);
    // The band's height is set last, from the final position plus 5 for the line of "CONTÉM:".
    header->SetHeight(top + 5);

    // A tax's title of its full length wraps and its row grows; the note follows on rows of its own.
    auto *detail = new TQRBand(QuickRep, TBandType::rbDetail);
    detail->SetHeight(5);
    auto *title = field(detail, CONTEM, QStringLiteral("TITULO"), 4, 0, 90);
    title->SetAutoSize(false);
    title->SetWordWrap(true);
    title->SetAutoStretch(true);
    label(detail, QStringLiteral("VENCIMENTO:"), 96, 0, 28, true);
    field(detail, CONTEM, QStringLiteral("VENCIMENTO"), 125, 0, 25);
    auto *value = field(detail, CONTEM, QStringLiteral("VALOR"), 150, 0, 40);
    // The box keeps its fixed width of 40, so the right-aligned amounts all end at 190, the width
    // of the header.
    value->SetAutoSize(false);
    value->SetAlignment(Qt::AlignRight);
    auto *notes = new TReportChildBand(detail);
    notes->SetHeight(6);
    auto *obs = field(notes, CONTEM, QStringLiteral("OBS"), 8, 0, 182);
    obs->SetAutoSize(false);
    obs->SetWordWrap(true);
    obs->SetAutoStretch(true);
}

void ImprimeComprovanteAssinatura(const TComprovanteAssinatura &dados, QWidget *owner)
{
    // The preview frees itself when closed; the report lives as long as the preview.
    auto *report = new TrptComprovanteAssinatura(dados);
    if (report->QuickRep->Prepare() > 0) {
        if (TQRPreviewWindow *preview = report->QuickRep->Preview(owner)) {
            report->setParent(preview);
            return;
        }
    }
    // Reached when nothing was prepared or no preview opened: the report was made without a
    // parent, so nothing else would free it.
    delete report;
}

} // namespace tarvix
