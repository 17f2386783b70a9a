/*
 * Builds the query for one client's folder, runs it and turns the rows into items that carry both
 * raw values and the seven display texts. ListarArquivos drives this: MontarSQLArquivos writes the
 * statement, the parameters are bound, and the text functions format each row. The query options
 * shape both the statement and the reading of its rows, so the two must test the same flags. The
 * expiry functions at the end serve the choice of a new file's expiry date.
 */
#include "portal/files/file_list.h"

#include <QLocale>

#include "portal/files/file_sql.h"

namespace tarvix {

QString FileSortExpression(int column)
{
    // Each column sorts by what it shows.
    static const char *const expressions[] = {"AR.DESCRICAO", "AR.DATAREF",        "AN.EXPIRA",     "AN.FILESIZE",
                                              "NU.USUARIO",   "AN.LAST_VIEW_DATE", "AN.ENVIO_DATA"};
    // The order of the table must match that of TFileItem::Columns. A column outside 0 to 6 falls
    // back to AR.DATAREF, so -1 or 7 still gives a valid order by.
    return QString::fromLatin1(expressions[column >= 0 && column < 7 ? column : 1]);
}

QString MontarSQLArquivos(const TFileListQuery &query, bool refresh)
{
    // The SQL comments are slots that the replacements below fill; one left unfilled stays a plain
    // comment and the statement is still valid.
    QString sql = QStringLiteral(
        " select AR.*, AN.FILENAME, AN.EXTENSION, AN.FILESIZE, AN.FILESIZEPACK, AN.EXPIRA, AN.IDMD5, AN.QTD, "
        "AN.LAST_TARVIX_USUARIOID, AN.LAST_VIEW_DATE, AN.LAST_VIEW_TIME, AN.ENVIO_DATA, NU.USUARIO "
        "/*FIELD_QUITADO_LOTE_TARVIX*/ from ARQUIVO AR left outer join  ANEXO AN on (AN.ID = AR.ANEXOID) left outer "
        "join  TARVIX_USUARIO NU on (  NU.ID = AN.LAST_TARVIX_USUARIOID) /*LEFT_JOIN_LOTE_TARVIX*/  where /*REFRESH*/ "
        "AR.CLIENTEID = :CLIENTEID and AR.CATEGORIAID = :CATEGORIAID  ");
    // EXPIRA is compared as "yyyy-mm-dd" text, whose alphabetical order is date order, and
    // "0000-00-00" is let through separately because it would sort before today. A file without an
    // ANEXO row has a null EXPIRA, so neither form lists it.
    sql += query.ShowExpired ? QStringLiteral(" and ( (AN.EXPIRA >= '0000-00-01') or (AN.EXPIRA = '0000-00-00') )")
                             : QStringLiteral(" and ( (AN.EXPIRA >= :HOJE) or (AN.EXPIRA = '0000-00-00') )");
    sql += QStringLiteral("    order by ");
    if (refresh)
        sql.replace(QStringLiteral("/*REFRESH*/"), QStringLiteral("AR.ID = :ID and"));
    if (query.PaidGate) {
        sql.replace(QStringLiteral("/*FIELD_QUITADO_LOTE_TARVIX*/"), QStringLiteral(", LN.QUITADO "));
        sql.replace(QStringLiteral("/*LEFT_JOIN_LOTE_TARVIX*/"),
                    QStringLiteral(" left outer join LOTE_TARVIX LN on ( LN.ARQUIVOID = AR.ID )"));
    }
    sql += FileSortExpression(query.SortColumn) + (query.Descending ? QStringLiteral(" Desc") : QStringLiteral(" Asc"));
    return sql;
}

QString ExpiryText(const QString &expira)
{
    if (expira == QLatin1String("0000-00-00"))
        return QStringLiteral("Nunca expira");
    if (expira.size() < 10)
        return QStringLiteral("-");
    // Cut by position: "2024-03-09" becomes "09/03/2024", and anything after the tenth character
    // is ignored.
    return expira.mid(8, 2) + QLatin1Char('/') + expira.mid(5, 2) + QLatin1Char('/') + expira.left(4);
}

QString SizeText(qint64 bytes, bool leadingZero)
{
    QString text = QLocale(QLocale::Portuguese, QLocale::Brazil).toString(double(bytes) / 1024.0, 'f', 1);
    // Drops the grouping dot: 2097152 bytes come as "2.048,0" and end as "2048,0 KB". Without the
    // leading zero, 512 bytes give ",5 KB".
    text.remove(QLatin1Char('.'));
    if (!leadingZero && text.startsWith(QLatin1String("0,")))
        text.remove(0, 1);
    return text + QStringLiteral(" KB");
}

bool IsZeroDate(const QDate &date)
{
    return !date.isValid() || date == QDate(1899, 12, 30);
}

QString ViewedText(const QDate &date, const QTime &time)
{
    if (IsZeroDate(date))
        return QStringLiteral("-");
    // A view date with no valid time is shown as midnight.
    return date.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ')
           + (time.isValid() ? time : QTime(0, 0)).toString(QStringLiteral("HH:mm:ss"));
}

QString NotifiedText(const QDate &date, const QString &note)
{
    // The note is kept even without a date, so a paid title that was never notified still shows
    // why.
    if (IsZeroDate(date))
        return QStringLiteral("- ") + note;
    return date.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') + note;
}

QList<TFileItem> ListarArquivos(TOrvIBTransaction *transaction, int clientId, int folderId, const TFileListQuery &query)
{
    auto sql = FileStatement(transaction, MontarSQLArquivos(query, false));
    sql->ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(clientId);
    sql->ParamByName(QStringLiteral("CATEGORIAID")).SetAsInteger(folderId);
    // :HOJE is in the statement only when expired files are hidden, so it is bound under the same
    // condition.
    if (!query.ShowExpired)
        sql->ParamByName(QStringLiteral("HOJE")).SetAsString(query.ServerDate.toString(QStringLiteral("yyyy-MM-dd")));
    QList<TFileItem> items;
    for (sql->ExecQuery(); !sql->Eof(); sql->Next()) {
        TFileItem item;
        item.ID = sql->FieldByName(QStringLiteral("ID")).AsInteger();
        item.ANEXOID = sql->FieldByName(QStringLiteral("ANEXOID")).AsInteger();
        item.DESCRICAO = sql->FieldByName(QStringLiteral("DESCRICAO")).AsString();
        item.FILENAME = sql->FieldByName(QStringLiteral("FILENAME")).AsString();
        item.EXTENSION = sql->FieldByName(QStringLiteral("EXTENSION")).AsString();
        item.IDMD5 = sql->FieldByName(QStringLiteral("IDMD5")).AsString();
        item.EXPIRA = sql->FieldByName(QStringLiteral("EXPIRA")).AsString();
        item.FILESIZE = sql->FieldByName(QStringLiteral("FILESIZE")).AsInt64();
        item.FILESIZEPACK = sql->FieldByName(QStringLiteral("FILESIZEPACK")).AsInt64();
        item.QTD = sql->FieldByName(QStringLiteral("QTD")).AsInteger();
        item.TudoS = sql->FieldByName(QStringLiteral("TUDO")).AsString() == QLatin1String("S");
        item.DATAREF = sql->FieldByName(QStringLiteral("DATAREF")).AsDate();
        // QUITADO is selected only with PaidGate, so the gate is tested first and the field is not
        // asked for otherwise. A file already viewed gets no paid note.
        const bool paid = query.PaidGate && item.QTD < 1
                          && sql->FieldByName(QStringLiteral("QUITADO")).AsString() == QLatin1String("S");
        // Same order as the expressions in FileSortExpression, so that a column sorts by the value
        // it shows.
        item.Columns = {item.DESCRICAO,
                        item.DATAREF.toString(QStringLiteral("dd/MM/yyyy")),
                        ExpiryText(item.EXPIRA),
                        SizeText(item.FILESIZE),
                        sql->FieldByName(QStringLiteral("USUARIO")).AsString(),
                        ViewedText(sql->FieldByName(QStringLiteral("LAST_VIEW_DATE")).AsDate(),
                                   sql->FieldByName(QStringLiteral("LAST_VIEW_TIME")).AsVariant().toTime()),
                        NotifiedText(sql->FieldByName(QStringLiteral("ENVIO_DATA")).AsDate(),
                                     paid ? kPaidNote : QString())};
        items << item;
    }
    sql->Close();
    return items;
}

int ExpiryMonthsForOption(int option)
{
    // Option 3 gives 0 months, which ExpiryDateForMonths turns into a null date; option 0 and
    // unknown ones share the default of 2 months.
    switch (option) {
    case 1: return 4;
    case 2: return 12;
    case 3: return 0;
    case 4: return 60;
    default: return 2;
    }
}

QDate ExpiryDateForMonths(const QDate &published, int months)
{
    // addMonths clips the day: 31/12/2023 plus 2 months gives 29/02/2024.
    return months <= 0 ? QDate() : published.addMonths(months);
}

} // namespace tarvix
