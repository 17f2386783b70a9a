// The full-length office seeds its rows with numbers of its own: every generator that numbers a
// table is left past them, so a Novo in any window gets a number no seeded row holds.

#include <gtest/gtest.h>

#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "support/full_length_office.h"
#include "support/office_database.h"

namespace tarvix::test {
namespace {

TEST(FullLengthOfficeGenerators, EveryGeneratorGivesANumberPastItsTablesSeededRows)
{
    OfficeDatabase office;
    SeedFullLengthOffice(office.Path());
    FbAttachment attachment;
    attachment.Connect(office.Path(), OfficeDatabase::Params());
    FbTransaction tr(&attachment);
    tr.Start();
    const QList<GeneratedKey> keys = GeneratedKeys(tr);
    // Numbered by their insert triggers, and by the program from GEN_<TABLE>_ID (no trigger).
    for (const GeneratedKey &expected : {GeneratedKey{QStringLiteral("GRUPO_AUT"), QStringLiteral("ID"),
                                                      QStringLiteral("GEN_GRUPO_AUT_ID")},
                                         GeneratedKey{QStringLiteral("CLIENTE"), QStringLiteral("ID"),
                                                      QStringLiteral("GEN_CLIENTE_ID")},
                                         GeneratedKey{QStringLiteral("USUARIO"), QStringLiteral("ID"),
                                                      QStringLiteral("GEN_USUARIO_ID")},
                                         GeneratedKey{QStringLiteral("PROTOCOLO"), QStringLiteral("ID"),
                                                      QStringLiteral("GEN_PROTOCOLO_ID")}})
        EXPECT_TRUE(keys.contains(expected)) << expected.Table.toStdString();
    int seeded = 0;
    for (const GeneratedKey &key : keys) {
        SCOPED_TRACE((key.Table + QLatin1Char('.') + key.Column + QStringLiteral(" by ") + key.Generator).toStdString());
        FbStatement st(&tr);
        st.Prepare(QStringLiteral("select coalesce(max(%1), 0), gen_id(%2, 0) + 1 from %3")
                       .arg(key.Column, key.Generator, key.Table));
        st.Execute();
        ASSERT_TRUE(st.Fetch());
        const qint64 highest = st.AsInt64(0), next = st.AsInt64(1);
        seeded += highest > 0;
        EXPECT_GT(next, highest);
    }
    EXPECT_GT(seeded, 20) << "the office seeds most tables a generator numbers";
    tr.Commit();
}

} // namespace
} // namespace tarvix::test
