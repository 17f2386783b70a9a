// The office data set over a real embedded table: open and fetch, persistent fields, the
// statements of edit, insert, delete and refresh, the generator, master-detail, sharing,
// IDs, the rewrites at open and the end of its transaction.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <QWidget>

#include "framework/data/cm_dataset.h"
#include "framework/data/cm_datasource.h"
#include "framework/data/cm_ibsql.h"
#include "framework/data/cm_query.h"
#include "framework/data/record_rows.h"
#include "framework/data/orv_ib_database.h"
#include "office_db_fixture.h"
#include "platform/core/exceptions.h"
#include "platform/data/fields.h"
#include "platform/fb/fb_error.h"
#include "platform/fb/fb_statement.h"

namespace tarvix {
namespace {

class CmDataSetTest : public test::OfficeDbTest {
protected:
    void SetUp() override
    {
        OfficeDbTest::SetUp();
        clientes.SetDatabase(&database);
        clientes.SetTransaction(&tr);
        clientes.SetSelectSQL("select * from CLIENTE order by ID");
        clientes.SetRefreshSQL("select * from CLIENTE where ID = :ID");
        clientes.SetInsertSQL("insert into CLIENTE (ID, CODIGO, NOME, VALOR) values (:ID, :CODIGO, :NOME, :VALOR)");
        clientes.SetModifySQL("update CLIENTE set CODIGO = :CODIGO, NOME = :NOME, VALOR = :VALOR where ID = :OLD_ID");
        clientes.SetDeleteSQL("delete from CLIENTE where ID = :OLD_ID");
    }

    TCmDataSet clientes;
};

TEST_F(CmDataSetTest, OpensAndFetchesWithColumnTypes)
{
    clientes.Open();
    ASSERT_TRUE(clientes.Active());
    EXPECT_TRUE(tr.InTransaction()); // started by the open
    EXPECT_EQ(clientes.FieldByName("ID")->DataType(), ftInteger);
    EXPECT_EQ(clientes.FieldByName("NOME")->DataType(), ftString);
    EXPECT_EQ(clientes.FieldByName("NOME")->Size(), 60);
    EXPECT_EQ(clientes.FieldByName("VALOR")->DataType(), ftBCD);
    EXPECT_EQ(clientes.FieldByName("NASC")->DataType(), ftDate);
    EXPECT_EQ(clientes.FieldByName("NOME")->AsString(), QStringLiteral("Ana"));
    EXPECT_EQ(clientes.FieldByName("VALOR")->AsCurrency(), Currency::FromDouble(10.5));
    EXPECT_EQ(clientes.FieldByName("NASC")->AsDate(), QDate(2020, 1, 31));
    clientes.Next();
    EXPECT_EQ(clientes.FieldByName("NOME")->AsString(), QStringLiteral("Bruno D'Ávila"));
    EXPECT_TRUE(clientes.FieldByName("NASC")->IsNull());
    EXPECT_EQ(clientes.RecordCount(), 3);
    EXPECT_TRUE(clientes.Locate("NOME", QStringLiteral("Carla")));
    EXPECT_FALSE(clientes.Locate("NOME", QStringLiteral("carla"))); // exact, case-sensitive
}

// A data set whose select runs off the window thread (behind its box) gives what the open on the
// window thread gives: the same fields and records, none for an empty result, and the engine's
// error raised here for a select that fails once it runs, the data set closed and no box left;
// the connection serves the next statement after each.
TEST_F(CmDataSetTest, AReadOffTheWindowThreadGivesWhatTheOpenGives)
{
    const auto read = [this](TCmDataSet &data, const char *sql) {
        data.SetDatabase(&database);
        data.SetTransaction(&tr);
        data.SetSelectSQL(QString::fromLatin1(sql));
        QStringList rows;
        try {
            data.Open();
        } catch (const EAbort &) {
            return QStringList{QStringLiteral("cancelled")};
        } catch (const std::exception &error) {
            EXPECT_FALSE(data.Active());
            return QStringList{QStringLiteral("error: ") + QString::fromUtf8(error.what())};
        }
        for (data.First(); !data.Eof(); data.Next()) {
            QStringList row;
            for (TField *field : data.Fields())
                row << field->FieldName() + QLatin1Char('=') + field->AsString();
            rows << row.join(QLatin1Char(','));
        }
        data.Close();
        return rows;
    };
    for (const char *sql : {"select * from CLIENTE order by NOME desc", "select * from CLIENTE where ID < 0",
                            "select ID, 1 / (ID - ID) as Q from CLIENTE"}) {
        SCOPED_TRACE(sql);
        TCmDataSet plain, away;
        away.SetReadWaitText(QStringLiteral("Lendo os dados..."));
        const QStringList expected = read(plain, sql);
        ASSERT_FALSE(expected.isEmpty() && QByteArray(sql).contains("desc"));
        EXPECT_EQ(read(away, sql).join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
        for (QWidget *w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible() && w->objectName() == QStringLiteral("ReadProgress")) << "the box was left open";
        EXPECT_EQ(read(plain, "select count(*) as N from CLIENTE"), QStringList{QStringLiteral("N=3")});
    }
}

TEST_F(CmDataSetTest, FieldOriginsNameTheTableAndColumnBehindEachOutput)
{
    clientes.SetSelectSQL("select c.ID, c.NOME as CLIENTE, i.ID, i.DESCRICAO, c.VALOR * 2 as DOBRO, "
                          "'x' as FIXO from CLIENTE c join IMPOSTO i on i.CLIENTEID = c.ID");
    clientes.Open();
    const std::vector<std::pair<const char *, const char *>> expected = {
        {"ID", "CLIENTE.ID"}, {"CLIENTE", "CLIENTE.NOME"}, {"ID_1", "IMPOSTO.ID"},
        {"DESCRICAO", "IMPOSTO.DESCRICAO"}, {"DOBRO", ""}, {"FIXO", ""},
    };
    for (const auto &[field, origin] : expected)
        EXPECT_EQ(clientes.FieldByName(field)->Origin(), QLatin1String(origin)) << field;

    // The origin is what an ORDER BY over the aliased join takes.
    clientes.Close();
    clientes.SetOrderByFields("IMPOSTO.ID DESC");
    clientes.Open();
    EXPECT_EQ(clientes.FieldByName("ID_1")->AsInteger(), 12);

    // A persistent field keeps an origin given by hand and takes the select's otherwise.
    TCmDataSet impostos;
    impostos.SetTransaction(&tr);
    impostos.SetSelectSQL("select ID, DESCRICAO from IMPOSTO");
    auto *id = new TIntegerField(&impostos);
    id->SetFieldName("ID");
    id->SetDataSet(&impostos);
    auto *descricao = new TStringField(&impostos);
    descricao->SetFieldName("DESCRICAO");
    descricao->SetOrigin("V_IMPOSTO.DESCRICAO");
    descricao->SetDataSet(&impostos);
    impostos.Open();
    EXPECT_EQ(id->Origin(), QStringLiteral("IMPOSTO.ID"));
    EXPECT_EQ(descricao->Origin(), QStringLiteral("V_IMPOSTO.DESCRICAO"));
}

TEST_F(CmDataSetTest, OneWayReadingLeavesEarlierValuesIntact)
{
    clientes.SetUniDirectional(true);
    clientes.Open();
    QStringList names;
    QList<QVariant> values;
    while (!clientes.Eof()) {
        names << clientes.FieldByName("NOME")->AsString();
        values << clientes.FieldByName("VALOR")->Value();
        clientes.Next();
    }
    EXPECT_EQ(names, (QStringList{"Ana", "Bruno D'Ávila", "Carla"}));
    ASSERT_EQ(values.size(), 3);
    EXPECT_EQ(values[0].value<Currency>(), Currency::FromDouble(10.5));
    EXPECT_FALSE(values[2].isValid()) << "a null after a value in the same buffer stays null";
}

// Short texts (flags, states) are kept once per distinct value, and numbers are written into
// the record read before: every record still reads its own values, one-way and cached, beyond
// the number of distinct texts kept, and changing one record leaves the others that held the
// same text as they were.
TEST_F(CmDataSetTest, ShortTextsAndNumbersReadIntoRecordsStayEachRecordsOwn)
{
    QStringList statements;
    QStringList flags = {"S", "N", "S"};
    QList<int> ids = {1, 2, 3};
    for (int i = 0; i < 12; ++i) {
        const QString flag(QChar('A' + i % 10));
        statements << QStringLiteral("insert into CLIENTE (ID, CODIGO, ATIVO) values (%1, 'X%1', '%2')").arg(i + 4).arg(flag);
        flags << flag;
        ids << i + 4;
    }
    db.Execute(statements);
    for (const bool oneWay : {true, false}) {
        clientes.Close();
        clientes.SetUniDirectional(oneWay);
        clientes.Open();
        QStringList read;
        QList<int> readIds;
        QList<QVariant> kept;
        while (!clientes.Eof()) {
            read << clientes.FieldByName("ATIVO")->AsString();
            readIds << clientes.FieldByName("ID")->AsInteger();
            kept << clientes.FieldByName("ID")->Value();
            clientes.Next();
        }
        EXPECT_EQ(read, flags) << oneWay;
        EXPECT_EQ(readIds, ids) << oneWay;
        ASSERT_EQ(kept.size(), ids.size());
        EXPECT_EQ(kept.first().toInt(), 1) << "a value taken out stays as it was read";
    }
    clientes.First();
    clientes.Edit();
    clientes.FieldByName("ATIVO")->SetAsString("Z");
    clientes.Post();
    clientes.Next();
    clientes.Next();
    EXPECT_EQ(clientes.FieldByName("ID")->AsInteger(), 3);
    EXPECT_EQ(clientes.FieldByName("ATIVO")->AsString(), QStringLiteral("S"));
    clientes.First();
    EXPECT_EQ(clientes.FieldByName("ATIVO")->AsString(), QStringLiteral("Z"));
}

// Every column type read into the records, with nulls between values in the same column: a
// one-way cursor writes each row into the record before it, a cached one keeps every row. The
// values a caller took out of an earlier row stay as they were read.
TEST_F(CmDataSetTest, EveryColumnTypeReadsItsOwnValuePerRowOneWayAndCached)
{
    db.Execute(QStringList{"create table TIPOS (ID integer not null primary key, QTD smallint, GRANDE bigint, "
                "VALOR numeric(15,2), MIUDO numeric(18,6), TAXA double precision, DIA date, MOMENTO timestamp, "
                "NOME varchar(30), SIGLA char(3))"});
    db.Execute({"insert into TIPOS values (1, 7, 9000000000, 12.34, 1.000001, 0.5, '2024-02-29', "
                "'2024-02-29 23:59:59.123', 'Ação', 'SP')",
                "insert into TIPOS (ID) values (2)",
                "insert into TIPOS values (3, -3, -1, -0.01, 2.5, -1e10, '1899-12-30', '2000-01-01 00:00:00', '', 'RJ')",
                "insert into TIPOS values (4, 0, 0, 0, 0, 0, '2100-12-31', '1970-01-01 12:00:00.5', 'x', 'MG')"});
    const QStringList names = {"QTD", "GRANDE", "VALOR", "MIUDO", "TAXA", "DIA", "MOMENTO", "NOME", "SIGLA"};
    const QList<QVariantList> expected = {
        {7, qlonglong(9000000000), QVariant::fromValue(Currency::FromDouble(12.34)), 1.000001, 0.5,
         QDate(2024, 2, 29), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 123), Qt::UTC), "Ação", "SP "},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {-3, qlonglong(-1), QVariant::fromValue(Currency::FromDouble(-0.01)), 2.5, -1e10, QDate(1899, 12, 30),
         QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC), "", "RJ "},
        {0, qlonglong(0), QVariant::fromValue(Currency()), 0.0, 0.0, QDate(2100, 12, 31),
         QDateTime(QDate(1970, 1, 1), QTime(12, 0, 0, 500), Qt::UTC), "x", "MG "},
    };
    TCmDataSet tipos;
    tipos.SetTransaction(&tr);
    tipos.SetSelectSQL("select * from TIPOS order by ID");
    for (const bool oneWay : {true, false}) {
        tipos.Close();
        tipos.SetUniDirectional(oneWay);
        tipos.Open();
        QList<QVariantList> read, taken;
        while (!tipos.Eof()) {
            QVariantList row;
            for (const QString &name : names)
                row << tipos.FieldByName(name)->Value();
            read << row;
            taken << row; // copies out of the record, compared again after the last row
            tipos.Next();
        }
        ASSERT_EQ(read.size(), expected.size()) << oneWay;
        for (int r = 0; r < expected.size(); ++r)
            for (int c = 0; c < names.size(); ++c) {
                const QVariant &want = expected[r][c];
                const QVariant &got = taken[r][c];
                EXPECT_EQ(got.isValid(), want.isValid()) << oneWay << " row " << r << " " << names[c].toStdString();
                if (!want.isValid())
                    continue;
                EXPECT_EQ(got.metaType(), want.metaType()) << oneWay << " row " << r << " " << names[c].toStdString();
                EXPECT_EQ(got, want) << oneWay << " row " << r << " " << names[c].toStdString();
            }
        EXPECT_EQ(tipos.FieldByName("MIUDO")->DataType(), ftFloat);
    }
    // The cached records are each their own after the read.
    tipos.First();
    EXPECT_EQ(tipos.FieldByName("DIA")->AsDate(), QDate(2024, 2, 29));
    EXPECT_EQ(tipos.FieldByName("VALOR")->AsCurrency(), Currency::FromDouble(12.34));
    tipos.Next();
    EXPECT_TRUE(tipos.FieldByName("MOMENTO")->IsNull());
}

// A cached record's texts are read into one shared block: each must still read as its own
// column (nulls, empty texts, the padding of fixed texts, the code page's own characters), and
// copies taken out must stay right when changed beside the others and after the data set
// has closed.
TEST_F(CmDataSetTest, CachedTextsOfARecordStayEachTheirOwn)
{
    db.Execute(QStringList{"create table TEXTOS (ID integer not null primary key, NOME varchar(40), "
                           "CIDADE varchar(30), OBS char(6))"});
    db.Execute({"insert into TEXTOS values (1, 'Ação € Cia', 'São Paulo', 'ab')",
                "insert into TEXTOS values (2, null, 'Rio', '')",
                "insert into TEXTOS values (3, '', null, null)",
                "insert into TEXTOS values (4, 'Único', '', 'xyz123')"});
    struct Want {
        QVariant nome, cidade, obs;
    };
    const Want want[] = {
        {"Ação € Cia", "São Paulo", "ab    "},
        {QVariant(), "Rio", "      "},
        {"", QVariant(), QVariant()},
        {"Único", "", "xyz123"},
    };
    TCmDataSet textos;
    textos.SetTransaction(&tr);
    textos.SetSelectSQL("select * from TEXTOS order by ID");
    textos.Open();
    QString nome1, cidade1;
    for (int r = 0; r < 4; ++r, textos.Next()) {
        ASSERT_FALSE(textos.Eof());
        const QVariant got[] = {textos.FieldByName("NOME")->Value(), textos.FieldByName("CIDADE")->Value(),
                                textos.FieldByName("OBS")->Value()};
        const QVariant expected[] = {want[r].nome, want[r].cidade, want[r].obs};
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(got[c].isValid(), expected[c].isValid()) << r << " " << c;
            if (expected[c].isValid()) {
                EXPECT_EQ(got[c].toString(), expected[c].toString()) << r << " " << c;
                EXPECT_FALSE(got[c].toString().isNull()) << r << " " << c;
            }
        }
    }
    textos.First();
    nome1 = textos.FieldByName("NOME")->AsString();
    cidade1 = textos.FieldByName("CIDADE")->AsString();
    // Changed beside the record's other texts: the record keeps its own.
    QString changed = textos.FieldByName("NOME")->AsString();
    changed += QStringLiteral(" Ltda e mais um texto longo");
    changed[0] = QLatin1Char('X');
    EXPECT_EQ(changed, "Xção € Cia Ltda e mais um texto longo");
    EXPECT_EQ(textos.FieldByName("NOME")->AsString(), "Ação € Cia");
    EXPECT_EQ(textos.FieldByName("CIDADE")->AsString(), "São Paulo");
    EXPECT_EQ(QStringView(textos.FieldByName("CIDADE")->AsString().utf16()), u"São Paulo");
    // After closing, the copies are all that hold the block: one grows in place or not, the
    // other keeps its text.
    textos.Close();
    nome1.append(QStringLiteral(" e Filhos"));
    EXPECT_EQ(nome1, "Ação € Cia e Filhos");
    EXPECT_EQ(cidade1, "São Paulo");
    cidade1.append(QStringLiteral(" - SP, Brasil"));
    EXPECT_EQ(cidade1, "São Paulo - SP, Brasil");
    EXPECT_EQ(nome1, "Ação € Cia e Filhos");

    // One-way, the first record's texts arrive in a block and the later ones are decoded into
    // the strings the cursor hands back: every row still reads its own.
    textos.SetUniDirectional(true);
    textos.Open();
    for (int r = 0; r < 4; ++r, textos.Next()) {
        ASSERT_FALSE(textos.Eof());
        EXPECT_EQ(textos.FieldByName("NOME")->Value(), want[r].nome) << r;
        EXPECT_EQ(textos.FieldByName("CIDADE")->Value(), want[r].cidade) << r;
        EXPECT_EQ(textos.FieldByName("OBS")->Value(), want[r].obs) << r;
    }
    EXPECT_TRUE(textos.Eof());
}

// Thousands of cached records (many slabs of the data set's pool, a record too large for one,
// a result wider than the 64 values a record marks): values taken out, records changed and
// deleted, the data set closed and opened again, and every value still reads as it was read.
TEST_F(CmDataSetTest, ManyCachedRecordsKeepTheirValuesThroughChangesAndReopening)
{
    db.Execute(QStringList{"create table MUITOS (ID integer not null primary key, NOME varchar(60), SIGLA char(2), "
                           "MOMENTO timestamp, LONGO varchar(9000))"});
    db.Execute(QStringList{"execute block as declare i integer = 1; begin while (i <= 3000) do begin "
                "insert into MUITOS values (:i, 'Cliente ' || :i || ' Ação', iif(mod(:i, 2) = 0, 'SP', 'RJ'), "
                "dateadd(:i second to timestamp '2026-01-01 00:00:00'), iif(:i = 1500, lpad('', 9000, 'x'), null)); "
                "i = i + 1; end end"});
    TCmDataSet muitos;
    muitos.SetTransaction(&tr);
    muitos.SetSelectSQL("select * from MUITOS order by ID");
    muitos.SetModifySQL("update MUITOS set NOME = :NOME where ID = :OLD_ID");
    muitos.SetDeleteSQL("delete from MUITOS where ID = :OLD_ID");
    const auto nome = [](int id) { return QStringLiteral("Cliente %1 Ação").arg(id); };
    const auto momento = [](int id) {
        return QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(id);
    };
    for (int round = 0; round < 2; ++round) {
        muitos.Open();
        QStringList taken;
        QVariantList moments;
        int rows = 0;
        for (; !muitos.Eof(); muitos.Next(), ++rows) {
            const int id = muitos.FieldByName("ID")->AsInteger();
            ASSERT_EQ(muitos.FieldByName("NOME")->AsString(), id == 10 && round ? nome(10) + " Ltda" : nome(id));
            ASSERT_EQ(muitos.FieldByName("SIGLA")->AsString(), id % 2 ? QStringLiteral("RJ") : QStringLiteral("SP"));
            ASSERT_EQ(muitos.FieldByName("MOMENTO")->AsDateTime(), momento(id));
            ASSERT_EQ(muitos.FieldByName("LONGO")->AsString().size(), id == 1500 ? 9000 : 0);
            if (id % 250 == 1) {
                taken << muitos.FieldByName("NOME")->AsString();
                moments << muitos.FieldByName("MOMENTO")->Value();
            }
        }
        EXPECT_EQ(rows, round ? 2999 : 3000);
        if (round == 0) {
            ASSERT_TRUE(muitos.Locate("ID", 10, 0));
            muitos.Edit();
            muitos.FieldByName("NOME")->SetAsString(nome(10) + " Ltda");
            muitos.Post();
            ASSERT_TRUE(muitos.Locate("ID", 20, 0));
            muitos.Delete();
            ASSERT_TRUE(muitos.Locate("ID", 1500, 0));
            EXPECT_EQ(muitos.FieldByName("LONGO")->AsString(), QString(9000, QLatin1Char('x')));
            ASSERT_TRUE(muitos.Locate("ID", 10, 0));
            EXPECT_EQ(muitos.FieldByName("NOME")->AsString(), nome(10) + " Ltda");
        }
        muitos.Close();
        ASSERT_EQ(taken.size(), 12);
        for (int k = 0; k < taken.size(); ++k) {
            EXPECT_EQ(taken[k], nome(k * 250 + 1));
            EXPECT_EQ(moments[k].toDateTime(), momento(k * 250 + 1));
            taken[k] += QStringLiteral(" e Filhos");
        }
        EXPECT_EQ(taken.last(), nome(2751) + " e Filhos");
    }

    // 70 columns: the values past the 64th are released one by one, as any record's.
    QStringList columns;
    for (int c = 1; c <= 68; ++c)
        columns << QStringLiteral("'t%1-' || ID as C%1").arg(c);
    columns << "MOMENTO" << "cast(ID as numeric(15,2)) as VALOR";
    TCmDataSet largo;
    largo.SetTransaction(&tr);
    largo.SetSelectSQL("select " + columns.join(", ") + " from MUITOS where ID <= 300 order by ID");
    largo.Open();
    QString last;
    for (int id = 1; !largo.Eof(); largo.Next(), ++id) {
        if (id == 20)
            ++id;
        ASSERT_EQ(largo.FieldByName("C1")->AsString(), QStringLiteral("t1-%1").arg(id));
        ASSERT_EQ(largo.FieldByName("C68")->AsString(), QStringLiteral("t68-%1").arg(id));
        ASSERT_EQ(largo.FieldByName("MOMENTO")->AsDateTime(), momento(id));
        ASSERT_EQ(largo.FieldByName("VALOR")->AsCurrency(), Currency::FromDouble(id));
        last = largo.FieldByName("C68")->AsString();
    }
    largo.Close();
    EXPECT_EQ(last, "t68-300");
}

// A cached read keeps most rows packed and a row with a value of another kind (a text blob)
// as variants: forward and back, through Locate, Lookup, a filter, an edit given up and one
// posted, every row reads as stored, names at their column's full length with accents.
TEST_F(CmDataSetTest, PackedAndVariantRecordsOfOneCachedReadReadAlike)
{
    db.Execute(QStringList{"create table ROL (ID integer not null primary key, NOME varchar(60), "
                           "VALOR numeric(15,2), DIA date, MOMENTO timestamp, OBS blob sub_type text)"});
    const auto nome = [](int id) {
        return QStringLiteral("Razão Social Ação € Comércio de Peças nº %1 ").arg(id, 3, 10, QLatin1Char('0')).leftJustified(60, u'ç');
    };
    const auto momento = [](int id) { return QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC).addSecs(id * 61); };
    db.Execute(QStringList{"execute block as declare i integer = 1; begin while (i <= 60) do begin "
                "insert into ROL values (:i, rpad('Razão Social Ação € Comércio de Peças nº ' || lpad(:i, 3, '0') || ' ', 60, 'ç'), "
                ":i * 1.25, dateadd(:i day to date '2025-12-31'), dateadd(:i * 61 second to timestamp '2026-01-01 08:00:00'), "
                "iif(mod(:i, 10) = 0, 'Observação ' || :i, null)); i = i + 1; end end"});
    TCmDataSet rol;
    rol.SetTransaction(&tr);
    rol.SetSelectSQL("select * from ROL order by ID");
    rol.SetModifySQL("update ROL set NOME = :NOME where ID = :OLD_ID");
    rol.Open();
    const auto check = [&](int id, const QString &name) {
        EXPECT_EQ(rol.FieldByName("ID")->AsInteger(), id);
        EXPECT_EQ(rol.FieldByName("NOME")->AsString().toStdString(), name.toStdString()) << id;
        EXPECT_EQ(rol.FieldByName("NOME")->AsString().size(), 60) << id;
        EXPECT_EQ(rol.FieldByName("VALOR")->AsCurrency(), Currency::FromDouble(id * 1.25)) << id;
        EXPECT_EQ(rol.FieldByName("DIA")->AsDate(), QDate(2025, 12, 31).addDays(id)) << id;
        EXPECT_EQ(rol.FieldByName("MOMENTO")->AsDateTime(), momento(id)) << id;
        EXPECT_EQ(rol.FieldByName("OBS")->IsNull(), id % 10 != 0) << id;
        EXPECT_EQ(rol.FieldByName("OBS")->AsString(), id % 10 ? QString() : QStringLiteral("Observação %1").arg(id)) << id;
    };
    int id = 1;
    for (; !rol.Eof(); rol.Next(), ++id)
        check(id, nome(id));
    ASSERT_EQ(id, 61);
    for (rol.Last(), --id; !rol.Bof(); rol.Prior(), --id)
        check(id, nome(id));
    EXPECT_EQ(id, 0);

    ASSERT_TRUE(rol.Locate("NOME", nome(25).toUpper().left(45), TLocateOptions(loCaseInsensitive | loPartialKey)));
    check(25, nome(25));
    EXPECT_EQ(rol.Lookup("ID", 30, "NOME").toString(), nome(30));
    EXPECT_EQ(rol.Lookup("NOME", nome(40), "MOMENTO").toDateTime(), momento(40));

    rol.SetFilter("VALOR >= 70");
    rol.SetFiltered(true);
    rol.First();
    for (id = 56; !rol.Eof(); rol.Next(), ++id)
        check(id, nome(id));
    EXPECT_EQ(id, 61);
    rol.SetFiltered(false);

    const QString novo = QStringLiteral("Ótica Irmãos São João Ltda");
    for (const int row : {12, 20}) { // a packed record, a record of variants
        ASSERT_TRUE(rol.Locate("ID", row, 0));
        rol.Edit();
        rol.FieldByName("NOME")->SetAsString(novo);
        rol.Cancel();
        check(row, nome(row));
        rol.Edit();
        rol.FieldByName("NOME")->SetAsString(novo + " " + QString::number(row));
        rol.Post();
        EXPECT_EQ(rol.FieldByName("NOME")->AsString(), novo + " " + QString::number(row));
        EXPECT_EQ(rol.FieldByName("MOMENTO")->AsDateTime(), momento(row));
        rol.Next();
        check(row + 1, nome(row + 1));
    }
    rol.Close();
    rol.Open();
    ASSERT_TRUE(rol.Locate("ID", 12, 0));
    EXPECT_EQ(rol.FieldByName("NOME")->AsString(), novo + " 12");
}

// Over a UTF-8 connection a cached record's texts have buffers of their own: they read as they
// are stored and outlive the data set. A fixed-length text is its declared number of characters
// (the engine pads it to four bytes a character).
TEST_F(CmDataSetTest, CachedTextsOverAUtf8ConnectionReadAndOutliveTheDataSet)
{
    TOrvIBDatabase utf8;
    utf8.SetDatabaseName(db.Path());
    utf8.SetParams(db.Params() << QStringLiteral("lc_ctype=UTF8"));
    utf8.SetLoginPrompt(false);
    utf8.Open();
    TOrvIBTransaction own;
    own.SetDefaultDatabase(&utf8);
    TCmDataSet nomes;
    nomes.SetTransaction(&own);
    nomes.SetSelectSQL("select ID, NOME, ATIVO, cast(substring(NOME from 1 for 3) || 'ç' as char(5)) as CURTO "
                       "from CLIENTE order by ID");
    nomes.Open();
    QStringList taken;
    for (; !nomes.Eof(); nomes.Next())
        taken << nomes.FieldByName("NOME")->AsString() + "/" + nomes.FieldByName("ATIVO")->AsString() + "/" +
                     nomes.FieldByName("CURTO")->AsString();
    nomes.First();
    const QString first = nomes.FieldByName("NOME")->AsString();
    nomes.Close();
    own.Commit();
    EXPECT_EQ(taken, QStringList({"Ana/S/Anaç ", "Bruno D'Ávila/N/Bruç ", "Carla/S/Carç "}));
    EXPECT_EQ(first + " Silva", "Ana Silva");
}

// Append/Post of every type through the insert statement, texts long and short in turn in the
// same parameter: each row reads back as it was written.
TEST_F(CmDataSetTest, AppendedRowsOfEveryTypeReadBackAsWritten)
{
    db.Execute(QStringList{"create table GRAVA (ID integer not null primary key, GRANDE bigint, VALOR numeric(15,2), "
                "TAXA double precision, DIA date, MOMENTO timestamp, NOME varchar(30), SIGLA char(3))"});
    TCmDataSet grava;
    grava.SetTransaction(&tr);
    grava.SetSelectSQL("select * from GRAVA where 1 = 0");
    grava.SetInsertSQL("insert into GRAVA values (:ID, :GRANDE, :VALOR, :TAXA, :DIA, :MOMENTO, :NOME, :SIGLA)");
    grava.Open();
    struct Row {
        int id;
        QVariant grande, valor, taxa, dia, momento, nome, sigla;
    };
    const QList<Row> rows = {
        {1, qlonglong(1) << 40, QVariant::fromValue(Currency::FromDouble(1.25)), 0.1, QDate(2024, 1, 2),
         QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 600), Qt::UTC), "um nome bem mais longo", "ABC"},
        {2, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), "b", "X"},
        {3, qlonglong(-5), QVariant::fromValue(Currency::FromDouble(-9.99)), 2.0, QDate(1999, 12, 31),
         QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::UTC), "Ação", QVariant()},
    };
    for (const Row &r : rows) {
        grava.Append();
        grava.FieldByName("ID")->SetAsInteger(r.id);
        const QList<std::pair<const char *, QVariant>> values = {{"GRANDE", r.grande}, {"VALOR", r.valor},
                                                                  {"TAXA", r.taxa},     {"DIA", r.dia},
                                                                  {"MOMENTO", r.momento}, {"NOME", r.nome},
                                                                  {"SIGLA", r.sigla}};
        for (const auto &[name, value] : values)
            grava.FieldByName(name)->SetValue(value);
        grava.Post();
    }
    EXPECT_EQ(grava.RecordCount(), 3);
    TCmDataSet lidos;
    lidos.SetTransaction(&tr);
    lidos.SetSelectSQL("select * from GRAVA order by ID");
    lidos.Open();
    for (const Row &r : rows) {
        ASSERT_FALSE(lidos.Eof());
        EXPECT_EQ(lidos.FieldByName("ID")->AsInteger(), r.id);
        EXPECT_EQ(lidos.FieldByName("GRANDE")->Value(), r.grande) << r.id;
        EXPECT_EQ(lidos.FieldByName("VALOR")->Value(), r.valor) << r.id;
        EXPECT_EQ(lidos.FieldByName("TAXA")->Value(), r.taxa) << r.id;
        EXPECT_EQ(lidos.FieldByName("DIA")->Value(), r.dia) << r.id;
        EXPECT_EQ(lidos.FieldByName("MOMENTO")->Value(), r.momento) << r.id;
        EXPECT_EQ(lidos.FieldByName("NOME")->Value(), r.nome) << r.id;
        const QString sigla = r.sigla.isValid() ? r.sigla.toString().leftJustified(3) : QString();
        EXPECT_EQ(lidos.FieldByName("SIGLA")->AsString(), sigla) << r.id;
        lidos.Next();
    }
    EXPECT_TRUE(lidos.Eof());
}

TEST_F(CmDataSetTest, PersistentFieldsKeepTheirOrder)
{
    auto *nome = new TStringField(&clientes);
    nome->SetFieldName("NOME");
    nome->SetDataSet(&clientes);
    auto *id = new TIntegerField(&clientes);
    id->SetFieldName("ID");
    id->SetDataSet(&clientes);
    clientes.Open();
    ASSERT_EQ(clientes.FieldCount(), 2);
    EXPECT_EQ(clientes.Fields()[0], nome);
    EXPECT_EQ(clientes.Fields()[1], id);
    EXPECT_EQ(nome->AsString(), QStringLiteral("Ana"));
    EXPECT_EQ(id->AsInteger(), 1);
}

TEST_F(CmDataSetTest, EditPostWritesThroughModifySqlWithOldValues)
{
    clientes.Open();
    clientes.Next();
    clientes.Edit();
    clientes.FieldByName("NOME")->SetAsString("Bruno d'Ávila Filho");
    clientes.FieldByName("VALOR")->SetAsString("1234,56");
    clientes.Post();
    tr.CommitRetaining();
    EXPECT_TRUE(clientes.Active()); // the retaining commit keeps the data set open
    EXPECT_EQ(Scalar("select NOME from CLIENTE where ID = 2").toString(), QStringLiteral("Bruno d'Ávila Filho"));
    EXPECT_EQ(Scalar("select VALOR from CLIENTE where ID = 2").value<Currency>(), Currency::FromDouble(1234.56));
    // the other rows are untouched
    EXPECT_EQ(Scalar("select NOME from CLIENTE where ID = 1").toString(), QStringLiteral("Ana"));
}

// A save writes only the changed columns, each under the condition that it still holds the
// value read: true for every kind of column while nobody else changed it (a timestamp kept to
// a tenth of a millisecond, a memo, a padded text), refused once someone else did.
TEST_F(CmDataSetTest, ASaveChecksEachKindOfChangedColumnAgainstTheValueItRead)
{
    db.Execute(QStringList{"create table TIPOS (ID integer not null primary key, T varchar(20), F char(3), N numeric(15,2), "
                "D double precision, DT date, TS timestamp, M blob sub_type 1)",
                "insert into TIPOS values (1, 'a', 'ab', 10.25, 0.1, '2020-01-31', '2020-01-31 10:20:30.1234', "
                "'memo')"});
    TCmDataSet tipos;
    tipos.SetTransaction(&tr);
    tipos.SetSelectSQL("select * from TIPOS");
    tipos.SetModifySQL("update TIPOS set T = :T, F = :F, N = :N, D = :D, DT = :DT, TS = :TS, M = :M where ID = :OLD_ID");
    const auto otherCommits = [this](const QString &sql) {
        TOrvIBTransaction other;
        other.SetDefaultDatabase(&database);
        TCmIBSQL q;
        q.SetTransaction(&other);
        q.SetSQL(sql);
        q.ExecQuery();
        other.Commit();
    };
    struct Case {
        const char *column;
        QVariant mine, mineAgain;
        const char *theirs; // an SQL literal
    } cases[] = {
        {"T", QStringLiteral("b"), QStringLiteral("c"), "'x'"},
        {"F", QStringLiteral("cd"), QStringLiteral("ef"), "'xy'"},
        {"N", 11.5, 12.75, "99.99"},
        {"D", 0.3, 0.7, "9.5"},
        {"DT", QDate(2021, 2, 28), QDate(2022, 3, 1), "'2023-01-01'"},
        {"TS", QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9, 10)), QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9, 20)),
         "'2023-01-01 00:00:00.5678'"},
        {"M", QStringLiteral("outro memo"), QStringLiteral("mais um"), "'deles'"},
    };
    for (const Case &c : cases) {
        const QString column = QString::fromLatin1(c.column);
        tipos.Open();
        tipos.Edit();
        tipos.FieldByName(column)->SetValue(c.mine);
        EXPECT_NO_THROW(tipos.Post()) << c.column;
        tr.CommitRetaining();
        tipos.Edit();
        tipos.FieldByName(column)->SetValue(c.mineAgain);
        otherCommits(QStringLiteral("update TIPOS set %1 = %2").arg(column, QString::fromLatin1(c.theirs)));
        EXPECT_THROW(tipos.Post(), ERecordChanged) << c.column;
        EXPECT_EQ(tipos.State(), dsEdit) << c.column;
        tipos.Cancel();
        tipos.Close();
    }
}

// Statements of another shape run as written; a change of nothing writes nothing.
TEST_F(CmDataSetTest, OtherModifyStatementsRunAsWrittenAndUnchangedRecordsAreNotWritten)
{
    clientes.SetModifySQL("update CLIENTE C set C.NOME = :NOME, C.VALOR = :VALOR where C.ID = :OLD_ID");
    clientes.Open();
    clientes.Edit();
    clientes.FieldByName("NOME")->SetAsString("Ana Maria");
    clientes.Post();
    tr.CommitRetaining();
    EXPECT_EQ(Scalar("select NOME from CLIENTE where ID = 1").toString(), QStringLiteral("Ana Maria"));

    clientes.SetModifySQL("update CLIENTE set NOME = :NOME, VALOR = :VALOR where ID = :OLD_ID");
    db.Execute("update CLIENTE set VALOR = 88 where ID = 1");
    clientes.Edit();
    clientes.FieldByName("NOME")->SetAsString("Ana Maria"); // the same value again
    clientes.Post();
    tr.CommitRetaining();
    EXPECT_EQ(Scalar("select VALOR from CLIENTE where ID = 1").value<Currency>(), Currency::FromDouble(88));
}

TEST_F(CmDataSetTest, AppendTakesItsIdFromTheGeneratorOnPost)
{
    clientes.SetGeneratorField("ID", "GEN_CLIENTE_ID");
    clientes.Open();
    clientes.Append();
    EXPECT_TRUE(clientes.FieldByName("ID")->IsNull()); // taken on post, not before
    clientes.FieldByName("CODIGO")->SetAsString("D04");
    clientes.FieldByName("NOME")->SetAsString("Davi");
    clientes.Post();
    EXPECT_EQ(clientes.FieldByName("ID")->AsInteger(), 101);
    EXPECT_EQ(clientes.GetCurrentID(), 101);
    tr.CommitRetaining();
    EXPECT_EQ(Scalar("select NOME from CLIENTE where ID = 101").toString(), QStringLiteral("Davi"));
}

// The rows a record carries in another table are saved by the record's own post, after its
// insert, under the number it got (another record took the one given at Novo), compared with
// what was read for that record alone (never the record shown before Novo); rows that fail undo
// the record's write with them, the record staying as typed, and the next post says again which
// number it got. A change compares with the rows read for the record and refuses one another
// workstation removed meanwhile.
TEST_F(CmDataSetTest, RecordRowsGoUnderTheRecordsFinalNumberInItsPostOrAreUndoneWithIt)
{
    TLinkedRows taxes(QStringLiteral("IMPOSTO"), QStringLiteral("CLIENTEID"), QStringLiteral("ID"));
    TRowSet shown;
    taxes.SetShown([&] { return shown; });
    taxes.SetShow([&](const TRowSet &rows) { shown = rows; });
    TRecordRowsCalls failing;
    bool fail = true;
    failing.Save = [&](TOrvIBTransaction *, const QVariant &, bool) {
        if (fail)
            throw EDatabaseError(QStringLiteral("Falha ao gravar os itens."));
    };
    clientes.AddRecordRows(&taxes);
    clientes.AddRecordRows(&failing);
    const auto taxesOf = [this](int client) {
        return Scalar(QStringLiteral("select count(*) from IMPOSTO where CLIENTEID = %1").arg(client)).toInt();
    };
    const auto holds = [this](int client, int tax) {
        return Scalar(QStringLiteral("select count(*) from IMPOSTO where CLIENTEID = %1 and ID = %2").arg(client).arg(tax))
                   .toInt() == 1;
    };
    clientes.Open();
    ASSERT_TRUE(clientes.Locate("ID", 1));
    // The record shown before Novo: compared with these, the new record's save would remove
    // them (and find none).
    EXPECT_EQ(taxes.Read(&tr, 1), (TRowSet{{10, true}, {11, true}}));

    clientes.Append();
    EXPECT_EQ(taxes.ReadOwner(), 0) << "a new record has no rows read";
    clientes.FieldByName("ID")->SetAsInteger(3); // given at Novo; another record holds it now
    clientes.NoteGeneratedKey("ID", "GEN_CLIENTE_ID");
    clientes.FieldByName("CODIGO")->SetAsString("D04");
    clientes.FieldByName("NOME")->SetAsString("Davi");
    shown = {{21, true}, {22, true}};
    EXPECT_THROW(clientes.Post(), EDatabaseError);
    EXPECT_EQ(clientes.State(), dsInsert);
    EXPECT_EQ(clientes.FieldByName("NOME")->AsString(), QStringLiteral("Davi"));
    EXPECT_EQ(clientes.FieldByName("ID")->AsInteger(), 3) << "the number it was begun with";
    EXPECT_FALSE(clientes.TakeRenumberedKey());
    tr.CommitRetaining();
    EXPECT_EQ(Scalar("select count(*) from CLIENTE where CODIGO = 'D04'").toInt(), 0) << "undone with its rows";
    EXPECT_EQ(Scalar("select count(*) from IMPOSTO where ID in (21, 22)").toInt(), 0);

    fail = false;
    clientes.Post();
    const int id = clientes.FieldByName("ID")->AsInteger();
    EXPECT_GT(id, 100);
    const auto renumbered = clientes.TakeRenumberedKey();
    ASSERT_TRUE(renumbered);
    EXPECT_EQ(*renumbered, (std::pair<qint64, qint64>{3, id}));
    tr.CommitRetaining();
    EXPECT_EQ(taxesOf(id), 2);
    EXPECT_TRUE(holds(id, 21) && holds(id, 22));
    EXPECT_EQ(taxesOf(3), 0) << "nothing under the number it did not get";
    EXPECT_EQ(taxesOf(1), 2) << "the record shown before keeps its own";

    // A change: 21 unticked and 23 ticked, while another workstation removed 21: refused,
    // nothing written; the reload keeps 23 and the next save writes it.
    taxes.Read(&tr, id);
    clientes.Edit();
    shown = {{22, true}, {23, true}};
    {
        TOrvIBTransaction other;
        other.SetDefaultDatabase(&database);
        other.SetParams({"read_committed", "rec_version", "nowait"});
        TCmIBSQL del;
        del.SetTransaction(&other);
        del.SetSQL("delete from IMPOSTO where ID = 21");
        del.ExecQuery();
        other.Commit();
    }
    EXPECT_THROW(clientes.Post(), ERecordChanged);
    EXPECT_EQ(clientes.State(), dsEdit);
    tr.CommitRetaining();
    EXPECT_FALSE(holds(id, 23)) << "nothing written by the refused save";
    taxes.ReloadKeepingEdits(&tr, id);
    EXPECT_EQ(shown, (TRowSet{{22, true}, {23, true}}));
    clientes.Post();
    tr.CommitRetaining();
    EXPECT_EQ(taxesOf(id), 2);
    EXPECT_TRUE(holds(id, 22) && holds(id, 23));
    clientes.RemoveRecordRows(&taxes);
    clientes.RemoveRecordRows(&failing);
}

// A key the table's trigger gives (no generator on the data set, none at Novo) comes back with
// the insert, whichever statement finds the record afterwards: the change, the deletion, the
// refresh and the record's rows go to the record just stored, in the same session. A key the
// record holds already, or an insert of another shape, is left as it is.
TEST_F(CmDataSetTest, AKeyTheTriggerGivesComesBackWithTheInsert)
{
    db.Execute({"create generator GEN_GRUPO_ID", "set generator GEN_GRUPO_ID to 40",
                "create table GRUPO (ID integer not null primary key, CODIGO integer not null unique, "
                "DESCRICAO varchar(40))",
                "create trigger GRUPO_BI for GRUPO active before insert position 0 as begin "
                "if (new.ID is null) then new.ID = gen_id(GEN_GRUPO_ID, 1); end"});
    struct Case {
        const char *name, *modify, *remove, *refresh;
    };
    const Case cases[] = {
        {"by ID", "update GRUPO set CODIGO = :CODIGO, DESCRICAO = :DESCRICAO where ID = :OLD_ID",
         "delete from GRUPO where ID = :OLD_ID", ""},
        // The shared groups' shape: changed by ID, deleted by code, re-read by ID.
        {"changed by ID, deleted by code", "update GRUPO set CODIGO = :CODIGO, DESCRICAO = :DESCRICAO where ID = :OLD_ID",
         "delete from GRUPO where CODIGO = :OLD_CODIGO", "select * from GRUPO where ID = :ID"},
    };
    int code = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TCmDataSet grupos;
        grupos.SetTransaction(&tr);
        grupos.SetSelectSQL("select * from GRUPO order by ID");
        grupos.SetInsertSQL("insert into GRUPO (ID, CODIGO, DESCRICAO) values (:ID, :CODIGO, :DESCRICAO)");
        grupos.SetModifySQL(QString::fromLatin1(c.modify));
        grupos.SetDeleteSQL(QString::fromLatin1(c.remove));
        grupos.SetRefreshSQL(QString::fromLatin1(c.refresh));
        grupos.SetForcedRefresh(!QString::fromLatin1(c.refresh).isEmpty());
        TLinkedRows taxes(QStringLiteral("IMPOSTO"), QStringLiteral("CLIENTEID"), QStringLiteral("ID"));
        const int tax = 31 + code;
        const TRowSet shown{{tax, true}};
        taxes.SetShown([&] { return shown; });
        grupos.AddRecordRows(&taxes);
        grupos.Open();
        grupos.Append();
        grupos.FieldByName("CODIGO")->SetAsInteger(++code);
        grupos.FieldByName("DESCRICAO")->SetAsString(QStringLiteral("Grupo Ávila"));
        grupos.Post();
        const int id = grupos.FieldByName("ID")->AsInteger();
        EXPECT_EQ(id, 40 + code) << "the trigger's number";
        EXPECT_EQ(grupos.GetCurrentID(), id);
        tr.CommitRetaining();
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from IMPOSTO where CLIENTEID = %1 and ID = %2")
                             .arg(id)
                             .arg(tax))
                      .toInt(),
                  1)
            << "the rows under the record's number";

        grupos.Edit();
        grupos.FieldByName("DESCRICAO")->SetAsString(QStringLiteral("Grupo Ávila alterado"));
        grupos.Post();
        tr.CommitRetaining();
        EXPECT_EQ(Scalar(QStringLiteral("select DESCRICAO from GRUPO where ID = %1").arg(id)).toString(),
                  QStringLiteral("Grupo Ávila alterado"));

        grupos.RemoveRecordRows(&taxes);
        grupos.Delete();
        tr.CommitRetaining();
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from GRUPO where ID = %1").arg(id)).toInt(), 0);
    }

    // A number the record holds already is the one stored; an insert of another shape runs as
    // written and leaves the key empty.
    TCmDataSet grupos;
    grupos.SetTransaction(&tr);
    grupos.SetSelectSQL("select * from GRUPO order by ID");
    grupos.SetInsertSQL("insert into GRUPO (ID, CODIGO, DESCRICAO) values (:ID, :CODIGO, :DESCRICAO)");
    grupos.SetModifySQL("update GRUPO set DESCRICAO = :DESCRICAO where ID = :OLD_ID");
    grupos.Open();
    grupos.Append();
    grupos.FieldByName("ID")->SetAsInteger(7);
    grupos.FieldByName("CODIGO")->SetAsInteger(70);
    grupos.Post();
    EXPECT_EQ(grupos.FieldByName("ID")->AsInteger(), 7);
    grupos.SetInsertSQL("insert into GRUPO (CODIGO, DESCRICAO) select :CODIGO, :DESCRICAO from RDB$DATABASE");
    grupos.Append();
    grupos.FieldByName("CODIGO")->SetAsInteger(71);
    grupos.Post();
    EXPECT_TRUE(grupos.FieldByName("ID")->IsNull());
    tr.CommitRetaining();
    EXPECT_EQ(Scalar("select count(*) from GRUPO where CODIGO in (70, 71)").toInt(), 2);
}

// A save the database refuses names the fields by the labels the data set shows them by: a
// value taken by another record (a unique index naming no table, a unique key naming one), a
// reference to a record that does not exist, an empty required field. Nothing is stored.
TEST_F(CmDataSetTest, ASaveTheDatabaseRefusesNamesTheFieldsByTheirLabels)
{
    db.Execute({"create table GRUPO (ID integer not null primary key, CODIGO_GRUPO integer not null, "
                "constraint UNQ_GRUPO unique (CODIGO_GRUPO))",
                "create table VENCIMENTO (ID integer not null primary key, GRUPOID integer not null, "
                "constraint FK_VENCIMENTO_GRUPO foreign key (GRUPOID) references GRUPO (ID))",
                "insert into GRUPO values (1, 5)"});
    TCmDataSet grupos, vencimentos;
    grupos.SetTransaction(&tr);
    grupos.SetSelectSQL("select ID, CODIGO_GRUPO from GRUPO");
    grupos.SetInsertSQL("insert into GRUPO (ID, CODIGO_GRUPO) values (:ID, :CODIGO_GRUPO)");
    vencimentos.SetTransaction(&tr);
    vencimentos.SetSelectSQL("select v.ID, v.GRUPOID from VENCIMENTO v");
    vencimentos.SetInsertSQL("insert into VENCIMENTO (ID, GRUPOID) values (:ID, :GRUPOID)");
    clientes.Open();
    grupos.Open();
    vencimentos.Open();
    clientes.FieldByName("CODIGO")->SetDisplayLabel(QStringLiteral("Código"));
    grupos.FieldByName("CODIGO_GRUPO")->SetDisplayLabel(QStringLiteral("Cód. Grupo"));
    vencimentos.FieldByName("GRUPOID")->SetDisplayLabel(QStringLiteral("Grupo"));
    struct Case {
        TCmDataSet *dataSet;
        QList<QPair<const char *, QVariant>> values;
        QString told;
    } cases[] = {
        {&clientes, {{"ID", 9}, {"CODIGO", QStringLiteral("A01")}},
         QStringLiteral("Não foi possível gravar: já existe um registro com o campo Código igual a \"A01\".")},
        {&grupos, {{"ID", 2}, {"CODIGO_GRUPO", 5}},
         QStringLiteral("Não foi possível gravar: já existe um registro com o campo Cód. Grupo igual a 5.")},
        {&vencimentos, {{"ID", 1}, {"GRUPOID", 7}},
         QStringLiteral("Não foi possível gravar em Vencimentos: Grupo igual a 7 não corresponde a nenhum registro cadastrado")},
        {&vencimentos, {{"ID", 1}},
         QStringLiteral("Não foi possível gravar: o campo Grupo de Vencimentos não pode ficar vazio.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        c.dataSet->Append();
        for (const auto &[field, value] : c.values)
            c.dataSet->FieldByName(QLatin1String(field))->SetValue(value);
        try {
            c.dataSet->Post();
            ADD_FAILURE() << "stored";
        } catch (const EFbError &e) {
            EXPECT_TRUE(e.Message().startsWith(c.told)) << e.Message().toStdString();
        }
        c.dataSet->Cancel();
    }
    EXPECT_EQ(Scalar("select count(*) from GRUPO").toInt(), 1);
    EXPECT_EQ(Scalar("select count(*) from VENCIMENTO").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from CLIENTE").toInt(), 3);
}

TEST_F(CmDataSetTest, GeneratorOnNewRecordAndAFailingGeneratorNeverGivesZero)
{
    clientes.SetGeneratorField("ID", "GEN_CLIENTE_ID", gaeOnNewRecord);
    clientes.Open();
    clientes.Append();
    EXPECT_EQ(clientes.FieldByName("ID")->AsInteger(), 101);
    clientes.Cancel();

    clientes.SetGeneratorField("ID", "GEN_QUE_NAO_EXISTE");
    clientes.Append();
    clientes.FieldByName("NOME")->SetAsString("Sem código");
    EXPECT_THROW(clientes.Post(), EDatabaseError);
    EXPECT_EQ(clientes.State(), dsInsert); // nothing lost: the record is still being inserted
    clientes.Cancel();
    EXPECT_EQ(Scalar("select count(*) from CLIENTE where ID = 0 or NOME = 'Sem código'").toInt(), 0);

    clientes.SetGeneratorField("ID", "GEN_CLIENTE_ID; delete from CLIENTE");
    clientes.Append();
    EXPECT_THROW(clientes.Post(), EDatabaseError);
    clientes.Cancel();
    EXPECT_EQ(Scalar("select count(*) from CLIENTE").toInt(), 3);
}

TEST_F(CmDataSetTest, DeleteAndRefresh)
{
    clientes.Open();
    clientes.Delete(); // Ana
    EXPECT_EQ(clientes.FieldByName("NOME")->AsString(), QStringLiteral("Bruno D'Ávila"));
    tr.CommitRetaining();
    EXPECT_EQ(Scalar("select count(*) from CLIENTE where ID = 1").toInt(), 0);

    TCmIBSQL change;
    change.SetTransaction(&tr);
    change.SetSQL("update CLIENTE set NOME = 'Bruno B.' where ID = 2");
    change.ExecQuery();
    clientes.RefreshRecord();
    EXPECT_EQ(clientes.FieldByName("NOME")->AsString(), QStringLiteral("Bruno B."));
    clientes.Refresh();
    EXPECT_EQ(clientes.RecordCount(), 2);
}

// "Sim" after a refused save or deletion reloads the record also in a data set without a refresh
// statement: from the table and key of its plain modify statement, or of its delete statement. A
// data set that only reads keeps its record as read; a record deleted meanwhile is said gone.
TEST_F(CmDataSetTest, ARecordIsReloadedWithoutARefreshStatementThroughItsModifyOrDeleteStatement)
{
    const struct Case {
        const char *what;
        QString modify, deletion;
        bool reloads;
    } cases[] = {
        {"a plain modify statement", clientes.ModifySQL(), QString(), true},
        {"only a delete statement", QString(), clientes.DeleteSQL(), true},
        {"a data set that only reads", QString(), QString(), false},
    };
    TCmIBSQL other;
    other.SetTransaction(&tr);
    const auto change = [&](const QString &sql) {
        other.SetSQL(sql);
        other.ExecQuery();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TCmDataSet ds;
        ds.SetDatabase(&database);
        ds.SetTransaction(&tr);
        ds.SetSelectSQL("select C.*, 'calculado' as FIXO from CLIENTE C order by C.ID");
        ds.SetModifySQL(c.modify);
        ds.SetDeleteSQL(c.deletion);
        ds.Open();
        ds.Next();
        change("update CLIENTE set NOME = 'Bruno Batista', VALOR = 99 where ID = 2");
        ds.RefreshRecord();
        EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 2);
        EXPECT_EQ(ds.FieldByName("NOME")->AsString(), c.reloads ? QStringLiteral("Bruno Batista") : QStringLiteral("Bruno D'Ávila"));
        EXPECT_EQ(ds.FieldByName("VALOR")->AsCurrency(), Currency::FromDouble(c.reloads ? 99 : 20.25));
        EXPECT_EQ(ds.FieldByName("FIXO")->AsString(), QStringLiteral("calculado"));
        change("update CLIENTE set NOME = 'Bruno D''Ávila', VALOR = 20.25 where ID = 2");
        if (c.reloads) {
            change("update CLIENTE set ID = 20 where ID = 2");
            EXPECT_THROW(ds.RefreshRecord(), EDatabaseError) << "gone";
            change("update CLIENTE set ID = 2 where ID = 20");
        }
    }
}

// The connection let go under an open data set (the server dropped it): ▶ reads on past the rows
// already read, on a new connection, every row once; a statement of the access layer on the
// transaction's handle connects again as well; work the transaction held is said lost once.
TEST_F(CmDataSetTest, ReadingGoesOnPastTheRowsReadAfterTheConnectionWasLetGo)
{
    clientes.Open();
    database.MarkConnectionLost();
    ASSERT_FALSE(database.Connected());
    clientes.Next();
    EXPECT_EQ(clientes.FieldByName("NOME")->AsString(), QStringLiteral("Bruno D'Ávila"));
    EXPECT_TRUE(database.Connected());
    QStringList names;
    for (clientes.First(); !clientes.Eof(); clientes.Next())
        names << clientes.FieldByName("NOME")->AsString();
    EXPECT_EQ(names, QStringList({"Ana", "Bruno D'Ávila", "Carla"}));

    const auto count = [&] {
        FbStatement st(&tr.Handle());
        st.Prepare("select count(*) from CLIENTE");
        st.Execute();
        return st.Fetch() ? st.AsInt64(0) : -1;
    };
    database.MarkConnectionLost();
    EXPECT_EQ(count(), 3);

    FbStatement insert(&tr.Handle());
    insert.Prepare("insert into CLIENTE (ID, CODIGO, NOME) values (9, 'X9', 'Perdido')");
    insert.Execute();
    database.MarkConnectionLost();
    try {
        count();
        ADD_FAILURE() << "the work held was not said lost";
    } catch (const std::exception &error) {
        EXPECT_TRUE(IsConnectionLostError(error)) << error.what();
    }
    EXPECT_EQ(count(), 3) << "nothing of it saved, and said once";
}

// A deletion goes only while the record is stored as it was read: another workstation's change
// of it refuses the deletion (nothing deleted, the data set still on it); a change of another
// record, or the record deleted already, lets it go.
TEST_F(CmDataSetTest, ADeletionOfARecordAnotherWorkstationChangedIsRefused)
{
    const auto otherCommits = [this](const QString &sql) {
        TOrvIBTransaction other;
        other.SetDefaultDatabase(&database);
        TCmIBSQL q;
        q.SetTransaction(&other);
        q.SetSQL(sql);
        q.ExecQuery();
        other.Commit();
    };
    struct Case {
        const char *theirs;
        bool refused;
    } cases[] = {
        {"update CLIENTE set NOME = 'Ana Paula' where ID = 1", true},
        {"update CLIENTE set VALOR = 7.5 where ID = 1", true},
        {"update CLIENTE set NOME = 'Bruno' where ID = 2", false},
        {"delete from CLIENTE where ID = 1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.theirs);
        db.Execute(QStringList{"update or insert into CLIENTE (ID, CODIGO, NOME, VALOR) values (1, 'A01', 'Ana', null) "
                               "matching (ID)"});
        clientes.Open();
        ASSERT_EQ(clientes.FieldByName("ID")->AsInteger(), 1);
        otherCommits(QString::fromLatin1(c.theirs));
        if (c.refused) {
            EXPECT_THROW(clientes.Delete(), ERecordChanged);
            EXPECT_EQ(clientes.FieldByName("ID")->AsInteger(), 1);
        } else {
            EXPECT_NO_THROW(clientes.Delete());
        }
        tr.CommitRetaining();
        EXPECT_EQ(Scalar("select count(*) from CLIENTE where ID = 1").toInt(), c.refused ? 1 : 0);
        clientes.Close();
    }
}

// Another workstation inserts a record that sorts before the one the user is on: a refresh stays
// on the user's record, by its ID or, without one, by the values it holds; when that record is
// gone the refresh stays on its row number.
TEST_F(CmDataSetTest, ARefreshStaysOnTheUsersRecordWhateverRowItHasNow)
{
    const struct {
        const char *name, *select;
    } cases[] = {{"by ID", "select * from CLIENTE order by NOME"},
                 {"by its values", "select CODIGO, NOME from CLIENTE order by NOME"}};
    int next = 4;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clientes.Close();
        clientes.SetSelectSQL(c.select);
        clientes.Open();
        ASSERT_TRUE(clientes.Locate("CODIGO", "C03"));
        const int row = clientes.RecNo();
        db.Execute(QStringLiteral("insert into CLIENTE (ID, CODIGO, NOME) values (%1, 'Z%1', 'Aaron %1')").arg(next++));
        clientes.Refresh();
        EXPECT_EQ(clientes.FieldByName("CODIGO")->AsString(), QStringLiteral("C03"));
        EXPECT_EQ(clientes.RecNo(), row + 1);
    }
    ASSERT_TRUE(clientes.Locate("CODIGO", "B02"));
    const int row = clientes.RecNo();
    db.Execute("delete from CLIENTE where CODIGO = 'B02'");
    clientes.Refresh();
    EXPECT_EQ(clientes.RecNo(), row);
    EXPECT_EQ(clientes.FieldByName("CODIGO")->AsString(), QStringLiteral("C03"));
}

TEST_F(CmDataSetTest, WithoutItsStatementAnEditIsRefused)
{
    TCmQuery query;
    query.SetDatabase(&database);
    query.SetTransaction(&tr);
    query.SetSQL("select * from CLIENTE");
    query.Open();
    EXPECT_THROW(query.Edit(), EDatabaseError);

    clientes.SetInsertSQL("");
    clientes.Open();
    clientes.Append();
    clientes.FieldByName("ID")->SetAsInteger(50);
    EXPECT_THROW(clientes.Post(), EDatabaseError);
}

TEST_F(CmDataSetTest, DetailFollowsItsMasterThroughTheDataSource)
{
    TCmDataSource source;
    source.SetDataSet(&clientes);
    TCmDataSet impostos;
    impostos.SetDatabase(&database);
    impostos.SetTransaction(&tr);
    impostos.SetSelectSQL("select * from IMPOSTO where CLIENTEID = :ID order by ID");
    impostos.SetDataSource(&source);
    clientes.Open();
    impostos.Open();
    EXPECT_EQ(impostos.RecordCount(), 2);
    EXPECT_EQ(impostos.FieldByName("DESCRICAO")->AsString(), QStringLiteral("IRPJ"));
    clientes.Next();
    EXPECT_EQ(impostos.RecordCount(), 1);
    EXPECT_EQ(impostos.FieldByName("DESCRICAO")->AsString(), QStringLiteral("PIS"));
    clientes.Next();
    EXPECT_TRUE(impostos.IsEmpty());
}

TEST_F(CmDataSetTest, SharedOpeningClosesWithTheLastUserAndNeverCountsBelowZero)
{
    clientes.OpenShared();
    clientes.OpenShared();
    EXPECT_EQ(clientes.OpenCount(), 2);
    clientes.CloseShared();
    EXPECT_TRUE(clientes.Active());
    clientes.CloseShared();
    EXPECT_FALSE(clientes.Active());
    EXPECT_FALSE(clientes.Prepared());
    clientes.CloseShared(); // one more than opened
    EXPECT_FALSE(clientes.Active());
    EXPECT_EQ(clientes.OpenCount(), 0);
    // the extra call does not eat the next users' count
    clientes.OpenShared();
    clientes.OpenShared();
    clientes.CloseShared();
    EXPECT_TRUE(clientes.Active());
}

TEST_F(CmDataSetTest, IdsAtCloseAndLocate)
{
    EXPECT_EQ(clientes.GetCurrentID(), -1);
    clientes.Open();
    EXPECT_TRUE(clientes.LocateByID(3));
    EXPECT_EQ(clientes.LastID(), 3);
    EXPECT_FALSE(clientes.LocateByID(99));
    EXPECT_EQ(clientes.LastID(), 3);
    clientes.Prior();
    EXPECT_EQ(clientes.GetCurrentID(), 2);
    clientes.Close();
    EXPECT_EQ(clientes.GetCurrentID(), 2);
    EXPECT_EQ(clientes.ClosedID(), 2);

    TCmDataSet semId;
    semId.SetDatabase(&database);
    semId.SetTransaction(&tr);
    semId.SetSelectSQL("select NOME from CLIENTE");
    semId.Open();
    EXPECT_EQ(semId.GetCurrentID(), -1);
    EXPECT_FALSE(semId.LocateByID(1));
    EXPECT_TRUE(semId.HasColumn("nome"));
    EXPECT_FALSE(semId.HasColumn("ID"));
}

TEST_F(CmDataSetTest, OrderByFieldsAndCountRewriteApplyAtOpenKeepingParameters)
{
    TCmDataSet ds;
    ds.SetDatabase(&database);
    ds.SetTransaction(&tr);
    ds.SetSelectSQL("select * from CLIENTE C where C.ATIVO = :ATIVO order by C.ID");
    ds.SetOrderByFields("CLIENTE.NOME desc");
    ds.ParamByName("ATIVO").SetAsString("S");
    ds.Open();
    EXPECT_EQ(ds.EffectiveSelectSQL(), QStringLiteral("select * from CLIENTE C where C.ATIVO = :ATIVO order by C.NOME desc"));
    EXPECT_EQ(ds.FieldByName("NOME")->AsString(), QStringLiteral("Carla"));
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.ParamByName("ATIVO").AsString(), QStringLiteral("S"));

    TCmDataSet count;
    count.SetDatabase(&database);
    count.SetTransaction(&tr);
    count.SetSelectSQL("select count(*) as N from IMPOSTO where CLIENTEID = :CLIENTEID");
    count.ParamByName("CLIENTEID").SetAsInteger(1);
    count.Open();
    EXPECT_EQ(count.FieldByName("N")->DataType(), ftInteger);
    EXPECT_EQ(count.FieldByName("N")->AsInteger(), 2);
}

TEST_F(CmDataSetTest, AHardCommitClosesTheDataSet)
{
    clientes.Open();
    tr.CommitRetaining();
    EXPECT_TRUE(clientes.Active());
    EXPECT_EQ(clientes.RecordCount(), 3);
    tr.Commit();
    EXPECT_FALSE(clientes.Active());
    clientes.Open(); // starts the transaction again
    EXPECT_TRUE(tr.InTransaction());
    EXPECT_EQ(clientes.FieldByName("ID")->AsInteger(), 1);
}

TEST_F(CmDataSetTest, InsertIntoEmptyFlagAndTableNameFromTheName)
{
    TCmDataSet vazio;
    vazio.SetDatabase(&database);
    vazio.SetTransaction(&tr);
    vazio.SetSelectSQL("select * from IMPOSTO where 1 = 0");
    vazio.SetInsertSQL("insert into IMPOSTO (ID) values (:ID)");
    vazio.Open();
    vazio.Append();
    EXPECT_TRUE(vazio.InsertingIntoEmpty());
    vazio.Cancel();
    EXPECT_FALSE(vazio.InsertingIntoEmpty());
    EXPECT_TRUE(vazio.IsEmpty());
    clientes.Open();
    clientes.Append();
    EXPECT_FALSE(clientes.InsertingIntoEmpty());
    clientes.Cancel();

    TCmDataSet named;
    named.SetName("CLIENTE");
    EXPECT_EQ(named.TableName(), QStringLiteral("CLIENTE"));
    named.SetName("dsCliente");
    EXPECT_EQ(named.TableName(), QStringLiteral("CLIENTE"));
}

TEST_F(CmDataSetTest, WithoutConnectionOrTransactionOpeningFails)
{
    TCmDataSet orphan;
    orphan.SetSelectSQL("select * from CLIENTE");
    EXPECT_THROW(orphan.Open(), EDatabaseError);
    EXPECT_FALSE(orphan.Active());
}

} // namespace
} // namespace tarvix
