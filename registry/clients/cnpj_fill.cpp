#include "registry/clients/cnpj_fill.h"

#include <QRegularExpression>

#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "framework/ui/orvmessage.h"
#include "framework/util/orvutils.h"
#include "platform/core/win1252.h"
#include "platform/data/dataset.h"
#include "platform/data/fields.h"

namespace tarvix {

namespace {

const TOrvUnitLog fillLog(QStringLiteral("cnpj_fill"));

// Why a value may not go into its column; empty when it may. `texto` becomes what is stored.
QString Recusa(const TCampoConsultaCNPJ &campo, const TOrvConsultaCPNJStruct &rec, const TField *field, QString &texto)
{
    if (campo.campoResposta) {
        const QString name = QLatin1String(campo.campoResposta);
        if (rec.CamposAusentes.contains(name))
            return QStringLiteral("não veio na resposta.");
        if (rec.CamposOutroTipo.contains(name))
            return QStringLiteral("a resposta não trouxe um texto.");
    }
    texto = (rec.*campo.valor).trimmed();
    // As typing refuses it: the database would keep "?" in its place.
    if (const QString fora = FirstOutsideWin1252(texto); !fora.isEmpty())
        return QStringLiteral("o caractere \"%1\" não pode ser gravado no banco de dados.").arg(fora);
    switch (campo.forma) {
    case TFormaCampoCNPJ::UF:
        if (!IsUF(texto))
            return QStringLiteral("\"%1\" não é uma UF.").arg(texto.left(40));
        break;
    case TFormaCampoCNPJ::CEP: {
        static const QRegularExpression eightDigits(QStringLiteral("^[0-9]{8}$"));
        if (!eightDigits.match(texto).hasMatch())
            return QStringLiteral("\"%1\" não é um CEP de 8 dígitos.").arg(texto.left(40));
        texto = FormatCEP(texto);
        break;
    }
    case TFormaCampoCNPJ::Texto:
        break;
    }
    if (field->Size() > 0 && texto.size() > field->Size())
        return QStringLiteral("tem %1 caracteres, o campo aceita %2.").arg(texto.size()).arg(field->Size());
    return QString();
}

} // namespace

bool IsUF(const QString &text)
{
    static const QStringList ufs = QStringLiteral("AC AL AP AM BA CE DF ES GO MA MT MS MG PA PB PR PE PI RJ RN RS RO "
                                                  "RR SC SP SE TO")
                                       .split(QLatin1Char(' '));
    return ufs.contains(text);
}

QStringList PreencherComConsultaCNPJ(TDataSet *row, const TOrvConsultaCPNJStruct &rec, const char *colunaCNPJ,
                                     std::span<const TCampoConsultaCNPJ> campos)
{
    row->FieldByName(QLatin1String(colunaCNPJ))->SetAsString(CNPJCharacters(rec.CNPJConsulta));
    QStringList deixados;
    for (const TCampoConsultaCNPJ &campo : campos) {
        TField *field = row->FieldByName(QLatin1String(campo.coluna));
        QString texto;
        const QString recusa = Recusa(campo, rec, field, texto);
        if (recusa.isEmpty()) {
            field->SetAsString(texto);
            continue;
        }
        deixados << QString::fromUtf8(campo.rotulo) + QStringLiteral(": ") + recusa;
        fillLog.Write(kLogWarning, QStringLiteral("PreencherComConsultaCNPJ"),
                      QStringLiteral("%1 não preenchido: %2").arg(QLatin1String(campo.coluna), recusa));
    }
    return deixados;
}

void AplicarConsultaCNPJ(TDataSet *row, const TOrvConsultaCPNJStruct &rec, const char *colunaCNPJ,
                         std::span<const TCampoConsultaCNPJ> campos)
{
    const QStringList deixados = PreencherComConsultaCNPJ(row, rec, colunaCNPJ, campos);
    if (deixados.isEmpty())
        return;
    ShowMessageBox(QStringLiteral("Atenção!"),
                   QStringLiteral("A consulta do CNPJ preencheu os demais campos. Estes ficaram como estavam, "
                                  "porque a resposta não servia:\n\n") +
                       deixados.join(QLatin1Char('\n')),
                   BoxIcon::Warning);
}

} // namespace tarvix
