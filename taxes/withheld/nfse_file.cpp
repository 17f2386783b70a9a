/*
 * Turns the bytes of a city's invoice file into typed invoice records. LeLinhasArquivoNFSe reads
 * an opened file under a line-length limit and gives its decoded lines; LeNotasNFSe then splits
 * each line at the semicolons, skips the invoices that do not count and converts the fields of the
 * rest. Amounts go through LeValorNFSe, which works on whole cents and never on floating point.
 * The first bad line raises ENFSeFileError, so a caller gets either the complete result or none of
 * it.
 */
#include "taxes/withheld/nfse_file.h"

#include <QDir>
#include <QRegularExpression>

#include "platform/core/line_limited_read.h"
#include "platform/core/win1252.h"

namespace tarvix {

// Brings the text to exactly two decimals, then drops the decimal point so that a whole number of
// cents is left. "1.234,5" becomes "1234.5", then "1234.50", then 123450 cents; ",5" becomes 50
// cents.
Currency LeValorNFSe(const QString &text, bool *ok)
{
    *ok = true;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // There is no place for a sign, so "-5,00" is refused. The pattern alone would also accept "."
    // or ",", hence the separate test for at least one digit.
    static const QRegularExpression valid(QStringLiteral("^[0-9.]*(,[0-9]{0,2})?$"));
    if (!valid.match(t).hasMatch() || !t.contains(QRegularExpression(QStringLiteral("[0-9]")))) {
        *ok = false;
        return {};
    }
    QString s = t;
    // The thousands dots must go before the comma turns into a dot; the other way round the
    // decimal point would be removed with them.
    s.remove(QLatin1Char('.'));
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot < 0)
        s += QStringLiteral(".00");
    else if (s.size() - dot - 1 == 1)
        s += QLatin1Char('0');
    else if (s.size() - dot - 1 == 0)
        s += QStringLiteral("00");
    s.remove(QLatin1Char('.'));
    bool digitsOk = false;
    const qint64 cents = s.toLongLong(&digitsOk);
    // The text holds digits only by now, so this catches a number too large for 64 bits.
    if (!digitsOk) {
        *ok = false;
        return {};
    }
    return Currency::FromScaled(cents, 2);
}

namespace {

TTextLines nfseTextLines(const QByteArray &contents)
{
    // Bytes that are not valid UTF-8 decode to U+FFFD. One such character anywhere makes the whole
    // file be decoded again as Windows-1252, so the two encodings are never mixed within a file.
    QString text = QString::fromUtf8(contents);
    if (text.contains(QChar(0xFFFD)))
        text = FromWin1252(contents);
    return SplitTextLines(text);
}

} // namespace

QStringList LinhasArquivoNFSe(const QByteArray &contents) { return nfseTextLines(contents).Lines; }

QStringList LeLinhasArquivoNFSe(QIODevice &file, const QString &fileName)
{
    const auto longa = [&](int line) {
        return ENFSeFileError(QDir::toNativeSeparators(fileName), line,
                              QStringLiteral("a linha tem mais de %1 caracteres, mais do que o leiaute do arquivo "
                                             "permite.")
                                  .arg(kLinhaMaximaNFSe));
    };
    // a character takes up to 4 bytes in UTF-8; the exact count is taken once decoded
    const TLineLimitedRead read = ReadWithLineLimit(file, qsizetype(kLinhaMaximaNFSe) * 4);
    // This first limit is in bytes, 8192 * 4 = 32768 a line, and stops an overlong line during the
    // read. A line of 10000 plain letters passes it and is caught by the exact check in the loop
    // below.
    if (read.LongLine > 0)
        throw longa(read.LongLine);
    const TTextLines text = nfseTextLines(read.Bytes);
    for (qsizetype i = 0; i < text.Lines.size(); ++i) {
        // StrayCR is a 1-based line number, while i starts at 0. Checking it inside the loop
        // reports whichever problem comes first in the file.
        if (i + 1 == text.StrayCR)
            throw ENFSeFileError(QDir::toNativeSeparators(fileName), text.StrayCR,
                                 QStringLiteral("a linha tem um caractere de retorno (CR) sozinho no meio de um campo, "
                                                "que não é fim de linha neste arquivo; corrija o campo e carregue o "
                                                "arquivo de novo."));
        if (text.Lines.at(i).size() > kLinhaMaximaNFSe)
            throw longa(int(i) + 1);
    }
    return text.Lines;
}

namespace {

// "dd?mm?yyyy" read by position.
QDate nfseDateAt(const QString &text)
{
    // The separators are not looked at, and text after the tenth character is ignored. Parts that
    // are numbers but no real date, such as 31/02/2024, give an invalid QDate, which the callers
    // test for.
    if (text.size() < 10)
        return {};
    bool d = false, m = false, y = false;
    const QDate date(text.mid(6, 4).toInt(&y), text.mid(3, 2).toInt(&m), text.mid(0, 2).toInt(&d));
    return d && m && y ? date : QDate();
}

QString digitsOf(const QString &text)
{
    QString out;
    for (QChar ch : text)
        if (ch.isDigit())
            out += ch;
    return out;
}

} // namespace

QList<TNFSeData> LeNotasNFSe(const QStringList &linhas)
{
    // Without a line between the header and the trailer the file is not of this layout (or
    // its lines end in a way not seen as line ends): saying so beats an empty list.
    if (linhas.size() < 3)
        throw ENFSeFileError(QStringLiteral("O arquivo tem %1 linha(s) e nenhuma nota: o leiaute do arquivo de "
                                            "NFS-e tem uma linha de cabeçalho, uma nota por linha e uma linha de "
                                            "rodapé.")
                                 .arg(linhas.size()));
    QList<TNFSeData> notes;
    static const QRegularExpression venc(
        QStringLiteral("(VENC )(([0-9]{2}([^a-zA-Z0-9 ]{1}))([0-9]{2}([^a-zA-Z0-9 ]{1}))([0-9]{4}))"));
    for (qsizetype i = 1; i + 1 < linhas.size(); ++i) {
        const int line = int(i) + 1;
        // Empty fields are kept by the split, so the fixed field positions hold even where values
        // are blank.
        const QStringList f = linhas.at(i).split(QLatin1Char(';'));
        // Only 35 fields are required at first, enough to read field 34 and decide whether the
        // line counts. A skipped line may thus be shorter than the 73 fields demanded below.
        if (f.size() < 35)
            throw ENFSeFileError(line, QStringLiteral("a linha tem %1 campos, são esperados pelo menos 35.").arg(f.size()));
        const QString documento = digitsOf(f.at(34));
        // A CNPJ has 14 digits and a person's CPF 11, so "12.345.678/0001-90" passes and a CPF is
        // skipped.
        if (documento.size() <= 13 || !f.at(23).trimmed().isEmpty())
            continue;
        if (f.size() < 73)
            throw ENFSeFileError(line, QStringLiteral("a linha tem %1 campos, são esperados pelo menos 73.").arg(f.size()));
        TNFSeData n;
        n.Linha = line;
        n.NumeroNFSe = f.at(1).trimmed();
        n.Documento = documento;
        n.RazaoSocial = f.at(37).trimmed();
        n.Emissao = nfseDateAt(f.at(7).trimmed());
        if (!n.Emissao.isValid())
            throw ENFSeFileError(line, QStringLiteral("data de emissão inválida \"%1\".").arg(f.at(7)));
        const QRegularExpressionMatch m = venc.match(f.at(72));
        // Group 2 is the whole date without the "VENC " before it, for instance "10/05/2024".
        // Without a match Vencimento keeps its invalid default, so a missing and an impossible
        // date end in the same error.
        if (m.hasMatch())
            n.Vencimento = nfseDateAt(m.captured(2));
        if (!n.Vencimento.isValid())
            throw ENFSeFileError(line, QStringLiteral("data de vencimento (VENC dd/mm/aaaa) não encontrada ou inválida."));
        auto amount = [&](int field) {
            bool ok = false;
            const Currency v = LeValorNFSe(f.at(field), &ok);
            // Field numbers count from 0 in the code but from 1 in the message, so a bad field 58
            // is reported as campo 59.
            if (!ok)
                throw ENFSeFileError(line, QStringLiteral("valor inválido \"%1\" no campo %2.").arg(f.at(field)).arg(field + 1));
            return v;
        };
        n.ValorIRRF = amount(58);
        n.ValorPCC = amount(55) + amount(56) + amount(59);
        notes.append(n);
    }
    return notes;
}

} // namespace tarvix
