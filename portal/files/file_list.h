#pragma once
// The file list of the file manager (one client, one folder) and the texts its columns show;
// the invoice viewer and the many-clients window show the same texts.

#include <QDate>
#include <QList>
#include <QString>

namespace tarvix {

class TOrvIBTransaction;

// The sort expression of each of the seven columns.
QString FileSortExpression(int column);

struct TFileListQuery {
    bool ShowExpired = false;
    QDate ServerDate;
    bool PaidGate = false;  // VERSAO row 2 at 1.62: LOTE_TARVIX.QUITADO joins the list
    int SortColumn = 1;
    bool Descending = true;
};
// The list statement (refresh: one row by :ID); values are bound (:CLIENTEID, :CATEGORIAID, :HOJE).
QString MontarSQLArquivos(const TFileListQuery &query, bool refresh);

// "dd/mm/yyyy" from the stored "yyyy-mm-dd"; "Nunca expira" for "0000-00-00"; "-" when shorter.
QString ExpiryText(const QString &expira);
// bytes / 1024 with one decimal and " KB" ("0,5 KB"); without the leading zero below 1 KB when asked.
QString SizeText(qint64 bytes, bool leadingZero = true);
// "-" for a null date or the zero date 30/12/1899, else the date "dd/mm/yyyy".
bool IsZeroDate(const QDate &date);
QString ViewedText(const QDate &date, const QTime &time);
QString NotifiedText(const QDate &date, const QString &note);
inline const QString kPaidNote = QStringLiteral("(Título pago, desnecessário email) ");

// One file as the list shows it.
struct TFileItem {
    int ID = 0;
    int ANEXOID = 0;
    QString DESCRICAO;
    QString FILENAME, EXTENSION, IDMD5, EXPIRA;
    qint64 FILESIZE = 0, FILESIZEPACK = 0;
    int QTD = 0;
    bool TudoS = false;  // TUDO "S": every portal user of the client sees it
    QDate DATAREF;
    QStringList Columns;  // the seven texts
    bool Viewed() const { return QTD > 0; }
};

QList<TFileItem> ListarArquivos(TOrvIBTransaction *transaction, int clientId, int folderId, const TFileListQuery &query);

// The expiry months the add dialog proposes for the option ANEXO_EXPIRA.
int ExpiryMonthsForOption(int option);
// The publication date plus months (the day clipped to the month's length); null for 0 months.
QDate ExpiryDateForMonths(const QDate &published, int months);

} // namespace tarvix
