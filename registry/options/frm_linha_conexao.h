#pragma once
// "Linha de conexão": edits an ODBC connection string field by field (Driver, Server, Port,
// Database, UID, PWD). It starts from the current text parsed back into fields; other keys of
// that text are kept as they were.

#include <QList>
#include <QPair>
#include <QString>

#include "forms/base/hint_forms.h"

class QLineEdit;

namespace tarvix {

// "key=value;key={va;lue}" split into pairs; braces around a value are removed and "}}" inside
// them stands for "}".
QList<QPair<QString, QString>> ParseOdbcConnectionString(const QString &text);
// The pairs joined as "key=value;..."; a value holding ';', '{', '}', '=' or blanks at its ends
// is put in braces with each '}' doubled. Empty values are left out.
QString BuildOdbcConnectionString(const QList<QPair<QString, QString>> &pairs);

class TfrmLinhaConexao : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmLinhaConexao(QWidget *owner = nullptr);

    void SetConnectionString(const QString &text);
    QString ConnectionString() const;

    QLineEdit *edtDriver = nullptr;
    QLineEdit *edtServer = nullptr;
    QLineEdit *edtPort = nullptr;
    QLineEdit *edtDatabase = nullptr;
    QLineEdit *edtUID = nullptr;
    QLineEdit *edtPWD = nullptr;

private:
    QList<QPair<QString, QString>> others_;
};

// Opens the dialog on `edit`'s text; on OK the built string replaces it. True when replaced.
bool EditConnectionString(QWidget *parent, QLineEdit *edit);

} // namespace tarvix
