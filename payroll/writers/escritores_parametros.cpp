/*
 * Asks the user for settings in a modal dialog and builds the event lines by the answers. Preparar
 * keeps each answer in a member (hours notation, company code, folder or description), and
 * Escrever, NomeInicial or Pasta read it later, so Preparar has to run first. Domínio splits its
 * rows: self-employed ones gather in rpa_, the others go to the usual list, and Gravar writes the
 * two files as a pair. An unusable folder, or a company code too long for Advanced, raises an
 * error instead of producing a file.
 */
#include "payroll/writers/escritores_parametros.h"

#include <QDir>
#include <QFile>

#include "controls/edits/tavin_custom.h"
#include "forms/core/form.h"
#include "framework/util/datecurrency.h"
#include "framework/util/orvexception.h"
#include "framework/util/orvutils.h"
#include "payroll/writers/dlg_parametros_cuca_fresca.h"
#include "payroll/writers/dlg_parametros_empresa.h"
#include "payroll/writers/dlg_parametros_horas.h"
#include "payroll/writers/leituras_valor.h"
#include "platform/core/exceptions.h"
#include "registry/core/dm_tarvix.h"

namespace tarvix {

namespace {

// The hours notation the user chose in the dialog of type T.
template <class T>
bool perguntarHoras()
{
    TFormPtr<T> dialog(CreateForm<T>(nullptr));
    dialog->ShowModal();
    // The result of ShowModal is not looked at: the dialog's current choice counts, however it was
    // closed.
    return dialog->Centesimal();
}

// The company code of the client asked in the dialog of type T.
template <class T>
TFormPtr<T> perguntarEmpresa(const TClienteApontamento &cliente)
{
    TFormPtr<T> dialog(CreateForm<T>(nullptr));
    // The client's code and name are filled in before the dialog is returned; the caller shows it
    // and reads the export code from it.
    dialog->SetCodigoEmpresa(cliente.CODIGO);
    dialog->SetRazaoSocial(cliente.NOME);
    return dialog;
}

// The category code of the Contmatic file.
int categoriaContmatic(const QString &categoria)
{
    // Several categories share a code: 13 and 23 both give 4, and an unlisted one such as 1 gives
    // 1. The result 4 also decides whether Escrever writes a real date.
    switch (InteiroDe(categoria)) {
    case 6:
        return 3;
    case 11:
        return 2;
    case 13:
    case 14:
    case 15:
    case 16:
    case 23:
        return 4;
    case 17:
    case 18:
    case 24:
    case 25:
        return 5;
    default:
        return 1;
    }
}

// A mask's text with the character at `posicao` (its decimal separator) removed.
QString semSeparador(const QString &mascara, Currency valor, int posicao)
{
    // The position must match the mask: with "0000000.00" and 7, 12.5 goes from "0000012,50" to
    // 000001250.
    return FormataMascara(mascara, valor).remove(posicao, 1);
}

// The value of the separated fixed layouts: the digits of the value (amount, percentage), the
// sexagesimal hours, the quantity times `fatorQuantidade`, or zeros for dates.
QString valorSimples(const TLinhaApontamento &l, int n, int fatorQuantidade)
{
    switch (l.TIPO_PARAMETRO) {
    case 2:
        return DigitosAjuste(QStringLiteral("##0.00"), HorasSexagesimais(l.VALOR), n);
    case 3:
        // The factor sets the implied decimals: a quantity of 3 becomes 300 with a factor of 100,
        // as Advanced asks, and stays 3 with a factor of 1, as Cuca Fresca does.
        return CampoZeroAjuste(QString::number(qint64(ValorD(l.VALOR)) * fatorQuantidade), n);
    case 5:
        return Zeros(n);
    default:
        return CampoZeroAjuste(OnlyDigits(l.VALOR), n);
    }
}

} // namespace

// ---------------------------------------------------------------- Contmatic

void TExportaContmatic::Preparar()
{
    centesimal_ = perguntarHoras<TfrmParametrosContmatic>();
    // Pasta takes the Contmatic folder from these options, so they must be read before it is
    // called.
    dmTarvix->ReadOptions(Opcoes);
    // Client 0012 in March 2024 gives "0012.origem_1.202403.txt".
    NomeArquivo = Cliente().CODIGO + QStringLiteral(".origem_1.") + Competencia().toString(QStringLiteral("yyyyMM")) +
                  QStringLiteral(".txt");
}

void TExportaContmatic::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    // The value is kept as an integer so that it can be tested below. Hours get two implied
    // decimals from the digits of their mask, and a quantity gets them by the factor 100: 3
    // becomes 300.
    qint64 valor = ValorD(l.VALOR);
    if (l.TIPO_PARAMETRO == 2)
        valor = DigitosMascara(QStringLiteral("#,##0.00"), Horas(l.VALOR, centesimal_)).toLongLong();
    else if (l.TIPO_PARAMETRO == 3)
        valor *= 100;
    // Rows without a positive event code, a positive value, a valid LOCAL or a registration number
    // are dropped without a message.
    if (InteiroDe(OnlyDigits(l.CodigoEvento())) <= 0 || valor <= 0 || !LocalValido(l.LOCAL) ||
        l.MATRICULA.trimmed().isEmpty())
        return;
    const int categoria = categoriaContmatic(l.CATEGORIA_TRAB);
    // The date field always takes ten characters: the last day of the month for category code 4, a
    // zero date otherwise.
    linhas << CampoDigitos(l.MATRICULA, 10) + CampoDigitos(l.LOCAL, 5) + CampoDigitos(l.CodigoEvento(), 5) +
                  QString::number(valor).rightJustified(15, QLatin1Char('0')) +
                  CampoNumero(QString::number(categoria), 2) +
                  (categoria == 4 ? UltimoDiaMes(Competencia()).toString(QStringLiteral("dd/MM/yyyy"))
                                  : QStringLiteral("00/00/0000")) +
                  Brancos(50) + QStringLiteral("00");
}

QString TExportaContmatic::Pasta()
{
    // Without a full path of its own the file would land wherever the program was started.
    const QString raiz = Opcoes.Contmatic.DIR_EXEC.trimmed();
    if (raiz.isEmpty() || QDir::isRelativePath(raiz))
        RaiseOrvError(QStringLiteral("A pasta do Contmatic nas opções não é um caminho completo: o arquivo não foi "
                                     "exportado."));
    // For client 0012 in March 2024 the path under the root is
    // SCAN/Cliente/0012/2024/03/Folha/IMPORTACAOLANCAMENTOSEVENTOS. The code passes through
    // SafePathComponent because it becomes a folder name.
    const QString pasta = QDir(raiz).filePath(
        QStringLiteral("SCAN/Cliente/") + SafePathComponent(Cliente().CODIGO.trimmed()) + QLatin1Char('/') +
        Competencia().toString(QStringLiteral("yyyy/MM")) + QStringLiteral("/Folha/IMPORTACAOLANCAMENTOSEVENTOS"));
    // mkpath also creates missing parent folders and succeeds when the path already exists, so a
    // repeated export passes here.
    if (!QDir().mkpath(pasta))
        throw Exception(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(pasta));
    return pasta;
}

// ---------------------------------------------------------------- Domínio

void TExportaDominioSistemas::Preparar()
{
    TFormPtr<TfrmParametrosDominio> dialog(CreateForm<TfrmParametrosDominio>(nullptr));
    dialog->ShowModal();
    centesimal_ = dialog->Centesimal();
    descricaoRPA_ = dialog->DescricaoAtividadeRPA();
    // Empties the self-employed lines left by an earlier run, which would otherwise end up in this
    // client's RPA file.
    rpa_.clear();
}

void TExportaDominioSistemas::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    const QString competencia = Competencia().toString(QStringLiteral("yyyyMM"));
    // Group 3 is the self-employed work. Those rows skip this branch and never reach `linhas`, so
    // the main list can stay empty for a client that has rows.
    if (TdmTarvix::WorkerCategoryToGroup(l.CATEGORIA_TRAB) != u"3") {
        linhas << QStringLiteral("10") + CampoNumero(l.MATRICULA, 10) + competencia +
                      CampoDigitos(l.CodigoEvento(), 4) + QStringLiteral("11") +
                      semSeparador(QStringLiteral("0000000.00"), ValorDoTipo(l.TIPO_PARAMETRO, l.VALOR, centesimal_), 7) +
                      CampoNumero(Cliente().CODIGO, 10);
        return;
    }
    const QDate fim = UltimoDiaMes(Competencia());
    // The description is padded to 100 characters to keep the later fields in place. The number
    // after it joins year, month and registration: 57 in March 2024 gives 2403000057. The amount
    // has nine integer digits, hence the separator at 9.
    rpa_ << CampoNumero(Cliente().CODIGO, 7) + CampoNumero(l.MATRICULA, 10) + competencia +
                CampoEspacoDireita(descricaoRPA_, 100) +
                QStringLiteral("%1%2%3")
                    .arg(Competencia().year() - 2000, 2, 10, QLatin1Char('0'))
                    .arg(Competencia().month(), 2, 10, QLatin1Char('0'))
                    .arg(InteiroDe(l.MATRICULA), 6, 10, QLatin1Char('0')) +
                semSeparador(QStringLiteral("000000000.00"), ValorMonetario(l.VALOR), 9) + Zeros(92) +
                fim.toString(QStringLiteral("yyyyMMdd")) + Zeros(22);
}

void TExportaDominioSistemas::Gravar(const QStringList &linhas)
{
    // A client whose rows are all self-employed work still gets its RPA file.
    ExigirMovimento(linhas + rpa_);
    // Asked once, so that both files land in the same folder.
    const QString pasta = Pasta();
    QString principal;
    // `principal` keeps the path of the file just written, and stays empty when there was no main
    // file to undo.
    if (!linhas.isEmpty())
        principal = GravarArquivo(pasta, NomeArquivo, linhas);
    if (rpa_.isEmpty())
        return;
    try {
        GravarArquivo(pasta,
                      QStringLiteral("ApontamentosRPA_%1%2.txt")
                          .arg(Competencia().month(), 2, 10, QLatin1Char('0'))
                          .arg(Competencia().year(), 4, 10, QLatin1Char('0')),
                      rpa_);
    } catch (...) {
        // The two files go together: without the RPA file the main one is taken back.
        if (!principal.isEmpty())
            QFile::remove(principal);
        // The original error goes on to the caller after the clean-up, so the export still counts
        // as failed.
        throw;
    }
}

// ---------------------------------------------------------------- Folhamatic

void TExportaFolhamatic::Preparar()
{
    centesimal_ = perguntarHoras<TfrmParametrosSage>();
}

void TExportaFolhamatic::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    const bool comReferencia = l.TIPO_PARAMETRO >= 2 && l.TIPO_PARAMETRO <= 4;
    // The two 14-digit fields have different scales: the reference has six implied decimals, so
    // 8.5 is 8500000 after seven zeros, while the amount has two.
    linhas << CampoNumero(l.MATRICULA, 6) + CampoDigitos(l.CodigoEvento(), 4) +
                  (comReferencia ? DigitosAjuste(QStringLiteral("#,##0.000000"),
                                                 ValorDoTipo(l.TIPO_PARAMETRO, l.VALOR, centesimal_), 14)
                                 : Zeros(14)) +
                  QStringLiteral("  ") +
                  (l.TIPO_PARAMETRO == 1 ? DigitosAjuste(QStringLiteral("##0.00"), ValorMonetario(l.VALOR), 14)
                                         : Zeros(14));
}

// ---------------------------------------------------------------- Advanced

void TExportaAdvanced::Preparar()
{
    auto dialog = perguntarEmpresa<TfrmParametrosSHSoft>(Cliente());
    dialog->ShowModal();
    empresa_ = dialog->GetCodigoExportacao();
    // The code is written uncut at the start of each line, so a longer one would push the other
    // fields to the right.
    if (empresa_.size() > 3)
        RaiseOrvError(QStringLiteral("O Software Advanced só aceita código de empresa com 3 caracteres."));
}

QString TExportaAdvanced::NomeInicial() const
{
    // Uses the code from the dialog: "Infor.012" for company 012. Asked for before Preparar, the
    // name would lack it.
    return QStringLiteral("Infor.") + empresa_;
}

void TExportaAdvanced::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    linhas << empresa_ + CampoNumero(l.MATRICULA, 5) + CampoZeroEsquerda(l.CodigoEvento(), 3) + valorSimples(l, 10, 100);
}

QString TExportaAdvanced::Pasta()
{
    return PastaPadrao(Sistema(), empresa_);
}

// ---------------------------------------------------------------- Datamace

void TExportaDatamace::Preparar()
{
    auto dialog = perguntarEmpresa<TfrmParametrosDatamace>(Cliente());
    dialog->ShowModal();
    empresa_ = dialog->GetCodigoExportacao();
}

void TExportaDatamace::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    QString resto;
    // Hours, quantities and amounts each fill 16 characters: five for the reference and eleven for
    // the amount. 8 hours 30 minutes gives 00830 and eleven zeros; a quantity of 3 gives 00300 and
    // eleven zeros.
    switch (l.TIPO_PARAMETRO) {
    case 2:
        resto = QStringLiteral("%1%2").arg(HorasDe(l.VALOR), 3, 10, QLatin1Char('0')).arg(MinutosDe(l.VALOR), 2, 10, QLatin1Char('0')) +
                Zeros(11);
        break;
    case 3:
        resto = QStringLiteral("%1").arg(ValorD(l.VALOR), 3, 10, QLatin1Char('0')) + QStringLiteral("00") + Zeros(11);
        break;
    case 5:
        break;
    default:
        resto = Zeros(5) + CampoNumero(QString::number(ValorD(l.VALOR)), 11);
        break;
    }
    linhas << empresa_.left(3) + CampoNumero(l.MATRICULA, 6) + CampoZeroEsquerda(l.CodigoEvento(), 3) + resto;
}

// ---------------------------------------------------------------- Cuca Fresca

void TExportaCucaFresca::Preparar()
{
    TFormPtr<TfrmExportacaoApontamentoCucaFresca> dialog(CreateForm<TfrmExportacaoApontamentoCucaFresca>(nullptr));
    dialog->ShowModal();
    pasta_ = dialog->edtPastaCuca->text();
    // Closed by its own close box the dialog does not check the folder: it is checked here.
    if (pasta_.isEmpty() || !QDir(pasta_).exists())
        RaiseOrvError(QStringLiteral("Pasta inexistente. Arquivo não foi exportado."));
}

QString TExportaCucaFresca::NomeInicial() const
{
    // The year is cut to its last two digits: client 0012 in March 2024 gives "00120324.pnt".
    return Cliente().CODIGO + QStringLiteral("%1").arg(Competencia().month(), 2, 10, QLatin1Char('0')) +
           QStringLiteral("%1").arg(Competencia().year(), 4, 10, QLatin1Char('0')).mid(2, 2) + QStringLiteral(".pnt");
}

void TExportaCucaFresca::Escrever(const TLinhaApontamento &l, QStringList &linhas)
{
    // Quantity rows carry a zero date, the others the last day of the month; both take ten
    // characters, so the value starts at the same column.
    linhas << CampoNumero(l.MATRICULA, 6) + CampoZeroEsquerda(l.CodigoEvento(), 4) +
                  (l.TIPO_PARAMETRO == 3 ? QStringLiteral("00/00/0000")
                                         : UltimoDiaMes(Competencia()).toString(QStringLiteral("dd/MM/yyyy"))) +
                  valorSimples(l, 8, 1);
}

} // namespace tarvix
