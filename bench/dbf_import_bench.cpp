/*
 * Measures how fast the program imports clients from a dBASE table, against a hand-written import
 * of the same file that uses prepared statements directly. DbfClientImportBench writes a generated
 * table, has an office database built once as a model, and then times both sides in pairs. Each
 * run starts from a fresh copy of the model, so no run sees the clients of an earlier one. The
 * DbfBenchOffice passed along holds the paths and the open data modules, and must be built before
 * either side runs. Results are reported as rows per second, by the clock and by processor time.
 */
#include "bench/dbf_import_bench.h"
#include "bench/pair_timing.h"
#include "bench/office_database.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include "framework/config/orv_config.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/schema/orv_db_version.h"
#include "framework/system/orv_system.h"
#include "framework/util/orvutils.h"
#include "importers/clientonly/file_and_odbc_members.h"
#include "importers/core/sources/dbf_code_page.h"
#include "platform/fb/fb_attachment.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "registry/core/dm_common.h"
#include "registry/core/dm_tarvix.h"

namespace tarvix::bench {

namespace {

// A name may have at most 10 characters, as the table's descriptor gives it 11 bytes with the
// closing zero, and the length has to fit one byte.
struct DbfBenchField {
    const char *name;
    int length;
};

// The columns of the Mastermaq member's client table, all text.
const DbfBenchField kDbfBenchFields[] = {
    {"APELIDO", 10},  {"CLIENTE", 8},    {"CGC_CEI", 2},   {"CGC", 18},      {"RESP_CPF", 14},  {"INSCR_EST", 15},
    {"INSCR_MUN", 15}, {"NOME", 40},     {"FANTASIA", 40}, {"TIPOLOGR", 5},  {"LOGR", 30},      {"NO_LOGR", 6},
    {"COMPLLOGR", 10}, {"BAIRRO", 20},   {"CIDADE", 20},   {"ESTADO", 2},    {"CEP", 8},        {"TELEFONE", 16},
    {"FAX", 16},       {"CNAE", 10},     {"RESP_NOME", 30}, {"RESP_CI", 10}, {"RESP_EMAIL", 40}};
// DbfBenchRow must return this many values in the same order, and DbfBenchBare addresses the
// fields by their position, so v[7] is NOME and v[17] TELEFONE.
constexpr int kDbfBenchFieldCount = int(std::size(kDbfBenchFields));

// Row `i` of the table, one value per field (Windows-1252 bytes).
std::vector<QByteArray> DbfBenchRow(int i)
{
    const QByteArray n = QByteArray::number(i);
    // Two of three clients are companies, with CGC filled and RESP_CPF empty; for the others it is
    // the reverse.
    const bool company = i % 3 != 0;
    // Eight digits that differ from row to row: row 16 gives 11126704 and thus the CGC
    // 11.126.704/0001-16, while row 12 gives 11095028 and the CPF 110.950.789-12.
    const QByteArray digits = QByteArray::number(qint64(i) * 7919 + 11000000).rightJustified(8, '0');
    // Every fourth row has an APELIDO and the rest leave it empty, so both ways of choosing the
    // client code occur. Literals such as "Pe\xe7" "as" are split because a hex escape would
    // otherwise take the following "a" as another digit.
    return {i % 4 == 0 ? "ap" + n : QByteArray(),
            n.rightJustified(8, '0'),
            company ? "1" : "2",
            company ? digits.left(2) + "." + digits.mid(2, 3) + "." + digits.mid(5, 3) + "/0001-" + n.right(2) : QByteArray(),
            company ? QByteArray() : digits.left(3) + "." + digits.mid(3, 3) + ".789-" + n.right(2),
            "IE" + n,
            "IM" + n,
            "Com\xe9rcio de Pe\xe7" "as " + n + " Ltda",
            "Pe\xe7" "as " + n,
            "R",
            "das Ac\xe1" "cias",
            n.right(4),
            i % 2 ? "sala 2" : "",
            "Centro",
            "S\xe3" "o Paulo",
            "SP",
            "0131" + n.right(4).rightJustified(4, '0'),
            "(11)3333-" + n.right(4).rightJustified(4, '0'),
            i % 5 ? QByteArray() : "(11)4444-0000",
            "4711-0/01",
            "Jos\xe9 da Silva",
            "rg" + n,
            "contato" + n + "@empresa.com.br"};
}

// Builds the whole file in memory: a 32-byte header, 32 bytes per field, an end mark, the records
// of fixed length and a final end-of-file byte. With these 23 fields the header takes 769 bytes,
// and a record 386: one flag byte and 385 bytes of fields.
QByteArray DbfBenchTable(int rows)
{
    const int headerLength = 32 + 32 * kDbfBenchFieldCount + 1;
    int recordLength = 1;
    for (const DbfBenchField &f : kDbfBenchFields)
        recordLength += f.length;
    QByteArray out(headerLength, '\0');
    // Writes a number with its lowest byte first, as the format requires: the header length 769
    // becomes the bytes 01 03.
    const auto put = [&out](int at, quint32 value, int bytes) {
        for (int k = 0; k < bytes; ++k)
            out[at + k] = char((value >> (8 * k)) & 0xFF);
    };
    out[0] = 0x03;
    // The date of the last change as year since 1900, month and day. It is fixed, so the same row
    // count gives the same file each time.
    out[1] = 124;
    out[2] = 1;
    out[3] = 1;
    put(4, quint32(rows), 4);
    put(8, quint32(headerLength), 2);
    put(10, quint32(recordLength), 2);
    out[29] = 0x03; // Windows-1252
    for (int k = 0; k < kDbfBenchFieldCount; ++k) {
        const int at = 32 + 32 * k;
        std::memcpy(out.data() + at, kDbfBenchFields[k].name, std::strlen(kDbfBenchFields[k].name));
        // Within a descriptor, byte 11 is the type, C for text, and byte 16 the width.
        out[at + 11] = 'C';
        out[at + 16] = char(kDbfBenchFields[k].length);
    }
    out[headerLength - 1] = '\x0D';
    // The exact final size, so that appending the records does not move the buffer again and
    // again.
    out.reserve(headerLength + qsizetype(rows) * recordLength + 1);
    for (int i = 1; i <= rows; ++i) {
        // Starting from blanks pads the short values and also sets the first byte to a blank,
        // which marks the record as not deleted. The fields therefore begin at offset 1.
        QByteArray record(recordLength, ' ');
        const std::vector<QByteArray> values = DbfBenchRow(i);
        int at = 1;
        for (int k = 0; k < kDbfBenchFieldCount; ++k) {
            // A value longer than its field is cut, which keeps the fields after it at their
            // offsets.
            std::memcpy(record.data() + at, values[size_t(k)].constData(),
                        size_t(std::min<qsizetype>(values[size_t(k)].size(), kDbfBenchFields[k].length)));
            at += kDbfBenchFields[k].length;
        }
        out += record;
    }
    out += '\x1A';
    return out;
}

struct DbfBenchOffice {
    QString folder;
    QString model;  // the database as the scripts leave it
    QString copy;   // the database of one run
    // Created by DbfBenchBuild, used by both sides and freed at the end of DbfClientImportBench.
    TClsDBDataModule *module = nullptr;
    TdmCommon *common = nullptr;
    TdmTarvix *tarvix = nullptr;
};

// Prepares what the runs share: the model database, the configuration, the logged-in user and the
// data modules. The settings are made in the copy through the program's own module, and the copy
// then replaces the model.
void DbfBenchBuild(DbfBenchOffice &office)
{
    office.model = QDir(office.folder).filePath(QStringLiteral("modelo.fdb"));
    office.copy = QDir(office.folder).filePath(QStringLiteral("escritorio.fdb"));
    CreateOfficeDatabase(office.model);
    QFile::copy(office.model, office.copy);

    TOrvSystem::SetProgramFilePathForTesting(QDir(office.folder).filePath(QStringLiteral("TarvixCore")));
    TOrvConfigSingleton::Reset();
    TOrvConfigSingleton::RegisterConfigClass<TOrvConfigTarvix>();
    TOrvConfigTarvixSingleton::GetInstance()->GetAdminPassword()->SetValue(QStringLiteral("masterkey"));
    // The configuration and the data module must both name the copy, since that is the file
    // DbfBenchFresh replaces before each run.
    TOrvConfigTarvixSingleton::GetInstance()->GetDatabaseName()->SetValue(office.copy);
    office.module = TClsDataModule::Create<TClsDBDataModule>(nullptr);
    office.module->dbMain()->SetDatabaseName(office.copy);
    office.module->dbMain()->Open();
    TCmSQLGlobals *g = office.module->CmSQLGlobals();
    {
        TOrvIBTransaction tr;
        tr.SetDefaultDatabase(office.module->dbMain());
        tr.SetParams(ReadCommittedParams());
        tr.StartTransaction();
        FbStatement st(&tr.Handle());
        st.Prepare(QStringLiteral("select ID from USUARIO where upper(USUARIO) = 'ADMIN'"));
        st.Execute();
        st.Fetch();
        // This ID identifies the current user from here on; the bare side reads it back for its
        // log rows.
        g->SetUsuarioID(int(st.AsInt64(0)));
        st.Close();
        tr.Commit();
    }
    g->SetUsuario(QStringLiteral("ADMIN"));
    g->SetModuloID(8);
    g->SetModulo(QStringLiteral("8"));
    // Stores the folder of CLIENTES.DBF as the option for module 8, the module ID set just above.
    office.module->SetParamFor(QStringLiteral("MASTERMAQ_CLIENTES"), office.folder, QString(), QStringLiteral("8"));
    office.common = TClsDataModule::Create<TdmCommon>(nullptr);
    office.tarvix = TClsDataModule::Create<TdmTarvix>(nullptr);
    // Closed before the file is copied, so that the new model is a complete database and not one
    // still being written.
    office.module->dbMain()->Close();
    // the model keeps the option: every run starts from it
    QFile::remove(office.model);
    QFile::copy(office.copy, office.model);
}

// A fresh copy of the office database, open.
void DbfBenchFresh(DbfBenchOffice &office)
{
    // The file can be replaced only while the module has it closed. Both sides call this before
    // starting their timers, so the copying is not measured.
    office.module->dbMain()->Close();
    QFile::remove(office.copy);
    QFile::copy(office.model, office.copy);
    // The copy takes over the model's permissions; the import needs to write to it in any case.
    QFile(office.copy).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    office.module->dbMain()->Open();
}

// The process's CPU time (the embedded engine's threads included), in nanoseconds.
qint64 DbfBenchCpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Times the program's own import, including creating and freeing the importer. cpu first holds the
// starting value and ends as the difference.
qint64 DbfBenchProgram(DbfBenchOffice &office, qint64 &cpu)
{
    DbfBenchFresh(office);
    Stopwatch timer;
    cpu = DbfBenchCpu();
    auto *importer = TClsDataModule::Create<TdmImportacaoMastermaq>(nullptr);
    importer->ImportaClientes();
    // Read before Free, which ends the importer's life. A failed import stops the benchmark, as
    // its time would say nothing about the rate.
    const bool ok = importer->Importou;
    importer->Free();
    const qint64 ns = timer.nsecsElapsed();
    cpu = DbfBenchCpu() - cpu;
    if (!ok) {
        fprintf(stderr, "dbf client import failed\n");
        std::exit(1);
    }
    return ns;
}

// The file read whole, each field decoded and upper-cased as the member maps it, then per client
// its new ID, its row and its user-log row, on statements prepared once in one transaction.
qint64 DbfBenchBare(DbfBenchOffice &office, qint64 &cpu)
{
    DbfBenchFresh(office);
    Stopwatch timer;
    cpu = DbfBenchCpu();
    QFile file(QDir(office.folder).filePath(QStringLiteral("CLIENTES.DBF")));
    if (!file.open(QIODevice::ReadOnly))
        std::exit(1);
    const QByteArray bytes = file.readAll();
    // Assembles four bytes, lowest first, whatever the alignment. The two lengths are 16 bits wide
    // and share one such word, so masking the word at 8 leaves 769, the header length.
    const auto u32 = [&bytes](int at) {
        const auto *u = reinterpret_cast<const unsigned char *>(bytes.constData() + at);
        return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
    };
    const quint32 count = u32(4);
    const quint32 headerLength = u32(8) & 0xFFFF;
    const quint32 recordLength = u32(10) & 0xFFFF;
    const TDbfTextDecoder decoder(1252);

    TOrvIBTransaction tr;
    tr.SetDefaultDatabase(office.module->dbMain());
    tr.SetParams(ReadCommittedParams());
    tr.StartTransaction();
    FbStatement next(&tr.Handle()), client(&tr.Handle()), log(&tr.Handle());
    // RDB$DATABASE has exactly one row, so each execution draws one new ID from the generator.
    next.Prepare(QStringLiteral("select gen_id(GEN_CLIENTE_ID, 1) from RDB$DATABASE"));
    client.Prepare(QStringLiteral(
        "insert into CLIENTE (ID, CODIGO, NOME, TIPOPESSOA, CNPJ_CPF, IE_RG, CCM, FANTASIA, ENDERECO, NUMERO, "
        "COMPLEMENTO, BAIRRO, CIDADE, UF, CEP, TEL_DDD, TEL, FAX_DDD, FAX, CAE, RESP, RG_RESP, EMAIL) values "
        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    log.Prepare(QStringLiteral("insert into USUARIO_LOG (USUARIOID, MODULOID, TABLEID, FORMNAME, TELA, LOG, LOG_TOKEN) "
                               "values (?, 8, ?, 'frmLancamentoFatura', 'Cadastro de Clientes', "
                               "'Registro Inserido.(importação).', '{00000000-0000-0000-0000-000000000000}')"));
    const int user = office.module->CmSQLGlobals()->UsuarioID();
    // Offset 0 is the deletion flag, so the fields start at 1, 11, 19 and so on. The loop adds the
    // width of field k before it moves on to the next k.
    int offsets[kDbfBenchFieldCount];
    for (int k = 0, at = 1; k < kDbfBenchFieldCount; at += kDbfBenchFields[k].length, ++k)
        offsets[k] = at;
    // Splits a number at its parentheses: "(11)3333-0016" gives area code 11 and number 3333-0016.
    // Without parentheses the whole text is the number and the area code stays empty, as for an
    // empty FAX.
    const auto phone = [](const QString &text, QString &ddd, QString &number) {
        const qsizetype open = text.indexOf(QLatin1Char('(')), close = text.indexOf(QLatin1Char(')'));
        if (open < 0 || close < 0) {
            ddd.clear();
            number = text;
            return;
        }
        ddd = text.mid(open + 1, std::max<qsizetype>(0, close - 1));
        number = text.mid(close + 1);
    };
    for (quint32 r = 0; r < count; ++r) {
        const char *record = bytes.constData() + headerLength + qsizetype(r) * recordLength;
        // An asterisk in the flag byte marks a deleted record, which still takes up its place in
        // the file.
        if (record[0] == '*')
            continue;
        QString v[kDbfBenchFieldCount];
        for (int k = 0; k < kDbfBenchFieldCount; ++k) {
            const char *data = record + offsets[k];
            // Removes the padding on the right, blanks as well as zero bytes. A field with nothing
            // else ends at 0 and decodes to an empty string.
            int end = kDbfBenchFields[k].length;
            while (end > 0 && (data[end - 1] == ' ' || data[end - 1] == '\0'))
                --end;
            v[k] = decoder.Decode(data, end).toUpper();
        }
        // The ID is drawn first because both the client row and its log row carry it. The cursor
        // is closed again so that the statement can be executed for the next client.
        next.Execute();
        next.Fetch();
        const qint64 id = next.AsInt64(0);
        next.Close();
        const bool company = OnlyDigits(v[2]).toInt() == 1;
        // APELIDO is the code if there is one, otherwise CLIENTE: AP12 for row 12 and 00000014 for
        // row 14.
        QString code = v[0].trimmed();
        if (code.isEmpty())
            code = v[1];
        QString ddd, number, faxDdd, fax;
        phone(v[17], ddd, number);
        phone(v[18], faxDdd, fax);
        // In the order of the insert's columns after ID, so entry k belongs to parameter k + 1.
        // The CEP gets its hyphen here: 01310016 becomes 01310-016.
        const QString values[] = {code, v[7].left(50), company ? QStringLiteral("2") : QStringLiteral("1"),
                                  OnlyDigits(company ? v[3] : v[4]), v[5], v[6], v[8], v[9] + QLatin1Char(' ') + v[10],
                                  v[11], v[12], v[13], v[14], v[15], v[16].left(5) + QLatin1Char('-') + v[16].mid(5, 3),
                                  ddd, number, faxDdd, fax, v[19], v[20], v[21], v[22]};
        client.SetInt64(0, id);
        for (int k = 0; k < int(std::size(values)); ++k) {
            // Entry 2 is TIPOPESSOA, 2 for a company and 1 for a person, and is bound as a number.
            if (k == 2)
                client.SetInt64(k + 1, values[k].toInt());
            else
                client.SetString(k + 1, values[k]);
        }
        client.Execute();
        log.SetInt64(0, user);
        log.SetInt64(1, id);
        log.Execute();
    }
    // The commit belongs to the measured work, so both clocks are read after it.
    tr.Commit();
    cpu = DbfBenchCpu() - cpu;
    return timer.nsecsElapsed();
}

double DbfBenchMedian(std::vector<double> v)
{
    return PairTimes::medianOf(std::move(v));
}

} // namespace

// Expects a writable folder and at least one pair, because the smallest and largest rates are
// taken from lists that must not be empty. Ends the process if the table cannot be written or a
// run fails.
TDbfImportFigure DbfClientImportBench(const QString &folder, int rows, int pairs)
{
    DbfBenchOffice office;
    office.folder = folder;
    {
        // The inner block closes the file, so that its buffered content is on disk before an
        // import opens it.
        QFile table(QDir(folder).filePath(QStringLiteral("CLIENTES.DBF")));
        if (!table.open(QIODevice::WriteOnly | QIODevice::Truncate) || table.write(DbfBenchTable(rows)) < 0) {
            fprintf(stderr, "no dBASE table\n");
            std::exit(1);
        }
    }
    DbfBenchBuild(office);
    // The pairs are timed by the clock; each side's processor time is kept beside it.
    std::vector<double> programCpu, bareCpu;
    const PairTimes pairsTimed = TimePairs(
        pairs, RatioKind::Rate,
        [&](int) {
            qint64 cpu = 0;
            const qint64 ns = DbfBenchProgram(office, cpu);
            // Nanoseconds become seconds before dividing: 10000 rows in 2 seconds of processor
            // time are 5000 rows per second.
            programCpu.push_back(rows / (cpu / 1e9));
            return ns;
        },
        [&](int) {
            qint64 cpu = 0;
            const qint64 ns = DbfBenchBare(office, cpu);
            bareCpu.push_back(rows / (cpu / 1e9));
            return ns;
        });
    // The pairs hold times, while the report speaks of rates, so each time is converted before the
    // median is taken.
    std::vector<double> program, bare;
    for (qint64 ns : pairsTimed.subject)
        program.push_back(rows / (ns / 1e9));
    for (qint64 ns : pairsTimed.bare)
        bare.push_back(rows / (ns / 1e9));
    // The database is closed first, then the modules are freed in the reverse order of their
    // creation, and the configuration they were set up with is reset last.
    office.module->dbMain()->Close();
    office.tarvix->Free();
    office.common->Free();
    office.module->Free();
    TOrvConfigSingleton::Reset();

    TDbfImportFigure figure{DbfBenchMedian(program), DbfBenchMedian(bare), pairsTimed.median()};
    printf("dbf-import  %d clients: program %.0f rows/s median (min %.0f, max %.0f), bare %.0f rows/s median "
           "(min %.0f, max %.0f), ratio median %.3f over %d pairs\n",
           rows, figure.programRowsPerS, *std::min_element(program.begin(), program.end()),
           *std::max_element(program.begin(), program.end()), figure.bareRowsPerS,
           *std::min_element(bare.begin(), bare.end()), *std::max_element(bare.begin(), bare.end()),
           pairsTimed.median(), pairs);
    // on a busy machine the time the process got from the processors says more than the clock
    printf("dbf-import  per CPU second: program %.0f rows/s median (min %.0f, max %.0f), bare %.0f rows/s median "
           "(min %.0f, max %.0f)\n",
           DbfBenchMedian(programCpu), *std::min_element(programCpu.begin(), programCpu.end()),
           *std::max_element(programCpu.begin(), programCpu.end()), DbfBenchMedian(bareCpu),
           *std::min_element(bareCpu.begin(), bareCpu.end()), *std::max_element(bareCpu.begin(), bareCpu.end()));
    // Pushes the figures out at once, also when the output goes to a file or pipe and would
    // otherwise stay in the buffer.
    fflush(stdout);
    return figure;
}

} // namespace tarvix::bench
