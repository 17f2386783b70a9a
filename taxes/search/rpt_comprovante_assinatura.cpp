#include "taxes/search/rpt_comprovante_assinatura.h"

#include <QWidget>

#include "platform/core/formats.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "platform/report/qr_preview.h"
#include "platform/report/quickrep.h"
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
    for (const QString &p : {street, bairro.trimmed(), place})
        if (!p.isEmpty())
            parts << p;
    return parts.join(QStringLiteral(" - "));
}

TComprovanteAssinatura DadosComprovante(FbTransaction &transaction, const TProtocoloPesquisa &protocolo)
{
    TComprovanteAssinatura d;
    d.Protocolo = protocolo;
    d.Impostos = ImpostosDoProtocolo(transaction, protocolo.ID);
    FbStatement st(&transaction);
    st.Prepare(&transaction, QStringLiteral("select RAZAO_SOCIAL, ENDERECO, NUMERO, BAIRRO, CIDADE, UF from DADOS_EMPRESA "
                                            "where ID = 1"));
    st.Execute();
    if (st.Fetch()) {
        d.Escritorio = st.AsString(0).trimmed();
        d.EnderecoEscritorio = EnderecoEscritorio(st.AsString(1), st.AsString(2), st.AsString(3), st.AsString(4),
                                                  st.AsString(5));
    }
    st.Close();
    return d;
}

TrptComprovanteAssinatura::TrptComprovanteAssinatura(const TComprovanteAssinatura &d, QObject *owner) : QObject(owner)
{
    const TProtocoloPesquisa &p = d.Protocolo;
    CONTEM = new TOrvMemoryData(this);
    CONTEM->setObjectName(QStringLiteral("CONTEM"));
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
    CONTEM->First();

    QuickRep = new TQuickRep(this);
    QuickRep->setObjectName(QStringLiteral("QuickRep"));
    QuickRep->SetReportTitle(QStringLiteral("Comprovante de Assinatura de e-Protocolo"));
    QuickRep->Page().PaperSize = QPageSize(QPageSize::A4);
    QuickRep->SetDataSet(CONTEM);

    auto *header = new TQRBand(QuickRep, TBandType::rbTitle);
    header->SetHeight(93);
    label(header, QStringLiteral("COMPROVANTE DE ASSINATURA DE E-PROTOCOLO"), 0, 0, 190, true);
    label(header, QStringLiteral("E-PROTOCO:"), 0, 10, 30, true);
    label(header, QString::number(p.ID), 32, 10, 40);
    label(header, QStringLiteral("EMISSÃO:"), 100, 10, 25, true);
    label(header, receiptDate(p.Emissao), 127, 10, 40);
    label(header, QStringLiteral("EMPRESA:"), 0, 16, 30, true);
    label(header, p.Codigo + QStringLiteral(" - ") + p.Nome, 32, 16, 158);
    label(header, QStringLiteral("ENDEREÇO:"), 0, 22, 30, true);
    label(header, p.Endereco, 32, 22, 158);
    auto *frame = new TQRShape(header);
    frame->SetShape(TQRShapeType::qrsRectangle);
    frame->SetBounds(0, 30, 190, 38);
    label(header, QStringLiteral("assinatura eletrônica"), 4, 32, 80, true);
    const std::pair<QString, QString> signature[] = {
        {QStringLiteral("Data Assinatura:"), receiptDate(p.AssinaturaData)},
        {QStringLiteral("Hora da Assinatura:"),
         p.AssinaturaHora.isValid() ? p.AssinaturaHora.toString(QStringLiteral("hh:mm:ss")) : QString()},
        {QStringLiteral("Usuário:"), p.AssinadoPor},
        {QStringLiteral("IP:"), p.AssinaturaIP},
        {QStringLiteral("Protocolo:"), p.IDMD5}};
    double top = 38;
    for (const auto &[caption, value] : signature) {
        label(header, caption, 4, top, 40, true);
        label(header, value, 46, top, 140);
        top += 6;
    }
    label(header, d.Escritorio, 0, 71, 190, true);
    // The office's address, as long as its columns allow, wraps onto a second line.
    auto *officeAddress = label(header, d.EnderecoEscritorio, 0, 76, 190);
    officeAddress->SetAutoSize(false);
    officeAddress->SetWordWrap(true);
    officeAddress->SetBounds(0, 76, 190, 10);
    label(header, QStringLiteral("CONTÉM:"), 0, 88, 40, true);

    auto *detail = new TQRBand(QuickRep, TBandType::rbDetail);
    detail->SetHeight(11);
    field(detail, CONTEM, QStringLiteral("TITULO"), 4, 0, 90);
    label(detail, QStringLiteral("VENCIMENTO:"), 96, 0, 28, true);
    field(detail, CONTEM, QStringLiteral("VENCIMENTO"), 125, 0, 25);
    auto *value = field(detail, CONTEM, QStringLiteral("VALOR"), 150, 0, 40);
    value->SetAutoSize(false);
    value->SetAlignment(Qt::AlignRight);
    auto *obs = field(detail, CONTEM, QStringLiteral("OBS"), 8, 5, 182);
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
    delete report;
}

} // namespace tarvix
