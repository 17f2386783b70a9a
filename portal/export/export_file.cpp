#include "portal/export/export_file.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cfloat>
#include <cmath>

#include <zlib.h>

#include "framework/data/cm_ibsql.h"
#include "framework/util/orvexception.h"
#include "platform/core/formats.h"
#include "platform/core/win1252.h"
#include "platform/fb/fb_statement.h"
#include "registry/core/dm_common.h"
#include "registry/core/options.h"

namespace tarvix {

namespace {

const QString kSeparator = QStringLiteral("<%%>");

QString TagText(const QString &tag) { return QStringLiteral("<%") + tag + QStringLiteral("%>"); }

bool IsDecimalColumn(const FbColumnInfo &column)
{
    switch (column.sqlType) {
    case FbSqlType::Float:
    case FbSqlType::Double:
        return true;
    case FbSqlType::Short:
    case FbSqlType::Long:
    case FbSqlType::Int64:
        return column.scale < 0;
    default:
        return false;
    }
}

// A stored portal password, deciphered as the office options are.
QString DecipheredText(const QString &stored)
{
    return OptionValueFromStored(QStringLiteral("SENHA_EXP"), stored, QString());
}

} // namespace

QString TExportSection::Text(const QString &lineEnd) const
{
    if (Rows.isEmpty())
        return QString();
    const QString tag = TagText(Tag);
    QString text;
    text.reserve(Rows.size() * 64);
    text += tag + lineEnd;
    for (const QString &name : Names)
        text += name + kSeparator;
    text += tag + lineEnd;
    for (const QStringList &row : Rows) {
        for (const QString &value : row) {
            text += value;
            text += kSeparator;
        }
        text += tag;
        text += lineEnd;
    }
    return text;
}

QString CleanExportValue(const QString &value)
{
    if (!value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n')) &&
        !value.contains(QLatin1String("<%")))
        return value;
    QString clean = value;
    clean.replace(QLatin1String("<%"), QLatin1String(" "));
    clean.replace(QLatin1Char('\r'), QLatin1Char(' '));
    clean.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return clean;
}

QString ExportDecimalText(double value, QChar decimal)
{
    // Half away from zero on the decimal value: 2.675 is stored as 2.67499999..., which the
    // small relative nudge brings back to the value that was typed.
    const double scaled = std::round(value * 100.0 * (1.0 + 4 * DBL_EPSILON));
    const qint64 cents = qint64(scaled);
    const qint64 whole = std::llabs(cents);
    QString text = QString::number(whole / 100) + decimal +
                   QStringLiteral("%1").arg(whole % 100, 2, 10, QLatin1Char('0'));
    return cents < 0 ? QLatin1Char('-') + text : text;
}

QString ExportValueText(const FbStatement &statement, int index, QChar decimal)
{
    const FbColumnInfo &column = statement.Column(index);
    if (IsDecimalColumn(column))
        return ExportDecimalText(statement.IsNull(index) ? 0.0 : statement.AsDouble(index), decimal);
    if (column.sqlType == FbSqlType::Date)
        return statement.IsNull(index) ? QStringLiteral("1899-12-30")
                                       : statement.AsDate(index).toString(QStringLiteral("yyyy-MM-dd"));
    if (statement.IsNull(index))
        return QString();
    switch (column.sqlType) {
    case FbSqlType::Short:
    case FbSqlType::Long:
    case FbSqlType::Int64:
        return QString::number(statement.AsInt64(index));
    case FbSqlType::Time:
        return statement.AsTime(index).toString(QStringLiteral("HH:mm:ss"));
    case FbSqlType::Timestamp:
        return statement.AsDateTime(index).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    default:
        return CleanExportValue(statement.AsString(index));
    }
}

TExportFile::TExportFile()
    : firstLine_(QStringLiteral("Arquivo gerado em: ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")))
{
}

int TExportFile::AddSection(const QString &tag, TCmIBSQL &query, const TExportColumnRules &rules,
                            const QStringList &columns)
{
    FbStatement &statement = query.Statement();
    TExportSection section;
    section.Tag = tag;
    QList<int> indexes;
    int kindIndex = -1, documentIndex = -1;
    QList<bool> ciphered;
    if (columns.isEmpty()) {
        for (int i = 0; i < statement.ColumnCount(); ++i) {
            const QString name = statement.ColumnAlias(i);
            if (rules.ClientDocument && name == QLatin1String("TIPOPESSOA")) {
                kindIndex = i;
                continue;
            }
            indexes << i;
            section.Names << name;
        }
    } else {
        for (const QString &name : columns) {
            const int i = statement.ColumnIndex(name);
            if (i < 0)
                RaiseOrvError(QStringLiteral("A coluna %1 não existe na consulta de %2.").arg(name, tag));
            indexes << i;
            section.Names << name;
        }
    }
    if (rules.ClientDocument) {
        if (kindIndex < 0)
            kindIndex = statement.ColumnIndex(QStringLiteral("TIPOPESSOA"));
        documentIndex = statement.ColumnIndex(QStringLiteral("CNPJ"));
    }
    for (int i : indexes)
        ciphered << rules.CipheredColumns.contains(statement.ColumnAlias(i));
    while (!query.Eof()) {
        QStringList row;
        row.reserve(indexes.size());
        for (qsizetype c = 0; c < indexes.size(); ++c) {
            const int i = indexes.at(c);
            if (i == documentIndex && kindIndex >= 0) {
                const int kind = statement.IsNull(kindIndex) ? 0 : int(statement.AsInt64(kindIndex));
                row << CleanExportValue(ClientDocumentText(kind, statement.IsNull(i) ? QString() : statement.AsString(i)));
            } else if (ciphered.at(c) && !statement.IsNull(i)) {
                row << CleanExportValue(DecipheredText(statement.AsString(i)));
            } else {
                row << ExportValueText(statement, i, rules.DecimalSeparator);
            }
        }
        section.Rows << std::move(row);
        query.Next();
    }
    const int count = section.Count();
    sections_ << std::move(section);
    return count;
}

const TExportSection *TExportFile::Section(const QString &tag) const
{
    for (const TExportSection &section : sections_)
        if (section.Tag == tag)
            return &section;
    return nullptr;
}

int TExportFile::Count(const QString &tag) const
{
    const TExportSection *section = Section(tag);
    return section && !Omitted(tag) ? section->Count() : 0;
}

void TExportFile::SetOmitted(const QString &tag, bool omitted)
{
    omitted_.removeAll(tag);
    if (omitted)
        omitted_ << tag;
}

QByteArray TExportFile::Bytes() const
{
    const QString crlf = QStringLiteral("\r\n");
    QString text = firstLine_ + crlf;
    for (const TExportSection &section : sections_)
        if (!Omitted(section.Tag))
            text += section.Text(crlf);
    return ToWin1252(text);
}

int TParsedExportFile::Count(const QString &tag) const
{
    int count = 0;
    for (const TExportSection &section : Sections)
        if (section.Tag == tag)
            count += section.Count();
    return count;
}

TParsedExportFile ParseExportFile(const QByteArray &bytes)
{
    TParsedExportFile parsed;
    if (!bytes.endsWith("\r\n"))
        return parsed;
    const QString text = FromWin1252(bytes);
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();
    if (lines.isEmpty())
        return parsed;
    parsed.FirstLine = lines.takeFirst();
    TExportSection *open = nullptr;
    bool wantHeader = false;
    for (const QString &line : lines) {
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            return parsed;
        if (line.startsWith(QLatin1String("<%")) && line.endsWith(QLatin1String("%>")) &&
            !line.contains(kSeparator)) {
            TExportSection section;
            section.Tag = line.mid(2, line.size() - 4);
            parsed.Sections << section;
            open = &parsed.Sections.last();
            wantHeader = true;
            continue;
        }
        if (!open || !line.endsWith(TagText(open->Tag)))
            return parsed;
        QStringList values = line.left(line.size() - TagText(open->Tag).size()).split(kSeparator);
        if (values.isEmpty() || !values.last().isEmpty())
            return parsed;
        values.removeLast();
        if (wantHeader) {
            open->Names = values;
            wantHeader = false;
        } else {
            if (values.size() != open->Names.size())
                return parsed;
            open->Rows << values;
        }
    }
    parsed.Ok = !wantHeader;
    return parsed;
}

QByteArray GzipBytes(const QByteArray &data, const QString &fileName, const QString &comment,
                     TExportGzipStrategy strategy)
{
    z_stream stream{};
    const int zStrategy = strategy == TExportGzipStrategy::HuffmanOnly ? Z_HUFFMAN_ONLY : Z_DEFAULT_STRATEGY;
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, zStrategy) != Z_OK)
        RaiseOrvError(QStringLiteral("Não foi possível iniciar a compressão do arquivo de exportação."));
    QByteArray name = ToWin1252(fileName);
    QByteArray note = ToWin1252(comment);
    gz_header header{};
    header.os = 3;
    header.time = uLong(QDateTime::currentSecsSinceEpoch());
    if (!name.isEmpty())
        header.name = reinterpret_cast<Bytef *>(name.data());
    if (!note.isEmpty())
        header.comment = reinterpret_cast<Bytef *>(note.data());
    deflateSetHeader(&stream, &header);
    QByteArray out;
    out.resize(qsizetype(deflateBound(&stream, uLong(data.size()))) + 64 + name.size() + note.size());
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const qsizetype written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        RaiseOrvError(QStringLiteral("Não foi possível comprimir o arquivo de exportação."));
    out.resize(written);
    return out;
}

void WriteGzipFile(const QString &destination, const QByteArray &data, const QString &fileName,
                   const QString &comment, TExportGzipStrategy strategy)
{
    const QByteArray packed = GzipBytes(data, fileName, comment, strategy);
    QFile::remove(destination);
    QSaveFile file(destination);
    if (!file.open(QIODevice::WriteOnly) || file.write(packed) != packed.size() || !file.commit())
        RaiseOrvError(QStringLiteral("Não foi possível gravar o arquivo de exportação \"%1\".")
                          .arg(QFileInfo(destination).fileName()));
}

} // namespace tarvix
