/*
 * Copies the answer of a CNPJ lookup into a dataset row, driven by a table that pairs each column
 * with a member of the answer, a label and a format rule. Every value is checked on its own, so a
 * bad one leaves its column untouched while the others are still filled. What was skipped or
 * altered is logged under the column name and collected under the label, and AplicarConsultaCNPJ
 * shows that collection in one warning.
 */
#include "registry/clients/cnpj_fill.h"

#include <QRegularExpression>

#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "framework/ui/orvmessage.h"
#include "framework/util/orvutils.h"
#include "platform/core/outside_text.h"
#include "platform/data/dataset.h"
#include "platform/data/fields.h"

namespace tarvix {

namespace {

const TOrvUnitLog fillLog(QStringLiteral("cnpj_fill"));

// Why a value may not go into its column; empty when it may. `texto` becomes what is stored and
// `alteracao` says what typing's rule left out of it.
QString Recusa(const TCampoConsultaCNPJ &campo, const TOrvConsultaCPNJStruct &rec, const TField *field, QString &texto,
               QString &alteracao)
{
    // Entries without a response key skip these two checks. For the rest, an absent or wrongly
    // typed value is refused here, before the member is read, so it cannot overwrite the column
    // with an empty text.
    if (campo.campoResposta) {
        const QString name = QLatin1String(campo.campoResposta);
        if (rec.CamposAusentes.contains(name))
            return QStringLiteral("não veio na resposta.");
        if (rec.CamposOutroTipo.contains(name))
            return QStringLiteral("a resposta não trouxe um texto.");
    }
    // As typing takes it: a character the database would keep as "?" refuses the value, one that
    // cannot be typed is left out.
    const TOutsideText taken = TakeOutsideText(rec.*campo.valor);
    if (taken.Refused())
        return taken.Note() + QLatin1Char('.');
    // Trimmed before the format and length checks, so that outer blanks neither fail a UF nor
    // count towards the column size.
    texto = taken.Text.trimmed();
    alteracao = taken.Note();
    switch (campo.forma) {
    case TFormaCampoCNPJ::UF:
        if (!IsUF(texto))
            return QStringLiteral("\"%1\" não é uma UF.").arg(texto.left(40));
        break;
    case TFormaCampoCNPJ::CEP: {
        static const QRegularExpression eightDigits(QStringLiteral("^[0-9]{8}$"));
        if (!eightDigits.match(texto).hasMatch())
            return QStringLiteral("\"%1\" não é um CEP de 8 dígitos.").arg(texto.left(40));
        // Formatted only after the eight digits are confirmed, and before the length check, which
        // therefore measures the text that will be stored.
        texto = FormatCEP(texto);
        break;
    }
    case TFormaCampoCNPJ::Texto:
        break;
    }
    // A size of 0 or less means no limit is checked. Too long a text is refused whole, not cut: 65
    // characters for a column of 60 leave the column as it was.
    if (field->Size() > 0 && texto.size() > field->Size())
        return QStringLiteral("tem %1 caracteres, o campo aceita %2.").arg(texto.size()).arg(field->Size());
    return QString();
}

} // namespace

// The match is exact, so "sp" and an empty text both fail.
bool IsUF(const QString &text)
{
    static const QStringList ufs = QStringLiteral("AC AL AP AM BA CE DF ES GO MA MT MS MG PA PB PR PE PI RJ RN RS RO "
                                                  "RR SC SP SE TO")
                                       .split(QLatin1Char(' '));
    return ufs.contains(text);
}

TPreenchimentoCNPJ PreencherComConsultaCNPJ(TDataSet *row, const TOrvConsultaCPNJStruct &rec, const char *colunaCNPJ,
                                            std::span<const TCampoConsultaCNPJ> campos)
{
    // Written before the table is walked and without going through Recusa, so the number is stored
    // even when every other value is refused.
    row->FieldByName(QLatin1String(colunaCNPJ))->SetAsString(CNPJCharacters(rec.CNPJConsulta));
    TPreenchimentoCNPJ feito;
    for (const TCampoConsultaCNPJ &campo : campos) {
        TField *field = row->FieldByName(QLatin1String(campo.coluna));
        QString texto;
        QString alteracao;
        const QString recusa = Recusa(campo, rec, field, texto, alteracao);
        const QString rotulo = QString::fromUtf8(campo.rotulo) + QStringLiteral(": ");
        if (recusa.isEmpty()) {
            field->SetAsString(texto);
            if (!alteracao.isEmpty()) {
                feito.Alterados << rotulo + QStringLiteral("preenchido ") + alteracao + QLatin1Char('.');
                fillLog.Write(kLogWarning, QStringLiteral("PreencherComConsultaCNPJ"),
                              QStringLiteral("%1 preenchido %2").arg(QLatin1String(campo.coluna), alteracao));
            }
            continue;
        }
        feito.Deixados << rotulo + recusa;
        fillLog.Write(kLogWarning, QStringLiteral("PreencherComConsultaCNPJ"),
                      QStringLiteral("%1 não preenchido: %2").arg(QLatin1String(campo.coluna), recusa));
    }
    return feito;
}

// Says nothing when every field was filled unchanged. Otherwise the refused and the altered fields
// form separate paragraphs of one message; the second follows the opening sentence after a blank
// when nothing was refused, and after an empty line when a list precedes it.
void AplicarConsultaCNPJ(TDataSet *row, const TOrvConsultaCPNJStruct &rec, const char *colunaCNPJ,
                         std::span<const TCampoConsultaCNPJ> campos)
{
    const TPreenchimentoCNPJ feito = PreencherComConsultaCNPJ(row, rec, colunaCNPJ, campos);
    if (feito.Deixados.isEmpty() && feito.Alterados.isEmpty())
        return;
    QString texto = QStringLiteral("A consulta do CNPJ preencheu os demais campos.");
    if (!feito.Deixados.isEmpty())
        texto += QStringLiteral(" Estes ficaram como estavam, porque a resposta não servia:\n\n") +
                 feito.Deixados.join(QLatin1Char('\n'));
    if (!feito.Alterados.isEmpty())
        texto += QStringLiteral("%1Estes foram preenchidos sem os caracteres que a resposta trazia e não se digitam:\n\n")
                     .arg(feito.Deixados.isEmpty() ? QStringLiteral(" ") : QStringLiteral("\n\n")) +
                 feito.Alterados.join(QLatin1Char('\n'));
    ShowMessageBox(QStringLiteral("Atenção!"), texto, BoxIcon::Warning);
}

} // namespace tarvix
