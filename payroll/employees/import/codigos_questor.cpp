/*
 * Looks up one registration number at a time in a Firebird database. The constructor opens the
 * connection and the destructor closes it, so the connection lasts as long as the object. Each
 * Codigo call runs its own query; nothing is loaded beforehand or kept.
 */
#include "payroll/employees/import/codigos_questor.h"

#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/util/datecurrency.h"
#include "importers/core/sources/firebird_source.h"

namespace tarvix {

TCodigosQuestor::TCodigosQuestor(const TImportQuestor &questor)
    : database_(std::make_unique<TOrvIBDatabase>()), transaction_(std::make_unique<TOrvIBTransaction>())
{
    ConnectFirebirdSource(*database_, *transaction_,
                          {questor.QUESTOR_SERVER, questor.QUESTOR_PATH, questor.QUESTOR_USER}, questor.QUESTOR_PASS);
}

TCodigosQuestor::~TCodigosQuestor() { DisconnectFirebirdSource(*database_, *transaction_); }

QString TCodigosQuestor::PisQuestor(const QString &pis)
{
    const QString d = SomenteDigitos(pis);
    // The second test lets through only text that was digits to begin with: "123.45678.90.1" also
    // holds 11 digits but is 14 characters long, so it comes back as it is.
    if (d.size() != 11 || d.size() != pis.size())
        return pis;
    return d.left(3) + QLatin1Char('.') + d.mid(3, 5) + QLatin1Char('.') + d.mid(8, 2) + QLatin1Char('.') + d.mid(10, 1);
}

QString TCodigosQuestor::Codigo(const QString &pis)
{
    TCmIBSQL st;
    st.SetDatabase(database_.get());
    st.SetTransaction(transaction_.get());
    st.SetSQL(QStringLiteral("select CODIGOFUNCCONTR from FUNCIONARIO where PISFUNC = :PISFUNC order by DATAADM desc"));
    st.ParamByName(QStringLiteral("PISFUNC")).SetAsString(PisQuestor(pis));
    st.ExecQuery();
    // Only the first row is read, which the descending order makes the latest admission; no row
    // gives an empty text.
    const QString codigo = st.Eof() ? QString() : st.FieldByName(QStringLiteral("CODIGOFUNCCONTR")).AsString().trimmed();
    st.Close();
    return codigo;
}

QStringList TCodigosQuestor::Motivos() const
{
    return {QStringLiteral("O PIS não consta do cadastro de funcionários do Questor.")};
}

} // namespace tarvix
