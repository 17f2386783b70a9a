/*
 * Turns fixed-width payroll files and Domínio rows into an in-memory list of companies with their
 * employees. LerPasta picks a reader by file name; each reader fills a copy of the whole object
 * and moves it back at the end, so an exception loses that file only. A company has to be in the
 * list before its employees, whose lines are otherwise dropped. Employees are merged by PIS for
 * SEFIP and by registration number for the rest, so repeated lines fill the same entry. A file of
 * another layout is noted in foraDoLeiaute_, while a bad line in a recognised file throws
 * ESefipFileError.
 */
#include "payroll/employees/import/sefip.h"

#include <QCollator>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "framework/util/datecurrency.h"
#include "platform/core/line_limited_read.h"
#include "platform/ini/ini_file.h"

namespace tarvix {

// Stands in for the company name in the .FUN, .TXT and Domínio readers, none of which reads a
// name.
const QString TSefip::kNomePadrao =
    QStringLiteral("Infelizmente não há o Nome da Empresa no arquivo, somente o código da empresa");

namespace {

// Empty means the system clock; any other text replaces today's date for all readers in the
// process.
QString hojeParaTestes;

QString Hoje()
{
    return hojeParaTestes.isEmpty() ? QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) : hojeParaTestes;
}

// Copy(p, n) of the layouts: 1-based, characters past the end read as nothing, so a line
// shorter than its layout gives empty or shortened trailing fields (every reader).
QString Campo(const QString &linha, int posicao, int tamanho) { return linha.mid(posicao - 1, tamanho); }
QString CampoT(const QString &linha, int posicao, int tamanho) { return Campo(linha, posicao, tamanho).trimmed(); }

// Day, month and year parts joined with "/", then trimmed (records 14 and 30 and the clocks).
QString DataJunta(const QString &linha, int dia, int mes, int ano)
{
    // "15", "03" and "2020" give "15/03/2020". Blank parts still leave the slashes, so an empty
    // date field does not give an empty string; it only becomes NULL when the import fails to
    // convert it.
    return (Campo(linha, dia, 2) + QLatin1Char('/') + Campo(linha, mes, 2) + QLatin1Char('/') + Campo(linha, ano, 4))
        .trimmed();
}

// One line's failure: the file, the line (counted from 1) and what is wrong.
[[noreturn]] void LinhaInvalida(const QString &arquivo, int linha, const QString &motivo)
{
    throw ESefipFileError(QStringLiteral("Arquivo \"%1\", linha %2: %3").arg(QDir::toNativeSeparators(arquivo))
                              .arg(linha)
                              .arg(motivo));
}

// A file none of whose lines is of its layout.
QString ArquivoForaDoLeiaute(const QString &arquivo, const QString &motivo)
{
    return QStringLiteral("Arquivo \"%1\": %2").arg(QDir::toNativeSeparators(arquivo), motivo);
}

QDate ParaData(const QString &texto) { return QDate::fromString(texto, QStringLiteral("dd/MM/yyyy")); }

// The latest-date rule of leaves and returns: an empty date takes the movement's; a stored one
// is replaced when it is not later. Dates that are not dates are an error of the line.
bool DataMaisRecente(const QString &atual, const QString &movimento, const QString &arquivo, int numero)
{
    if (atual.isEmpty())
        return true;
    // Only full dd/MM/yyyy texts are compared; a stored text of another length stays as it is.
    if (atual.size() != 10)
        return false;
    const QDate a = ParaData(atual), m = ParaData(movimento);
    // When both dates are bad the message quotes the movement's, since that is the one on the
    // reported line.
    if (!a.isValid() || !m.isValid())
        LinhaInvalida(arquivo, numero,
                      QStringLiteral("data inválida (\"%1\").").arg(!m.isValid() ? movimento : atual));
    // On equal dates the line read later wins: 10/03/2020 replaces 10/03/2020, while 09/03/2020
    // does not.
    return a <= m;
}

// The layouts' line lengths: SEFIP records, Alterdata lines, the longest line of a DIMEP group.
constexpr int kLinhaSefip = 360, kLinhaAlterdata = 820, kLinhaDimep = 100;

// The three lists share no code, so the order of the tests in LerSefipRE does not matter.
// One-letter codes match because the field is trimmed first.
const QStringList kAfastamentos = {"O1", "O2", "O3", "P1", "P2", "P3", "Q1", "Q2", "Q3", "Q4", "Q5",
                                   "Q6", "R",  "S2", "S3", "U1", "U3", "V3", "W",  "X",  "Y"};
const QStringList kRescisoes = {"H", "I1", "I2", "I3", "I4", "I5", "J", "K", "L", "N1", "N2"};
const QStringList kRetornos = {"Z1", "Z2", "Z3", "Z4", "Z5"};

} // namespace

// Reads and decodes the file and checks each line against the layout's maximum length. Trouble
// within the first linhasDoFormato lines means a file of another kind and gives an empty list;
// trouble further down is an error of that line and throws.
QStringList LerLinhasArquivo(const QString &arquivo, int maximo, int linhasDoFormato, QString *foraDoLeiaute)
{
    QFile file(arquivo);
    if (!file.open(QIODevice::ReadOnly))
        throw ESefipFileError(
            QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(QDir::toNativeSeparators(arquivo),
                                                                            file.errorString()));
    // The early case sets no message of its own: the callers that allow it find the list empty,
    // fail their first-line check and record the file there.
    const auto longa = [&](int linha) -> QStringList {
        if (linha <= linhasDoFormato)
            return {};
        LinhaInvalida(arquivo, linha,
                      QStringLiteral("a linha tem mais de %1 caracteres, mais do que o leiaute do arquivo permite.")
                          .arg(maximo));
    };
    // a character takes up to 4 bytes in UTF-8; the exact count is taken once decoded
    const TLineLimitedRead lido = ReadWithLineLimit(file, qsizetype(maximo) * 4);
    if (lido.LongLine > 0)
        return longa(lido.LongLine);
    const TTextLines texto = SplitTextLines(DecodeIniBytes(lido.Bytes));
    const QStringList &lines = texto.Lines;
    // Lines are checked in file order, so the error names the earliest bad line. StrayCR counts
    // from 1, hence the i + 1.
    for (int i = 0; i < lines.size(); ++i) {
        if (i + 1 == texto.StrayCR) {
            const QString motivo =
                QStringLiteral("a linha tem um caractere de retorno (CR) sozinho no meio de um campo, que não é fim de "
                               "linha neste arquivo; corrija o campo e leia o arquivo de novo.");
            if (texto.StrayCR > linhasDoFormato)
                LinhaInvalida(arquivo, texto.StrayCR, motivo);
            // The message is optional; a caller that passes no pointer gets just the empty list.
            if (foraDoLeiaute)
                *foraDoLeiaute = ArquivoForaDoLeiaute(arquivo, QStringLiteral("linha %1: %2").arg(texto.StrayCR).arg(motivo));
            return {};
        }
        if (lines[i].size() > maximo)
            return longa(i + 1);
    }
    return lines;
}

// Exact match, first hit wins. modo 0 compares the PIS and 1 the registration number; any other
// value finds nothing and gives -1.
int TSefipEmpresa::LocalizarFuncionario(const QString &chave, int modo) const
{
    for (size_t i = 0; i < Funcionarios.size(); ++i) {
        if ((modo == 0 && Funcionarios[i].PIS == chave) || (modo == 1 && Funcionarios[i].Matricula == chave))
            return int(i);
    }
    return -1;
}

// A new entry comes back blank, without its key: the caller must store the PIS or number itself,
// or the next line of the same employee would add a second entry.
TSefipFuncionario &TSefipEmpresa::FuncionarioPorChave(const QString &chave, int modo)
{
    const int index = LocalizarFuncionario(chave, modo);
    if (index >= 0)
        return Funcionarios[size_t(index)];
    Funcionarios.emplace_back();
    return Funcionarios.back();
}

void TSefip::SetHojeParaTestes(const QString &ddmmyyyy) { hojeParaTestes = ddmmyyyy; }

// Type and number must both match, so equal digits under another type are another company.
int TSefip::LocalizarEmpresa(int tipoInscricao, const QString &inscricao) const
{
    for (size_t i = 0; i < empresas_.size(); ++i)
        if (empresas_[i].TipoInscricao == tipoInscricao && empresas_[i].Inscricao == inscricao)
            return int(i);
    return -1;
}

// Points into empresas_, so it must be fetched again after a company is added, as the readers do
// for each line.
TSefipEmpresa *TSefip::Empresa(int tipoInscricao, const QString &inscricao)
{
    const int index = LocalizarEmpresa(tipoInscricao, inscricao);
    return index < 0 ? nullptr : &empresas_[size_t(index)];
}

// The first company with a number keeps its name, file, date and source; later ones are dropped.
// This lets the readers call it for each line. Only the number is compared here, not the type.
void TSefip::AdicionarEmpresa(TSefipEmpresa empresa)
{
    for (const TSefipEmpresa &e : empresas_)
        if (e.Inscricao == empresa.Inscricao)
            return;
    empresas_.push_back(std::move(empresa));
}

// "000123" and "123 " both become "123", so that one employee has one key across lines and
// sources. Text that is not a positive 32-bit number, such as "A12" or "00", is only trimmed.
QString TSefip::NormalizarMatricula(const QString &matricula)
{
    const QString texto = matricula.trimmed();
    bool ok = false;
    const int numero = texto.toInt(&ok);
    return ok && numero > 0 ? QString::number(numero) : texto;
}

bool TSefip::CodigoAfastamento(const QString &codigo) { return kAfastamentos.contains(codigo); }
bool TSefip::CodigoRescisao(const QString &codigo) { return kRescisoes.contains(codigo); }
bool TSefip::CodigoRetorno(const QString &codigo) { return kRetornos.contains(codigo); }

// Reads the folder's own files first and then, if asked, each subfolder in the same way. An
// exception stops the walk, but files finished before it stay in the list.
void TSefip::LerPasta(const QString &pasta, bool subpastas)
{
    QDir dir(pasta);
    if (!dir.exists())
        throw ESefipFileError(
            QStringLiteral("A pasta \"%1\" não existe.").arg(QDir::toNativeSeparators(pasta)));
    QStringList nomes = dir.entryList(QDir::Files | QDir::Readable);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Order matters, since the first file with a company sets its data and later lines overwrite
    // an employee's fields. Sorting makes that order the same on each run within a folder.
    std::sort(nomes.begin(), nomes.end(), [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    for (const QString &nome : nomes) {
        const QString caminho = dir.filePath(nome);
        const QString extensao = QFileInfo(nome).suffix().toUpper();
        // Matched by the full name, so other files ending in .RE are passed over.
        if (nome.toUpper() == QStringLiteral("SEFIP.RE"))
            LerSefipRE(caminho);
        else if (extensao == QStringLiteral("TXT"))
            LerArquivoTXT(caminho);
        else if (extensao == QStringLiteral("FUN"))
            LerArquivoFUN(caminho);
    }
    if (!subpastas)
        return;
    for (const QString &sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted))
        LerPasta(dir.filePath(sub), true);
}

// Record 10 adds a company, 14 and 30 fill an employee and 32 applies a movement; the other types
// are skipped. A file that does not exist is ignored without an error.
void TSefip::LerSefipRE(const QString &arquivo)
{
    if (!QFileInfo::exists(arquivo))
        return;
    const QStringList linhas = LerLinhasArquivo(arquivo, kLinhaSefip);
    // The file is read into a copy, so that a bad line leaves the list as it was.
    TSefip lido = *this;
    // The note does not stop the reading: the other records may still belong to a company read
    // from an earlier file, which the copy also holds.
    if (std::none_of(linhas.begin(), linhas.end(), [](const QString &l) { return Campo(l, 1, 2) == u"10"; }))
        lido.foraDoLeiaute_ << ArquivoForaDoLeiaute(
            arquivo, QStringLiteral("nenhuma linha de empresa (registro 10) do leiaute SEFIP.RE."));
    QString competencia;
    // Only the first record 00 counts. "202003" at position 292 gives "01/03/2020"; the added
    // first day makes the month a full date that the import can store. Without such a record the
    // date stays empty.
    for (int i = 0; i < linhas.size(); ++i) {
        if (Campo(linhas[i], 1, 2) == QStringLiteral("00")) {
            competencia = QStringLiteral("01/") + CampoT(linhas[i], 296, 2) + QLatin1Char('/') + CampoT(linhas[i], 292, 4);
            break;
        }
    }
    for (int i = 0; i < linhas.size(); ++i) {
        const QString &linha = linhas[i];
        const QString tipo = Campo(linha, 1, 2);
        if (tipo != QStringLiteral("10") && tipo != QStringLiteral("14") && tipo != QStringLiteral("30") &&
            tipo != QStringLiteral("32"))
            continue;
        // Any type other than 1 or 2, a blank included, becomes siOutra.
        const QString tipoTexto = Campo(linha, 3, 1);
        const int tipoInscricao = tipoTexto == QStringLiteral("1") ? siCNPJ
                                  : tipoTexto == QStringLiteral("2") ? siCEI
                                                                    : siOutra;
        const QString inscricao = CampoT(linha, 4, 14);
        if (tipo == QStringLiteral("10")) {
            TSefipEmpresa empresa;
            empresa.Arquivo = QDir::toNativeSeparators(QFileInfo(arquivo).absoluteFilePath());
            empresa.TipoInscricao = tipoInscricao;
            empresa.Inscricao = inscricao;
            empresa.Nome = CampoT(linha, 54, 40);
            empresa.Competencia = competencia;
            empresa.Origem = soSefip;
            lido.AdicionarEmpresa(std::move(empresa));
            continue;
        }
        TSefipEmpresa *empresa = lido.Empresa(tipoInscricao, inscricao);
        // Happens when the company's record 10 has not been read yet or does not exist; the line
        // is dropped without an error.
        if (!empresa)
            continue;
        if (tipo == QStringLiteral("14")) {
            // Records 14 and 30 hold the PIS at different positions but lead to the same entry, so
            // either may come first and the later one overwrites the fields they share.
            TSefipFuncionario &f = empresa->FuncionarioPorChave(CampoT(linha, 54, 11), 0);
            f.PIS = CampoT(linha, 54, 11);
            f.Admissao = DataJunta(linha, 65, 67, 69);
            f.Categoria = CampoT(linha, 73, 2);
            f.Nome = CampoT(linha, 75, 70);
            f.NumeroCTPS = CampoT(linha, 145, 7);
            f.SerieCTPS = CampoT(linha, 152, 5);
            f.Endereco = CampoT(linha, 157, 50);
            f.Bairro = CampoT(linha, 207, 20);
            // "01001" and "000" become "01001-000".
            f.CEP = (Campo(linha, 227, 5) + QLatin1Char('-') + Campo(linha, 232, 3)).trimmed();
            f.Cidade = CampoT(linha, 235, 20);
            f.UF = CampoT(linha, 255, 2);
            // Lets the import write the address columns; without it they are left out of the
            // statement.
            f.EnderecoImportado = true;
        } else if (tipo == QStringLiteral("30")) {
            // This record has no address and leaves that flag alone. It adds the registration
            // number, the birth date and the pay.
            TSefipFuncionario &f = empresa->FuncionarioPorChave(CampoT(linha, 33, 11), 0);
            f.PIS = CampoT(linha, 33, 11);
            f.Admissao = DataJunta(linha, 44, 46, 48);
            f.Categoria = CampoT(linha, 52, 2);
            f.Nome = CampoT(linha, 54, 70);
            f.Matricula = NormalizarMatricula(Campo(linha, 124, 11));
            f.NumeroCTPS = CampoT(linha, 135, 7);
            f.SerieCTPS = CampoT(linha, 142, 5);
            f.Nascimento = DataJunta(linha, 155, 157, 159);
            // Kept as text in cents; CentavosParaValor converts it at the time of writing.
            f.Remuneracao = CampoT(linha, 168, 15);
        } else {
            // A movement never creates an employee: a PIS that no earlier record brought is
            // skipped, so movements must follow their employee's record.
            const int index = empresa->LocalizarFuncionario(CampoT(linha, 33, 11), 0);
            if (index < 0)
                continue;
            TSefipFuncionario &f = empresa->Funcionarios[size_t(index)];
            const QString codigo = CampoT(linha, 124, 2);
            const QString data = CampoT(linha, 126, 2) + QLatin1Char('/') + CampoT(linha, 128, 2) + QLatin1Char('/') +
                                 CampoT(linha, 130, 4);
            if (CodigoAfastamento(codigo)) {
                // Reason and date change together, so the reason belongs to the latest leave. With
                // 10/03/2020 stored, a movement of 05/03/2020 changes neither.
                if (DataMaisRecente(f.Afastamento, data, arquivo, i + 1)) {
                    f.Motivo = codigo;
                    f.Afastamento = data;
                }
            } else if (CodigoRescisao(codigo)) {
                // Dates are not compared here: the last termination line in the file wins.
                f.Rescisao = data;
            } else if (CodigoRetorno(codigo)) {
                // The return is kept beside the leave and not applied to it; the import compares
                // the two and decides whether the leave is over.
                if (DataMaisRecente(f.Retorno, data, arquivo, i + 1))
                    f.Retorno = data;
            } else {
                // A code in none of the three lists, a blank one included, wipes leave and return
                // but leaves the termination date.
                f.Motivo.clear();
                f.Afastamento.clear();
                f.Retorno.clear();
            }
        }
    }
    *this = std::move(lido);
}

// One line is one employee, and the file name without its extension is the company's code.
void TSefip::LerArquivoFUN(const QString &arquivo)
{
    if (!QFileInfo::exists(arquivo))
        return;
    const QFileInfo info(arquivo);
    // Tested again for callers that do not come through LerPasta.
    if (info.suffix().toUpper() != QStringLiteral("FUN"))
        return;
    QString foraDoLeiaute;
    const QStringList linhas = LerLinhasArquivo(arquivo, kLinhaAlterdata, 1, &foraDoLeiaute);
    if (!foraDoLeiaute.isEmpty()) {
        foraDoLeiaute_ << foraDoLeiaute;
        return;
    }
    // Only the first line must have the exact length. Later lines may be shorter, and their
    // missing fields then read as empty.
    if (linhas.isEmpty() || linhas.first().size() != kLinhaAlterdata) {
        foraDoLeiaute_ << ArquivoForaDoLeiaute(
            arquivo,
            QStringLiteral("a primeira linha não tem os %1 caracteres do leiaute Alterdata (.FUN).").arg(kLinhaAlterdata));
        return;
    }
    QString codigo = info.fileName();
    // "0012.fun" gives "0012": case does not matter, and the code keeps its leading zeros, unlike
    // a registration number.
    codigo.remove(QLatin1Char('.') + info.suffix(), Qt::CaseInsensitive);
    TSefip lido = *this;
    for (int i = 0; i < linhas.size(); ++i) {
        const QString &linha = linhas[i];
        TSefipEmpresa nova;
        nova.TipoInscricao = siCodigo;
        nova.Inscricao = codigo;
        nova.Nome = kNomePadrao;
        nova.Arquivo = QDir::toNativeSeparators(info.absoluteFilePath());
        nova.Origem = soAlterdata;
        // No period is read from the file, so the day of the reading takes its place.
        nova.Competencia = Hoje();
        lido.AdicionarEmpresa(std::move(nova));
        TSefipEmpresa *empresa = lido.Empresa(siCodigo, codigo);
        // Null when a company of another type already holds this code, as AdicionarEmpresa then
        // kept that one.
        if (!empresa)
            continue;
        const QString matricula = NormalizarMatricula(Campo(linha, 1, 6));
        TSefipFuncionario &f = empresa->FuncionarioPorChave(matricula, 1);
        f.Matricula = matricula;
        f.Nome = CampoT(linha, 7, 34);
        // Street, number and complement become one text, such as "RUA A, 10 CASA", cut at 50
        // characters.
        f.Endereco = (CampoT(linha, 87, 50) + QStringLiteral(", ") + CampoT(linha, 137, 5) + QLatin1Char(' ') +
                      CampoT(linha, 142, 15))
                         .left(50);
        f.Bairro = CampoT(linha, 157, 20);
        f.Cidade = CampoT(linha, 177, 20);
        f.UF = CampoT(linha, 197, 2);
        f.CEP = CampoT(linha, 199, 9);
        f.Nascimento = DataJunta(linha, 365, 367, 369);
        f.Admissao = DataJunta(linha, 426, 428, 430);
        f.Rescisao = DataJunta(linha, 489, 491, 493);
        f.NumeroCTPS = CampoT(linha, 775, 7);
        f.SerieCTPS = CampoT(linha, 782, 4);
        f.PIS = CampoT(linha, 799, 11);
        // A fixed category, so the import's exclusion by category does not touch these employees.
        f.Categoria = QStringLiteral("01");
        f.EnderecoImportado = true;
    }
    *this = std::move(lido);
}

// Employees come in groups of three lines, of which only the first is used.
void TSefip::LerArquivoTXT(const QString &arquivo)
{
    if (!QFileInfo::exists(arquivo))
        return;
    QString foraDoLeiaute;
    const QStringList linhas = LerLinhasArquivo(arquivo, kLinhaDimep, 3, &foraDoLeiaute);
    if (!foraDoLeiaute.isEmpty()) {
        foraDoLeiaute_ << foraDoLeiaute;
        return;
    }
    // Any text file in the folder can reach this point, so the three lengths together decide
    // whether it is a DIMEP file; another one is noted and left out.
    if (linhas.size() < 3 || linhas[0].size() != kLinhaDimep || linhas[1].size() != 93 || linhas[2].size() != 85) {
        foraDoLeiaute_ << ArquivoForaDoLeiaute(
            arquivo, QStringLiteral("as três primeiras linhas não têm os 100, 93 e 85 caracteres do leiaute DIMEP."));
        return;
    }
    TSefip lido = *this;
    for (int i = 0; i < linhas.size(); i += 3) {
        const QString &linha = linhas[i];
        const QString codigo = CampoT(linha, 1, 6);
        TSefipEmpresa nova;
        nova.TipoInscricao = siCodigo;
        nova.Inscricao = codigo;
        nova.Nome = kNomePadrao;
        nova.Arquivo = QDir::toNativeSeparators(QFileInfo(arquivo).absoluteFilePath());
        nova.Origem = soDimep;
        nova.Competencia = Hoje();
        lido.AdicionarEmpresa(std::move(nova));
        TSefipEmpresa *empresa = lido.Empresa(siCodigo, codigo);
        if (!empresa)
            continue;
        const QString matricula = NormalizarMatricula(Campo(linha, 7, 15));
        TSefipFuncionario &f = empresa->FuncionarioPorChave(matricula, 1);
        f.Matricula = matricula;
        f.Nome = CampoT(linha, 22, 40);
        f.Nascimento = DataJunta(linha, 62, 64, 66);
        f.Admissao = DataJunta(linha, 90, 92, 94);
        f.Categoria = QStringLiteral("01");
        // There is no address in this layout; the flag keeps the import from overwriting a stored
        // one.
        f.EnderecoImportado = false;
    }
    *this = std::move(lido);
}

// The company is added before any row is read, so one without employees is still listed. An
// exception from the reader passes through and leaves the list as it was.
void TSefip::LerDominio(const QString &codigoEmpresa, const TLeitorDominio &leitor)
{
    TSefip lido = *this;
    TSefipEmpresa nova;
    nova.TipoInscricao = siCodigo;
    nova.Inscricao = codigoEmpresa;
    nova.Nome = kNomePadrao;
    nova.Origem = soDominio;
    nova.Competencia = Hoje();
    lido.AdicionarEmpresa(std::move(nova));
    leitor(codigoEmpresa, [&](const TDominioLinha &coluna) {
        TSefipEmpresa *empresa = lido.Empresa(siCodigo, codigoEmpresa);
        if (!empresa)
            return;
        // An absent column gives an invalid QVariant and so an empty text, not an error.
        auto texto = [&](const char *nome) { return coluna(QString::fromLatin1(nome)).toString().trimmed(); };
        auto data = [&](const char *nome) {
            const QVariant v = coluna(QString::fromLatin1(nome));
            const QDate d = v.toDate();
            const QString t = d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
            // 30/12/1899 is day zero of Delphi and OLE dates, so it stands for a date that was not
            // filled in.
            return t == QStringLiteral("30/12/1899") ? QString() : t;
        };
        const QString matricula = NormalizarMatricula(texto("i_empregados"));
        TSefipFuncionario &f = empresa->FuncionarioPorChave(matricula, 1);
        f.Matricula = matricula;
        f.Nome = texto("nome");
        f.Admissao = data("admissao");
        f.Nascimento = data("data_nascimento");
        const QString vinculoTexto = coluna(QStringLiteral("vinculo")).toString();
        bool ok = false;
        int vinculo = vinculoTexto.trimmed().toInt(&ok);
        if (!ok)
            vinculo = 1;
        // 11, 13 to 16 and 23 pass through as they are; the rest become "1". So 15 stays "15",
        // while 10, a blank or text that is not a number gives "1".
        f.Categoria = vinculo == 11 ? QStringLiteral("11")
                      : (vinculo == 13 || vinculo == 14 || vinculo == 15 || vinculo == 16 || vinculo == 23)
                          ? vinculoTexto
                          : QStringLiteral("1");
        f.Endereco = (texto("endereco") + QStringLiteral(", ") + texto("numero_end") + texto("complemento")).left(50);
        f.Bairro = texto("bairro").left(20);
        f.Cidade = texto("cidade").left(20);
        f.CEP = texto("cep");
        f.UF = texto("estado");
        f.PIS = SomenteDigitos(coluna(QStringLiteral("pis")).toString()).trimmed();
        f.Rescisao = data("demissao");
        const QString carteira = SomenteDigitos(coluna(QStringLiteral("cart_prof")).toString());
        bool numero = false;
        // Going through a number drops leading zeros: "0012345" becomes "12345". A field without
        // digits gives "0".
        const qlonglong valor = carteira.toLongLong(&numero);
        QString ctps = numero ? QString::number(valor) : QStringLiteral("0");
        // A number longer than seven digits is replaced by the first seven digits of the CPF:
        // "12345678901" gives "1234567".
        if (ctps.size() > 7)
            ctps = SomenteDigitos(coluna(QStringLiteral("cpf")).toString()).left(7);
        f.NumeroCTPS = ctps;
        f.SerieCTPS = texto("serie_cart_prof");
        f.EnderecoImportado = true;
    });
    *this = std::move(lido);
}

} // namespace tarvix
