/*
 * Finds and opens the Contmatic tables of one import run and reads the policy flags of the shared
 * folder. SetBase must come first, because both folder methods build their paths from it. The
 * constructor gives every table its file name and layout; OpenWithKey later adds the folder and
 * the key. Shared and company tables open and close separately, and the company calls can be
 * repeated for another code or year, since opening starts by closing the table.
 */
#include "importers/contmatic/contmatic_files.h"

#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "framework/util/orvutils.h"
#include "importers/contmatic/contmatic_layouts.h"
#include "controls/simple/run_log.h"
#include "importers/core/sources/source_files.h"
#include "platform/core/exceptions.h"

namespace tarvix {

namespace {

// One row per TContmaticArquivos::Id, found by using the Id as the index.
struct TabelaInfo {
    const char *file;
    const char *layout;
    int keyNumber; // -1: no key set after opening
    bool dated;    // company tables: the year folder (else the undated one)
};

// The rows must stay in the order of the Id enum: RESIDANO is 5, so row 5 has to be residano.btr.
// A new Id needs its row at the same position, or every later table opens with the wrong file,
// layout and key.
const TabelaInfo kTabelas[TContmaticArquivos::TabelaCount] = {
    {"cadgw.btr", "CADGW", -1, false},       {"CADGWSLD.btr", "CADGWSLD", -1, false},
    {"empfolha.btr", "EMPFOLHA", -1, false}, {"cidspl.btr", "CIDSPL", -1, false},
    {"histfpas.btr", "HISTFPAS", -1, false}, {"residano.btr", "RESIDANO", 0, false},
    {"fiscsld.btr", "FISCSLD", 0, true},     {"lancrec.btr", "LANCREC", 0, true},
    {"iss.btr", "ISS", 0, true},             {"g5genano.btr", "G5GENANO", 1, true},
    {"cronte.btr", "CRONTE", 0, true},       {"cprev.btr", "CPREV", 1, true},
    {"notacomp.btr", "NOTACOMP", 1, true},   {"pgguias.btr", "PGGUIAS", 0, false},
    {"func.btr", "FUNC", 0, false},          {"basefun.btr", "BASEFUN", 1, false},
    {"base13p1.btr", "BASE13P1", 1, false},  {"base13p2.btr", "BASE13P2", 1, false},
    {"baseadto.btr", "BASEADTO", 1, false},  {"baseres.btr", "BASERES", 1, false},
    {"peraux.btr", "PERAUX", 0, false},      {"feriafun.btr", "FERIAFUN", 0, false},
    {"basefer.btr", "BASEFER", 0, false},    {"recempti.btr", "RECEMPTI", 1, false},
    {"efdcomp2.btr", "EFDCOMP2", 1, true},   {"autonomo.btr", "AUTONOMO", 0, false},
};

// A null log is accepted, so callers without a run log can still open tables.
void AdviceLine(TRunLog *log, const QString &text)
{
    if (log)
        log->Add(text);
}

} // namespace

// Walks the path one folder at a time and swaps in the name found on disk when only the case
// differs: "/srv/phoenix/geral" becomes "/srv/Phoenix/Geral" if those are the folders there. The
// result may still not exist, so callers test for the file afterwards.
QString ResolveFolder(const QString &path)
{
    // An exact match returns at once, without listing a folder.
    if (path.isEmpty() || QFileInfo(path).isDir())
        return path;
    const QStringList parts = path.split(QLatin1Char('/'));
    // An absolute path splits into an empty first part, which stands for the root. The first part
    // of a relative path is taken as typed.
    QString at = parts.first().isEmpty() ? QStringLiteral("/") : parts.first();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts[i];
        // Doubled or trailing slashes give empty parts.
        if (part.isEmpty())
            continue;
        QDir dir(at);
        QString next = dir.filePath(part);
        if (!QFileInfo(next).isDir()) {
            const QStringList entries = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QString &entry : entries)
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    // If two folders differ only in case, the first one listed wins.
                    next = dir.filePath(entry);
                    break;
                }
        }
        // A part with no match is kept as typed, so the returned path still names the folder that
        // was looked for.
        at = next;
    }
    return at;
}

TContmaticArquivos::TContmaticArquivos()
{
    for (int i = 0; i < TabelaCount; ++i) {
        tables_[size_t(i)] = std::make_unique<TBtrieveTable>();
        tables_[size_t(i)]->SetTableName(QLatin1String(kTabelas[i].file));
        // The name must exist in the layout list, otherwise ContmaticLayout raises and the object
        // is not built.
        tables_[size_t(i)]->SetLayout(ContmaticLayout(QLatin1String(kTabelas[i].layout)));
    }
}

TContmaticArquivos::~TContmaticArquivos() = default;

// Stores the folder in one form, so "F:\Phoenix\" becomes "F:/Phoenix". Tables already open stay
// on their old folder until they are opened again.
void TContmaticArquivos::SetBase(const QString &dirExec)
{
    QString base = dirExec.trimmed();
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The size test keeps a lone "/" from being cut down to an empty base.
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    base_ = base;
}

QString TContmaticArquivos::PastaGeral() const { return ResolveFolder(base_ + QStringLiteral("/geral")); }

QString TContmaticArquivos::PastaEmpresa(const QString &codigo, int ano) const
{
    const QString code = codigo.trimmed();
    // The code becomes a folder name, so one that SafePathComponent would alter is refused. Using
    // the altered text instead could read another company's folder.
    if (code.isEmpty() || SafePathComponent(code) != code)
        throw Exception(QStringLiteral("Código de empresa inválido para a pasta do Contmatic: \"%1\".").arg(codigo));
    return ResolveFolder(base_ + QStringLiteral("/empresas/") + code + QLatin1Char('/') + QString::number(ano));
}

QString TContmaticArquivos::NomeArquivo(Id t) { return QLatin1String(kTabelas[t].file); }

bool TContmaticArquivos::ArquivoExiste(const QString &folder, Id t)
{
    // The empty test comes first because a table that was never pointed at a folder may pass an
    // empty name here.
    return !folder.isEmpty() && QFileInfo(FindSourceFile(folder, NomeArquivo(t).toLower())).isFile();
}

// The folder is set before Open, so after a failed open DatabaseName still tells
// MensagemFalhaAbertura where the file was sought. The key is chosen last, on the open table.
void TContmaticArquivos::OpenWithKey(Id t, const QString &folder)
{
    TBtrieveTable &table = Tabela(t);
    table.Close();
    table.SetDatabaseName(folder);
    table.Open();
    if (kTabelas[t].keyNumber >= 0)
        table.SetIndexNumber(kTabelas[t].keyNumber);
}

bool TContmaticArquivos::PrimeiraLinha(const QString &path, QString &line)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return false; // an empty policy file counts as "off"
    // Without a line break the whole file is the first line. A file that starts with a line break
    // gives an empty line and still returns true.
    QByteArray first = bytes.left(bytes.indexOf('\n') < 0 ? bytes.size() : bytes.indexOf('\n'));
    if (first.endsWith('\r'))
        first.chop(1);
    line = QString::fromLatin1(first);
    return true;
}

void TContmaticArquivos::AbreArquivosGerais(TRunLog *log)
{
    const QString shared = PastaGeral();
    try {
        OpenWithKey(CADGW, shared);
    } catch (...) {
        // The advice is written before the exception goes on, while the table still holds the
        // folder that failed.
        MensagemFalhaAbertura(CADGW, QString(), log);
        throw;
    }
    // These four are optional: a missing file is skipped, but one that exists and fails to open
    // raises without advice lines.
    for (Id t : {CADGWSLD, EMPFOLHA, CIDSPL, HISTFPAS})
        if (ArquivoExiste(shared, t))
            OpenWithKey(t, shared);
    // A missing or empty policy file gives false, so each call sets all three flags afresh and
    // nothing carries over from an earlier run.
    const auto policy = [&](const char *name, const std::function<bool(const QString &)> &test) {
        QString line;
        return PrimeiraLinha(FindSourceFile(shared, QLatin1String(name)), line) && test(line);
    };
    // The first two tests need the exact text, so "58 " leaves the flag off; the third one trims,
    // so " 9 " counts.
    UsaPol5458 = policy("Pol5458.btr", [](const QString &l) { return l == QLatin1String("58"); });
    UsaPolSPLEF = policy("PolSPLEF.btr", [](const QString &l) { return l == QLatin1String("MAJORE"); });
    UsaPolCsll9 = policy("PolCsll9.btr", [](const QString &l) { return l.trimmed() == QLatin1String("9"); });
}

void TContmaticArquivos::FechaArquivosGerais()
{
    for (Id t : {HISTFPAS, CIDSPL, EMPFOLHA, CADGWSLD, CADGW})
        Tabela(t).Close();
}

bool TContmaticArquivos::AbreArquivoEmpresa(Id t, const QString &codigo, int ano)
{
    // Undated tables use year 0: code 12 in 2023 reads residano.btr from empresas/12/0 and
    // fiscsld.btr from empresas/12/2023.
    const QString folder = PastaEmpresa(codigo, kTabelas[t].dated ? ano : 0);
    Tabela(t).Close();
    // The folder is set even when the file is missing, because VerificaFiscsld takes it from the
    // closed table for its error message.
    Tabela(t).SetDatabaseName(folder);
    if (!ArquivoExiste(folder, t))
        return false;
    OpenWithKey(t, folder);
    return true;
}

void TContmaticArquivos::AbreArquivosEmpresa(const QString &codigo, int ano)
{
    PastaEmpresa(codigo, ano); // an unusable code raises before any table changes
    // Relies on the enum order: AUTONOMO comes after EFDCOMP2 and so stays out. Missing files are
    // not reported here; their tables just remain closed.
    for (int i = RESIDANO; i <= EFDCOMP2; ++i)
        AbreArquivoEmpresa(static_cast<Id>(i), codigo, ano);
}

// Closes the same range that AbreArquivosEmpresa opens. AUTONOMO is not in it, so whoever opens
// that table must close it.
void TContmaticArquivos::FechaArquivosEmpresa()
{
    for (int i = RESIDANO; i <= EFDCOMP2; ++i)
        Tabela(static_cast<Id>(i)).Close();
}

// Picks one of four advice texts, depending on whether a base is configured, whether it is a
// folder and whether the table's file is there. The hint in dica is used only when the file is
// missing.
void TContmaticArquivos::MensagemFalhaAbertura(Id t, const QString &dica, TRunLog *log) const
{
    const QString file = NomeArquivo(t).toUpper();
    const QString folder = tables_[size_t(t)]->DatabaseName();
    const QString path = folder + QLatin1Char('/') + file;
    const bool baseExists = !base_.trimmed().isEmpty() && QFileInfo(base_).isDir();
    const QString configure =
        QStringLiteral("        no botão \"Configurações\" informe a pasta do Contmatic Phoenix, exemplo: F:\\Phoenix e tente novamente.");
    const QString restart = QStringLiteral("     b) Em último caso, reinicie sua máquina e tente novamente.");
    AdviceLine(log, QStringLiteral("     < Falha ao abrir: ") + file + QLatin1Char('>'));
    AdviceLine(log, QStringLiteral("     Soluções Prováveis:"));
    // The file is there but did not open.
    if (baseExists && ArquivoExiste(folder, t)) {
        AdviceLine(log, QStringLiteral("     a) Tenha certeza de que o Contmatic esteja instalado em sua máquina. Se não estiver, instale"));
        AdviceLine(log, QStringLiteral("        e tente novamente."));
        AdviceLine(log, restart);
    } else if (baseExists) {
        // The base folder exists, but the table's file is not in the folder last tried.
        AdviceLine(log, QStringLiteral("     a) Arquivo não existe: ") + path + QLatin1Char('.'));
        AdviceLine(log, QStringLiteral("        Certifique-se de que a pasta configurada para acessar os dados do Contamtic no "));
        AdviceLine(log, QStringLiteral("        Tarvix está correta. Para tanto,  basta"));
        AdviceLine(log, QStringLiteral("        entrar no menu \"Ferramentas\"->\"Opções\" aba \"Importação Cadastro/Movimento escolha o "
                                  "Contmatic Phoenix e "));
        AdviceLine(log, configure);
        AdviceLine(log, QStringLiteral("     b) ") + dica);
        AdviceLine(log, QStringLiteral("     c) Em último caso, reinicie sua máquina e tente novamente."));
    } else if (!base_.trimmed().isEmpty()) {
        // A base is configured but is not an existing folder.
        AdviceLine(log, QStringLiteral("     a) ATENÇÃO! A pasta informada\"") + folder +
                       QStringLiteral("\" não possui o banco de dados do Contmatic Phoenix."));
        AdviceLine(log, QStringLiteral("        Entre no menu \"Ferramentas\"->\"Opções\" na aba \"Importação Cadastro/Movimento, escolha o "
                                  "Contmatic Phoenix e "));
        AdviceLine(log, configure);
        AdviceLine(log, restart);
    } else {
        // No base is configured at all.
        AdviceLine(log, QStringLiteral("     a) ATENÇÃO! Informe a pasta onde o Contmatic Phoenix está instalado. Para tanto "));
        AdviceLine(log, QStringLiteral("        entre no menu \"Ferramentas\"->\"Opções\" na aba \"Importação Cadastro/Movimento, escolha o "
                                  "Contmatic Phoenix e "));
        AdviceLine(log, configure);
        AdviceLine(log, restart);
    }
}

} // namespace tarvix
