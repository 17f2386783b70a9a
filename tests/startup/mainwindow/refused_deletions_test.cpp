// A record other rows still use cannot be deleted, and the user is told so in Portuguese, by the
// titles of the tables whose rows use it (every one of them, with how many rows) and never by a
// table's or column's own name, with nothing deleted: every foreign key of the office database
// that refuses a deletion (read from the database's own description, so a key added to the
// schema is judged), first at the engine, then through every register the main menu opens whose
// records such rows use, as the user deletes there.

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "forms/core/form.h"
#include "forms/nav/master_detail_form.h"
#include "forms/nav/nav_db_form.h"
#include "framework/data/cm_dataset.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/exception_message.h"
#include "platform/data/dataset.h"
#include "platform/data/fields.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_error.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "platform/fb/office_tables.h"
#include "startup/support/office_menu_fixture.h"
#include "support/db_query.h"
#include "support/full_length_office.h"
#include "support/office_database.h"

namespace tarvix::test {
namespace {

// A foreign key as the database describes it.
struct ForeignKey {
    QString Name, Child, Parent, DeleteRule;
    QStringList ChildColumns, ParentColumns;
    // Whether deleting a record its rows use is refused (no cascade, no setting to null).
    bool Refuses() const { return DeleteRule == u"RESTRICT" || DeleteRule == u"NO ACTION"; }
};

QList<ForeignKey> ForeignKeysOf(const QString &database)
{
    const QList<QVariantList> rows = QueryRows(
        database,
        QStringLiteral(
            "select trim(rc.RDB$CONSTRAINT_NAME), trim(rc.RDB$RELATION_NAME), trim(pk.RDB$RELATION_NAME), "
            "trim(refc.RDB$DELETE_RULE), trim(cs.RDB$FIELD_NAME), trim(ps.RDB$FIELD_NAME) "
            "from RDB$RELATION_CONSTRAINTS rc "
            "join RDB$REF_CONSTRAINTS refc on refc.RDB$CONSTRAINT_NAME = rc.RDB$CONSTRAINT_NAME "
            "join RDB$RELATION_CONSTRAINTS pk on pk.RDB$CONSTRAINT_NAME = refc.RDB$CONST_NAME_UQ "
            "join RDB$INDEX_SEGMENTS cs on cs.RDB$INDEX_NAME = rc.RDB$INDEX_NAME "
            "join RDB$INDEX_SEGMENTS ps on ps.RDB$INDEX_NAME = pk.RDB$INDEX_NAME and "
            "ps.RDB$FIELD_POSITION = cs.RDB$FIELD_POSITION "
            "where rc.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' order by 1, cs.RDB$FIELD_POSITION"));
    QList<ForeignKey> keys;
    for (const QVariantList &row : rows) {
        if (keys.isEmpty() || keys.last().Name != row[0].toString())
            keys.append({row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString(), {}, {}});
        keys.last().ChildColumns << row[4].toString();
        keys.last().ParentColumns << row[5].toString();
    }
    return keys;
}

// A key's value as SQL text (the office's keys are numbers; a text is quoted).
QString SqlValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return QLatin1Char('\'') + value.toString().replace(QStringLiteral("'"), QStringLiteral("''")) + QLatin1Char('\'');
    return value.toString();
}

// "A = 1 and B = 2" over the columns of `alias`.
QString KeyCondition(const QString &alias, const QStringList &columns, const QVariantList &values)
{
    QStringList parts;
    for (int i = 0; i < columns.size(); ++i)
        parts << QStringLiteral("%1.%2 = %3").arg(alias, columns[i], SqlValue(values.value(i)));
    return parts.join(QStringLiteral(" and "));
}

// The sentence of a refused deletion, up to the rows that use the record.
const QString kRefusalStart = QStringLiteral("O registro não pode ser excluído: ele é usado em ");

// "Clientes (3 registros)": a table that uses the record, as the sentence names it.
QString HolderText(const QString &table, qint64 count)
{
    return QStringLiteral("%1 (%2)").arg(OfficeTableTitle(table),
                                         count == 1 ? QStringLiteral("1 registro") : QStringLiteral("%1 registros").arg(count));
}

class RefusedDeletions : public OfficeMenuTest {
protected:
    void SetUp() override
    {
        OfficeMenuTest::SetUp();
        office_ = SeedFullLengthOffice(dbPath_);
        for (const ForeignKey &key : ForeignKeysOf(dbPath_))
            if (key.Refuses())
                refusing_ << key;
        for (const QVariantList &row : QueryRows(dbPath_, QStringLiteral("select trim(RDB$RELATION_NAME), "
                                                                          "trim(RDB$FIELD_NAME) from RDB$RELATION_FIELDS "
                                                                          "where coalesce(RDB$SYSTEM_FLAG, 0) = 0")))
            schemaNames_ << row[0].toString() << row[1].toString();
    }

    // The table and column names a text shows the user, leaving out the words of the titles it
    // names tables by ("CAE" of "Grupos CAE").
    QStringList SchemaNamesIn(const QString &text, const QStringList &titles) const
    {
        static const QRegularExpression word(QStringLiteral("[\\w$]+"), QRegularExpression::UseUnicodePropertiesOption);
        QStringList titleWords;
        for (const QString &title : titles)
            titleWords << title.split(QLatin1Char(' '));
        QStringList names;
        for (auto it = word.globalMatch(text); it.hasNext();) {
            const QString w = it.next().captured();
            if (schemaNames_.contains(w) && !titleWords.contains(w))
                names << w;
        }
        return names;
    }

    // The rows of each table that use `record` of `parent` (by the parent's `columns`), through
    // any of the refusing keys to it.
    QMap<QString, qint64> HoldersOf(const QString &parent, const QStringList &columns, const QVariantList &record)
    {
        QMap<QString, QSet<QByteArray>> rows;
        for (const ForeignKey &key : refusing_) {
            if (key.Parent != parent)
                continue;
            QStringList join;
            for (int i = 0; i < key.ChildColumns.size(); ++i)
                join << QStringLiteral("c.%1 = p.%2").arg(key.ChildColumns[i], key.ParentColumns[i]);
            for (const QVariantList &row :
                 QueryRows(dbPath_, QStringLiteral("select c.RDB$DB_KEY from %1 c join %2 p on %3 where %4")
                                        .arg(key.Child, parent, join.join(QStringLiteral(" and ")),
                                             KeyCondition(QStringLiteral("p"), columns, record))))
                rows[key.Child] << row[0].toByteArray();
        }
        QMap<QString, qint64> counts;
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            counts.insert(it.key(), it.value().size());
        return counts;
    }

    // Makes a row of every table whose keys may use `record` use it, where none does yet and
    // the table has a row that may take it (a row whose other keys or checks refuse is left).
    void HoldByEveryKind(const QString &parent, const QStringList &columns, const QVariantList &record)
    {
        for (const ForeignKey &key : refusing_) {
            if (key.Parent != parent)
                continue;
            QStringList set, holds;
            for (int i = 0; i < key.ChildColumns.size(); ++i) {
                set << QStringLiteral("%1 = (select p.%2 from %3 p where %4)")
                           .arg(key.ChildColumns[i], key.ParentColumns[i], parent,
                                KeyCondition(QStringLiteral("p"), columns, record));
                holds << QStringLiteral("c.%1 = p.%2").arg(key.ChildColumns[i], key.ParentColumns[i]);
            }
            const QString held = QStringLiteral("select count(*) from %1 c join %2 p on %3 where %4")
                                     .arg(key.Child, parent, holds.join(QStringLiteral(" and ")),
                                          KeyCondition(QStringLiteral("p"), columns, record));
            if (QueryScalar(dbPath_, held).toInt() > 0)
                continue;
            try {
                ExecuteOn(dbPath_, {QStringLiteral("update %1 set %2 where RDB$DB_KEY = (select first 1 RDB$DB_KEY "
                                                   "from %1)")
                                        .arg(key.Child, set.join(QStringLiteral(", ")))});
            } catch (const std::exception &) {
                // Its row cannot take this record: the other kinds still hold it.
            }
        }
    }

    // A record of the key's parent that a row of its child uses; when the office holds none,
    // the first child row is made to use the first record.
    QVariantList UsedRecord(const ForeignKey &key)
    {
        QStringList join;
        for (int i = 0; i < key.ChildColumns.size(); ++i)
            join << QStringLiteral("c.%1 = p.%2").arg(key.ChildColumns[i], key.ParentColumns[i]);
        const QString used = QStringLiteral("select first 1 p.%1 from %2 p where exists (select 1 from %3 c where %4)")
                                 .arg(key.ParentColumns.join(QStringLiteral(", p.")), key.Parent, key.Child,
                                      join.join(QStringLiteral(" and ")));
        QList<QVariantList> rows = QueryRows(dbPath_, used);
        if (rows.isEmpty()) {
            QStringList set;
            for (int i = 0; i < key.ChildColumns.size(); ++i)
                set << QStringLiteral("%1 = (select first 1 %2 from %3)").arg(key.ChildColumns[i], key.ParentColumns[i], key.Parent);
            ExecuteOn(dbPath_, {QStringLiteral("update %1 set %2 where RDB$DB_KEY = (select first 1 RDB$DB_KEY from %1)")
                                    .arg(key.Child, set.join(QStringLiteral(", ")))});
            rows = QueryRows(dbPath_, used);
        }
        return rows.value(0);
    }

    int Count(const QString &table) { return QueryScalar(dbPath_, QStringLiteral("select count(*) from %1").arg(table)).toInt(); }

    FullLengthOffice office_;
    QList<ForeignKey> refusing_;
    QSet<QString> schemaNames_;
};

// Each refusing key on its own: the record's other users (rows of the other refusing keys to the
// same table) are let go in the same transaction (their reference emptied, or the row deleted
// where it cannot be empty), so the engine names this key; nothing is ever committed. A
// deletion the engine lets through is one whose using rows all went with the record by the
// schema's cascades (a client's payroll values go with its employees): none is left behind.
// Every table of the office has the title the sentences name it by.
TEST_F(RefusedDeletions, EveryForeignKeyRefusesInPortugueseNamingTheRowsThatUseTheRecord)
{
    for (const QVariantList &row : QueryRows(dbPath_, QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
                                                                      "where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and "
                                                                      "RDB$VIEW_BLR is null")))
        EXPECT_FALSE(OfficeTableTitle(row[0].toString()).isEmpty()) << row[0].toString().toStdString() << " has no title";
    ASSERT_FALSE(refusing_.isEmpty());
    const auto nullable = [this](const QString &table, const QString &column) {
        return QueryScalar(dbPath_, QStringLiteral("select coalesce(RDB$NULL_FLAG, 0) from RDB$RELATION_FIELDS where "
                                                   "RDB$RELATION_NAME = '%1' and RDB$FIELD_NAME = '%2'")
                                        .arg(table, column))
                   .toInt() == 0;
    };
    QStringList refusedBy;
    for (const ForeignKey &key : refusing_) {
        SCOPED_TRACE(key.Name.toStdString());
        const QVariantList record = UsedRecord(key);
        ASSERT_EQ(record.size(), key.ParentColumns.size()) << "no row of " << key.Child.toStdString();
        QStringList statements;
        for (const ForeignKey &other : refusing_) {
            if (other.Name == key.Name || other.Parent != key.Parent)
                continue;
            const QString users = KeyCondition(QStringLiteral("c"), other.ChildColumns, record);
            bool canEmpty = true;
            for (const QString &column : other.ChildColumns)
                canEmpty = canEmpty && nullable(other.Child, column);
            if (canEmpty)
                statements << QStringLiteral("update %1 c set %2 = null where %3")
                                  .arg(other.Child, other.ChildColumns.join(QStringLiteral(" = null, ")), users);
            else
                statements << QStringLiteral("delete from %1 c where %2").arg(other.Child, users);
        }
        const QString deletion = QStringLiteral("delete from %1 p where %2")
                                     .arg(key.Parent, KeyCondition(QStringLiteral("p"), key.ParentColumns, record));
        FbAttachment attachment;
        attachment.Connect(dbPath_, OfficeDatabase::Params());
        FbTransaction transaction(&attachment); // never committed
        transaction.Start();
        const auto run = [&transaction](const QString &sql) {
            FbStatement st(&transaction);
            st.Prepare(sql);
            st.Execute();
        };
        for (const QString &sql : statements)
            run(sql);
        try {
            run(deletion);
            FbStatement left(&transaction);
            left.Prepare(QStringLiteral("select count(*) from %1 c where %2")
                             .arg(key.Child, KeyCondition(QStringLiteral("c"), key.ChildColumns, record)));
            left.Execute();
            ASSERT_TRUE(left.Fetch());
            EXPECT_EQ(left.AsInt64(0), 0) << "deleted, and rows that used it were left";
        } catch (const EFbError &e) {
            refusedBy << key.Name;
            EXPECT_EQ(e.ForeignKey().Constraint, key.Name) << e.Message().toStdString();
            FbStatement used(&transaction);
            used.Prepare(QStringLiteral("select count(*) from %1 c where %2")
                             .arg(key.Child, KeyCondition(QStringLiteral("c"), key.ChildColumns, record)));
            used.Execute();
            ASSERT_TRUE(used.Fetch());
            EXPECT_EQ(e.Message(), kRefusalStart + HolderText(key.Child, used.AsInt64(0)) +
                                       QStringLiteral(". Exclua ou altere esses registros antes; nada foi excluído."));
            EXPECT_EQ(SchemaNamesIn(e.Message(), {OfficeTableTitle(key.Child)}), QStringList());
            EXPECT_TRUE(e.Detail().contains(QStringLiteral("FOREIGN KEY"))) << "the engine's lines stay in the detail";
        }
    }
    // The keys the office meets most refuse by themselves.
    for (const char *name : {"FK_VENCIMENTO_CAE_GRUPO", "FK_VENCIMENTO_ISS_GRUPO", "FK_CLIENTE_GRUPO_CAE",
                             "FK_CLIENTE_EVENTO_EVENTO", "FK_LOCAL_CLI", "FK_MOV_FOL_CLIENTE"})
        EXPECT_TRUE(refusedBy.contains(QLatin1String(name))) << name << "; refused by: "
                                                             << refusedBy.join(QLatin1Char(' ')).toStdString();
}

// Every register of the main menu whose records rows of a refusing key use: the user finds a
// record that rows of every kind its keys allow use, presses "Excluir" and answers "Sim"; the
// refusal he reads is Portuguese (the engine's sentence, naming each kind of record that uses it
// with how many, or the window's own check where it has one) and names no table or column by its
// own name; the record stays in the database and on the screen.
TEST_F(RefusedDeletions, RegistersRefuseDeletingARecordInUseInPortuguese)
{
    // Held before any window reads the office.
    QMap<QString, QVariantList> held;
    for (const ForeignKey &key : refusing_) {
        if (held.contains(key.Parent) || key.ParentColumns.size() != 1)
            continue;
        held.insert(key.Parent, UsedRecord(key));
        HoldByEveryKind(key.Parent, key.ParentColumns, held.value(key.Parent));
    }
    ShowMainMenu();
    QStringList walked, judged;
    for (const auto &[path, action] : MainMenuItems(window_)) {
        if (OpensNoWindow(path) || !action->isEnabled())
            continue;
        ChooseItem(action, [](QWidget *) {});
        auto *form = qobject_cast<TClsNavDBForm *>(window_->CurrentChild());
        if (!form || !form->isVisible())
            continue;
        const QString name = QString::fromLatin1(form->metaObject()->className()).section(QStringLiteral("::"), -1);
        if (walked.contains(name))
            continue;
        walked << name;
        auto *ds = qobject_cast<TCmDataSet *>(form->ActiveDataSet());
        if (!ds)
            continue;
        static const QRegularExpression deleteFrom(QStringLiteral("^\\s*delete\\s+from\\s+(\\w+)"),
                                                   QRegularExpression::CaseInsensitiveOption);
        const QString table = deleteFrom.match(ds->DeleteSQL()).captured(1).toUpper();
        QList<ForeignKey> users;
        for (const ForeignKey &key : refusing_)
            if (key.Parent == table)
                users << key;
        if (users.isEmpty() || users.first().ParentColumns.size() != 1) {
            form->Close();
            continue;
        }
        SCOPED_TRACE(name.toStdString());
        const QString column = users.first().ParentColumns.first();
        const QVariantList record = held.value(table);
        ASSERT_FALSE(record.isEmpty());
        const QMap<QString, qint64> holders = HoldersOf(table, {column}, record);
        if (auto *md = qobject_cast<TClsNavMasterDetailForm *>(form)) {
            // The client the record belongs to, by its code, as the user chooses it.
            const QVariant client = QueryScalar(
                dbPath_, QStringLiteral("select CLIENTEID from %1 where %2 = %3").arg(table, column, SqlValue(record[0])));
            TDataSet *master = md->MasterDataSet();
            ASSERT_TRUE(master && master->Locate(QStringLiteral("ID"), client, 0)) << "client " << client.toInt();
            ChooseShownMaster(md);
        }
        ASSERT_TRUE(ds->Locate(column, record[0], 0)) << table.toStdString() << " " << record[0].toString().toStdString();
        const int before = Count(table);

        QStringList refusals;
        bool confirmed = false;
        const MessageBoxResponder previous = SetMessageBoxResponder([&](const MessageBoxRequest &box) {
            if (box.Text.contains(QStringLiteral("Deseja realmente excluir"))) {
                confirmed = true;
                return int(BoxResult::Yes);
            }
            refusals << box.Text;
            return int(BoxResult::Ok);
        });
        auto previousOnError = ClsDBDataModule->OnError;
        ClsDBDataModule->OnError = [&refusals](const std::exception &error, const auto &) {
            refusals << ExceptionMessage(error);
        };
        QApplication::setActiveWindow(form);
        QTest::mouseClick(form->bbtDelete, Qt::LeftButton);
        QCoreApplication::processEvents();
        ClsDBDataModule->OnError = previousOnError;
        SetMessageBoxResponder(previous);

        judged << name;
        ASSERT_EQ(refusals.size(), 1) << refusals.join(QStringLiteral(" | ")).toStdString();
        const QString told = refusals.first();
        EXPECT_FALSE(told.contains(QStringLiteral("violation"), Qt::CaseInsensitive)) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("FOREIGN KEY"), Qt::CaseInsensitive)) << told.toStdString();
        QStringList titles;
        for (auto it = holders.cbegin(); it != holders.cend(); ++it)
            titles << OfficeTableTitle(it.key());
        EXPECT_EQ(SchemaNamesIn(told, titles), QStringList()) << told.toStdString();
        if (confirmed) {
            // The engine's refusal: it names every kind of record that uses it, and how many.
            EXPECT_TRUE(told.startsWith(kRefusalStart)) << told.toStdString();
            EXPECT_TRUE(told.endsWith(QStringLiteral("Exclua ou altere esses registros antes; nada foi excluído.")))
                << told.toStdString();
            for (auto it = holders.cbegin(); it != holders.cend(); ++it)
                EXPECT_TRUE(told.contains(HolderText(it.key(), it.value()))) << told.toStdString();
            EXPECT_EQ(told.count(QStringLiteral(" registro")), holders.size() + 2) << told.toStdString();
        }
        EXPECT_EQ(Count(table), before) << "nothing deleted";
        EXPECT_EQ(QueryScalar(dbPath_, QStringLiteral("select count(*) from %1 where %2 = %3")
                                           .arg(table, column, SqlValue(record[0])))
                      .toInt(),
                  1);
        ASSERT_TRUE(ds->Active());
        EXPECT_EQ(ds->FieldByName(column)->AsString(), record[0].toString()) << "the record stays on the screen";
        form->Close();
    }
    // The registers of the records the office's rows use most: its groups, clients, events and
    // portal users.
    for (const char *expected : {"TfrmCadGrupoCAE", "TfrmCadGrupoISS", "TfrmCadCliente", "TfrmCadEventoFolha"})
        EXPECT_TRUE(judged.contains(QLatin1String(expected))) << expected << " not judged; judged: "
                                                               << judged.join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace tarvix::test
