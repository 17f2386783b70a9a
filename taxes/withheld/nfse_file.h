#pragma once
// A city's service-invoice (NFS-e) file as the withheld-tax import reads it: one invoice a line,
// fields separated by ";" without quoting, the first line a header and the last a trailer.
// Only invoices to companies (a CNPJ in field 34) with field 23 blank count; the others are
// skipped. A counted line that cannot be read raises ENFSeFileError with its line number.

#include <QDate>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/core/currency.h"
#include "platform/core/exceptions.h"

namespace tarvix {

class ENFSeFileError : public Exception {
public:
    // A failure of the whole file, not of one line.
    explicit ENFSeFileError(const QString &message) : Exception(message) {}
    ENFSeFileError(int line, const QString &message)
        : Exception(QStringLiteral("Linha %1 do arquivo: %2").arg(line).arg(message)), Line(line) {}
    ENFSeFileError(const QString &fileName, int line, const QString &message)
        : Exception(QStringLiteral("Arquivo \"%1\", linha %2: %3").arg(fileName).arg(line).arg(message)), Line(line)
    {
    }
    int Line = 0;
};

// One counted invoice line.
struct TNFSeData {
    int Linha = 0;            // 1-based line of the file
    QString NumeroNFSe;       // field 1
    QString Documento;        // digits of field 34
    QString RazaoSocial;      // field 37
    QDate Emissao;            // field 7, "dd/mm/yyyy"
    QDate Vencimento;         // the date after "VENC " in field 72
    Currency ValorIRRF;       // field 58
    Currency ValorPCC;        // fields 55 + 56 + 59
    bool Matriz() const { return Documento.mid(8, 4) == QLatin1String("0001"); }
};

// An amount of the file: "1.234,5" 1234.50, "80" 80.00, "" 0. Anything but digits, one decimal
// comma with at most two decimals and thousands dots is unreadable (ok = false).
Currency LeValorNFSe(const QString &text, bool *ok);

// The text lines of the file's contents (UTF-8, or Windows-1252 when not UTF-8), ended by CR LF,
// LF or CR (SplitTextLines: in a file of LF line ends a CR alone stays in its line), without
// the empty piece after a final line break nor a final end-of-file mark (Ctrl-Z).
QStringList LinhasArquivoNFSe(const QByteArray &contents);

// The widest line a city's file may have: about eighty fields, the widest of them the service
// description of up to 2,000 characters.
constexpr int kLinhaMaximaNFSe = 8192;

// The lines of an opened file, as LinhasArquivoNFSe gives them. A line longer than
// kLinhaMaximaNFSe characters, or one holding a CR that ends no line, raises ENFSeFileError
// naming the file and the line, without the rest of the file being read.
QStringList LeLinhasArquivoNFSe(QIODevice &file, const QString &fileName);

// The counted invoices of the lines, header and trailer skipped, in file order. Raises
// ENFSeFileError for a file of fewer than three lines (no invoice line), a line with fewer than 35 fields, or a
// counted line with fewer than 73 fields, an unreadable issue date, no "VENC" date or an
// unreadable amount.
QList<TNFSeData> LeNotasNFSe(const QStringList &linhas);

} // namespace tarvix
