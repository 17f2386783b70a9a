// An office already upgraded to 1.47, whose duplicate work-place codes that version kept as
// "<code>-<place's ID>", upgrades once more: each such place takes its client's next free number
// (the payroll files carry a work place as a number), the values downloaded for it follow, and the
// office is told which places changed, at the upgrade's end and in the user log.

#include <gtest/gtest.h>

#include <QString>

#include "framework/schema/orv_db_version.h"
#include "support/db_query.h"
#include "support/office_database.h"

using namespace tarvix;
using tarvix::test::ExecuteOn;
using tarvix::test::OfficeDatabase;
using tarvix::test::QueryRows;
using tarvix::test::QueryScalar;

namespace {

struct Place {
    int id;
    int client;
    const char *code;     // as 1.47 left it
    const char *expected; // after the upgrade
};

// The client's name at its declared 50 characters, in its widest letters.
const QString kClientName = QString(50, u'Ã');

const Place kPlaces[] = {
    // Numeric codes: the next number after the client's highest, as wide as the code repeated.
    {9001, 900001, "01", "01"},
    {9002, 900001, "04", "04"},
    {9003, 900001, "10", "10"},
    {9005, 900001, "04-9005", "11"},
    {9006, 900001, "04-9006", "12"},
    // A client of named places only: its first number.
    {9010, 900002, "MATRIZ", "MATRIZ"},
    {9011, 900002, "MATRIZ-9011", "1"},
    // A code of 18 digits, its renamed form cut at the column's 20 characters by 1.47.
    {9020, 900003, "000000000000000007", "000000000000000007"},
    {9021, 900003, "000000000000000007-9", "000000000000000008"},
    // Codes the office typed with a hyphen stay: another place's number, or no place of that code
    // at this client.
    {9030, 900004, "04", "04"},
    {9031, 900004, "04-5", "04-5"},
    {9032, 900004, "05-9032", "05-9032"},
};

class WorkPlaceCodesUpgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStringList rows{QStringLiteral("update VERSAO set NUMERO = '1.47' where ID = 8")};
        for (int client : {900001, 900002, 900003, 900004})
            rows << QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME) values (%1, '%2', '%3')")
                        .arg(client)
                        .arg(client - 900000 + 10000000)
                        .arg(kClientName);
        for (const Place &p : kPlaces)
            rows << QStringLiteral("insert into LOCAL (ID, CLIENTEID, CODIGO, LOCAL) values (%1, %2, '%3', '%4')")
                        .arg(p.id)
                        .arg(p.client)
                        .arg(QLatin1String(p.code), QString(80, u'Ê'));
        // Values downloaded for a renamed place and for the place whose code it repeated.
        rows << QStringLiteral("insert into MOV_FOL (ID, CLIENTEID, LOCAL, VALOR) values (1, 900001, '04-9005', '1')")
             << QStringLiteral("insert into MOV_FOL (ID, CLIENTEID, LOCAL, VALOR) values (2, 900001, '04', '2')")
             << QStringLiteral("insert into MOV_FOL (ID, CLIENTEID, LOCAL, VALOR) values (3, 900004, '04-5', '3')");
        ExecuteOn(office_.Path(), rows);
        TOrvDBVersionCommonSingleton::Reset();
        RegisterDBVersionClass<TOrvDBVersionTarvix>();
    }
    void TearDown() override { TOrvDBVersionCommonSingleton::Reset(); }

    QString Upgrade()
    {
        QString message;
        EXPECT_TRUE(TOrvDBVersionCommonSingleton::GetInstance()->CheckDatabaseVersion(office_.Path(), message))
            << qPrintable(message);
        return message;
    }
    QString Code(int id)
    {
        return QueryScalar(office_.Path(), QStringLiteral("select CODIGO from LOCAL where ID = %1").arg(id)).toString();
    }

    OfficeDatabase office_;
};

TEST_F(WorkPlaceCodesUpgrade, ARenamedPlaceTakesItsClientsNextNumberAndTheOfficeIsTold)
{
    const QString message = Upgrade();

    for (const Place &p : kPlaces)
        EXPECT_EQ(Code(p.id), QLatin1String(p.expected)) << p.code;
    EXPECT_EQ(QueryScalar(office_.Path(), QStringLiteral("select NUMERO from VERSAO where ID = 8")).toString(),
              QStringLiteral("1.49"));
    const QList<QVariantList> values =
        QueryRows(office_.Path(), QStringLiteral("select LOCAL from MOV_FOL where ID in (1, 2, 3) order by ID"));
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(values[0][0].toString(), QStringLiteral("11"));
    EXPECT_EQ(values[1][0].toString(), QStringLiteral("04"));
    EXPECT_EQ(values[2][0].toString(), QStringLiteral("04-5"));

    // Told at the upgrade's end, one line a place changed, naming the client, the place and both codes.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Banco de Dados foi atualizado com sucesso.\r\n\r\n")))
        << qPrintable(message);
    const QString client1 = QStringLiteral("Cliente 10000001 ") + kClientName;
    const QString place = QStringLiteral(", local de trabalho \"") + QString(80, u'Ê') + QStringLiteral("\": código ");
    for (const QString &line : {client1 + place + QStringLiteral("04-9005 renumerado para 11."),
                                client1 + place + QStringLiteral("04-9006 renumerado para 12."),
                                QStringLiteral("Cliente 10000002 ") + kClientName + place +
                                    QStringLiteral("MATRIZ-9011 renumerado para 1."),
                                QStringLiteral("Cliente 10000003 ") + kClientName + place +
                                    QStringLiteral("000000000000000007-9 renumerado para 000000000000000008.")})
        EXPECT_TRUE(message.contains(QStringLiteral("\r\n") + line)) << qPrintable(line) << "\n" << qPrintable(message);
    EXPECT_FALSE(message.contains(QStringLiteral("04-5"))) << qPrintable(message);
    EXPECT_FALSE(message.contains(QStringLiteral("05-9032"))) << qPrintable(message);
    // And kept in the user log, each row on its place.
    EXPECT_EQ(QueryScalar(office_.Path(), QStringLiteral("select list(TABLEID, ',') from (select TABLEID from "
                                                         "USUARIO_LOG where FORMNAME = 'TOrvDBVersion' order by ID)"))
                  .toString(),
              QStringLiteral("9005,9006,9011,9021"));

    // Nothing is renumbered or told twice: not at the next start, nor when the script runs again.
    EXPECT_EQ(Upgrade(), QString());
    ExecuteOn(office_.Path(), {QStringLiteral("update VERSAO set NUMERO = '1.47' where ID = 8")});
    EXPECT_EQ(Upgrade(), QStringLiteral("Banco de Dados foi atualizado com sucesso."));
    for (const Place &p : kPlaces)
        EXPECT_EQ(Code(p.id), QLatin1String(p.expected)) << p.code;
    EXPECT_EQ(QueryScalar(office_.Path(),
                          QStringLiteral("select count(*) from USUARIO_LOG where FORMNAME = 'TOrvDBVersion'"))
                  .toInt(),
              4);
}

} // namespace
