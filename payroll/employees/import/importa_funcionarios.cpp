/*
 * Writes employees already read into memory to FUNCIONARIO, as one run over the chosen companies.
 * ImportarFuncionariosSefip checks the CLIENTE row of each line and hands the accepted company's
 * employees one by one to TGravacaoFuncionario, which finds the stored row, builds an update or an
 * insert, binds the parameters and logs the same values. Both work on the one transaction and
 * share the optional number lookup, which is loaded for a client before its employees and cleared
 * at the end of each turn. No error is caught per employee, so a single exception undoes the lines
 * already written.
 */
#include "payroll/employees/import/importa_funcionarios.h"

#include <QDate>
#include <QRegularExpression>

#include "framework/data/cm_ibsql.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/dbmodule/cm_db_data_module.h"

namespace tarvix {

namespace {

const QString kTelaFuncionarios = QStringLiteral("Cadastro de Funcionários");
const QString kFormulario = QStringLiteral("frmCadFuncionario");

// Blank text or a day that does not exist gives an invalid QVariant, which Gravar binds as NULL. A
// blank date field reaches here as slashes, not as empty text, and ends the same way.
QVariant DataDoTexto(const QString &texto)
{
    const QDate data = QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
    return data.isValid() ? QVariant(data) : QVariant();
}

// The statement's parameter names in the order they first appear.
QStringList NomesDosParametros(const QString &sql)
{
    // Parameter names must be made of capitals and underscores: a digit or a small letter would
    // cut the name short here and the lookup in Gravar's value map would fail.
    static const QRegularExpression nome(QStringLiteral(":([A-Z_]+)"));
    QStringList nomes;
    for (auto it = nome.globalMatch(sql); it.hasNext();) {
        const QString n = it.next().captured(1);
        if (!nomes.contains(n))
            nomes << n;
    }
    return nomes;
}

// Log text of a bound value: NULL is empty, a date is dd/MM/yyyy and 1234.5 becomes "1234,50".
QString TextoDoValor(const QVariant &valor)
{
    if (!valor.isValid() || valor.isNull())
        return QString();
    if (valor.typeId() == QMetaType::QDate)
        return valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    if (valor.typeId() == QMetaType::Double)
        return QString::number(valor.toDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
    return valor.toString();
}

// One object serves the whole run and reuses one statement, so each query must be closed before
// the next SQL is set. It owns neither the transaction nor the lookup; both must outlive it.
class TGravacaoFuncionario {
public:
    TGravacaoFuncionario(TOrvIBTransaction *tr, ICodigosNoSistema *codigos) : codigos_(codigos)
    {
        st_.SetDatabase(tr->DefaultDatabase());
        st_.SetTransaction(tr);
        tr_ = tr;
    }

    // Looks the employee up by key, settles the number and the leave, runs the update or insert,
    // then reads the row's ID back for the user log.
    void Gravar(const TSefipEmpresa &empresa, const TSefipFuncionario &f, int clienteId)
    {
        // These two categories leave before any query: no row, no log entry and no effect on
        // SemCodigo.
        if (f.Categoria == QStringLiteral("06") || f.Categoria == QStringLiteral("22"))
            return;
        const bool sefip = empresa.Origem == soSefip;
        // The key is the same one the readers merge lines by, so one employee in memory answers to
        // one lookup here.
        const QString chaveCampo = sefip ? QStringLiteral("PIS_PASEP") : QStringLiteral("MATRICULA");
        const QString chave = sefip ? f.PIS : f.Matricula;

        // arg fills both %1 marks, so the column and its parameter share a name and
        // ParamByName(chaveCampo) finds it. Only the two literals above get into the SQL text; the
        // key's value goes in as a parameter.
        st_.SetSQL(QStringLiteral("select * from FUNCIONARIO where CLIENTEID = :CLIENTEID and %1 = :%1").arg(chaveCampo));
        st_.ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(clienteId);
        st_.ParamByName(chaveCampo).SetAsString(chave);
        st_.ExecQuery();
        const bool existe = !st_.Eof() && st_.FieldByName(QStringLiteral("ID")).AsInteger() > 0;
        // Copied before Close, because a file without a number needs it further down to keep the
        // stored one.
        const QString matriculaGravada = existe ? st_.FieldByName(QStringLiteral("MATRICULA")).AsString() : QString();
        st_.Close();

        QString sql;
        if (existe) {
            sql = QStringLiteral("update FUNCIONARIO set CLIENTEID = :CLIENTEID, MATRICULA = :MATRICULA, NOME = :NOME, "
                                 "NASCIMENTO = :NASCIMENTO, PIS_PASEP = :PIS_PASEP, ADMISSAO = :ADMISSAO, "
                                 "RESCISAO = :RESCISAO, NUMERO_CTPS = :NUMERO_CTPS, SERIE_CTPS = :SERIE_CTPS, "
                                 "CATEGORIA_TRAB = :CATEGORIA_TRAB, SALARIO = :SALARIO, "
                                 "ENDERECO_IMPORTADO = :ENDERECO_IMPORTADO, ");
            // Without an imported address the columns are left out, so the stored address survives
            // the update. Each piece ends in a comma so that the text joins up with or without
            // this part.
            if (f.EnderecoImportado)
                sql += QStringLiteral("ENDERECO_COMPLETO = :ENDERECO_COMPLETO, BAIRRO = :BAIRRO, CIDADE = :CIDADE, "
                                      "CEP = :CEP, ESTADO = :ESTADO,");
            // The P_ parameters keep the key of the where clause apart from the new values of the
            // same columns. Only the SEFIP form names AFASTAMENTO; after the other sources the
            // stored leave date stays.
            sql += sefip ? QStringLiteral(" AFASTAMENTO = :AFASTAMENTO, MOTIVO = :MOTIVO, ATUALIZACAO_COMP = "
                                          ":ATUALIZACAO_COMP, ORIGEM = :ORIGEM where CLIENTEID = :P_CLIENTEID and "
                                          "PIS_PASEP = :P_PIS_PASEP")
                         : QStringLiteral(" MOTIVO = :MOTIVO, ATUALIZACAO_COMP = :ATUALIZACAO_COMP, ORIGEM = :ORIGEM "
                                          "where CLIENTEID = :P_CLIENTEID and MATRICULA = :P_MATRICULA");
        } else {
            sql = QStringLiteral("insert into FUNCIONARIO (CLIENTEID, MATRICULA, NOME, NASCIMENTO, PIS_PASEP, ADMISSAO, "
                                 "RESCISAO, NUMERO_CTPS, SERIE_CTPS, CATEGORIA_TRAB, SALARIO, ENDERECO_IMPORTADO, ");
            if (f.EnderecoImportado)
                sql += QStringLiteral("ENDERECO_COMPLETO, BAIRRO, CIDADE, CEP, ESTADO, ");
            sql += QStringLiteral("AFASTAMENTO, MOTIVO, ATUALIZACAO_COMP, ORIGEM) values (:CLIENTEID, :MATRICULA, "
                                  ":NOME, :NASCIMENTO, :PIS_PASEP, :ADMISSAO, :RESCISAO, :NUMERO_CTPS, :SERIE_CTPS, "
                                  ":CATEGORIA_TRAB, :SALARIO, :ENDERECO_IMPORTADO, ");
            // Must follow the same condition and order as the address columns above, or values and
            // columns no longer line up.
            if (f.EnderecoImportado)
                sql += QStringLiteral(":ENDERECO_COMPLETO, :BAIRRO, :CIDADE, :CEP, :ESTADO, ");
            sql += QStringLiteral(":AFASTAMENTO, :MOTIVO, :ATUALIZACAO_COMP, :ORIGEM)");
        }

        QVariant matricula = f.Matricula;
        // A missing number never blanks a stored one: an update writes back what the row had. An
        // insert asks the payroll system by PIS and goes in with NULL when there is no answer.
        if (f.Matricula.isEmpty()) {
            if (existe) {
                matricula = matriculaGravada;
            } else {
                const QString doSistema = codigos_ && !f.PIS.isEmpty() ? codigos_->Codigo(f.PIS) : QString();
                matricula = doSistema.isEmpty() ? QVariant() : QVariant(doSistema);
                // Counts only lookups that were made and failed; an employee without a PIS, or a
                // run without a lookup, adds nothing.
                if (codigos_ && !f.PIS.isEmpty() && doSistema.isEmpty())
                    ++SemCodigo;
            }
        }
        QVariant afastamento = DataDoTexto(f.Afastamento);
        QVariant motivo = f.Motivo;
        // A return on or after the leave ends it.
        const QVariant retorno = DataDoTexto(f.Retorno);
        // A leave of 05/03/2020 with a return of 20/03/2020 is written as NULL in both columns;
        // with a return of 01/02/2020 the leave stays open. Updates from the other sources are
        // left out because their statement does not write AFASTAMENTO.
        if ((!existe || sefip) && afastamento.isValid() && retorno.isValid() &&
            afastamento.toDate() <= retorno.toDate()) {
            afastamento = QVariant();
            motivo = QVariant();
        }
        // Holds a value for each parameter that the statements above can name. A parameter added
        // to the SQL needs an entry here too: at() throws for an unknown name and the whole run is
        // rolled back.
        const std::map<QString, QVariant> valores = {
            {QStringLiteral("CLIENTEID"), clienteId},
            {QStringLiteral("P_CLIENTEID"), clienteId},
            {QStringLiteral("MATRICULA"), matricula},
            {QStringLiteral("NOME"), f.Nome.toUpper()},
            {QStringLiteral("NASCIMENTO"), DataDoTexto(f.Nascimento)},
            {QStringLiteral("PIS_PASEP"), f.PIS},
            {QStringLiteral("P_PIS_PASEP"), f.PIS},
            {QStringLiteral("P_MATRICULA"), f.Matricula},
            {QStringLiteral("ADMISSAO"), DataDoTexto(f.Admissao)},
            {QStringLiteral("RESCISAO"), DataDoTexto(f.Rescisao)},
            {QStringLiteral("NUMERO_CTPS"), f.NumeroCTPS},
            {QStringLiteral("SERIE_CTPS"), f.SerieCTPS},
            {QStringLiteral("CATEGORIA_TRAB"), f.Categoria},
            {QStringLiteral("SALARIO"), CentavosParaValor(f.Remuneracao)},
            {QStringLiteral("ENDERECO_IMPORTADO"), f.EnderecoImportado ? QStringLiteral("S") : QStringLiteral("N")},
            {QStringLiteral("ENDERECO_COMPLETO"), f.Endereco.toUpper()},
            {QStringLiteral("BAIRRO"), f.Bairro.toUpper()},
            {QStringLiteral("CIDADE"), f.Cidade.toUpper()},
            {QStringLiteral("CEP"), f.CEP},
            {QStringLiteral("ESTADO"), f.UF.toUpper()},
            {QStringLiteral("AFASTAMENTO"), afastamento},
            {QStringLiteral("MOTIVO"), motivo},
            {QStringLiteral("ATUALIZACAO_COMP"), DataDoTexto(empresa.Competencia)},
            {QStringLiteral("ORIGEM"), OrigemFuncionario(empresa.Origem)},
        };
        st_.SetSQL(sql);
        QString texto = (existe ? QStringLiteral("Modificado: ") : QStringLiteral("Inserido: ")) +
                        QStringLiteral("Importado SEFIP/DIMEP/ALTERDATA/DOMÍNIO: ");
        // The SQL text decides what is bound, so address or leave values the statement does not
        // name are neither set nor logged.
        for (const QString &nome : NomesDosParametros(sql)) {
            const QVariant &valor = valores.at(nome);
            TParam &param = st_.ParamByName(nome);
            // In Qt 6 a QVariant holding an empty QString is not null, so blank text goes to
            // SetAsString and only the invalid QVariants made above become NULL.
            if (!valor.isValid() || valor.isNull())
                param.Clear();
            else if (valor.typeId() == QMetaType::QDate)
                param.SetAsDate(valor.toDate());
            else if (valor.typeId() == QMetaType::Int)
                param.SetAsInteger(valor.toInt());
            else if (valor.typeId() == QMetaType::Double)
                param.SetAsFloat(valor.toDouble());
            else
                param.SetAsString(valor.toString());
            texto += QLatin1Char('|') + nome + QStringLiteral(" >> ") + TextoDoValor(valor);
        }
        st_.ExecQuery();
        st_.Close();

        // The insert does not set the ID, so the row is found again by its key; the log entry
        // needs that ID and is left out when no row comes back.
        st_.SetSQL(QStringLiteral("select ID from FUNCIONARIO where CLIENTEID = :CLIENTEID and %1 = :%1").arg(chaveCampo));
        st_.ParamByName(QStringLiteral("CLIENTEID")).SetAsInteger(clienteId);
        st_.ParamByName(chaveCampo).SetAsString(chave);
        st_.ExecQuery();
        const int id = st_.Eof() ? 0 : st_.FieldByName(QStringLiteral("ID")).AsInteger();
        st_.Close();
        if (id > 0)
            ClsDBDataModule->LogUserAction(tr_, kTelaFuncionarios, kFormulario, texto, id);
    }

    // New employees of the current company whose PIS found no number in the payroll system.
    int SemCodigo = 0;

private:
    TCmIBSQL st_;
    TOrvIBTransaction *tr_ = nullptr;
    // May be null, when the run has no payroll system to ask.
    ICodigosNoSistema *codigos_ = nullptr;
};

} // namespace

QString OrigemFuncionario(int origemEmpresa)
{
    switch (origemEmpresa) {
    case soDimep: return QStringLiteral("M");
    case soAlterdata: return QStringLiteral("A");
    case soDominio: return QStringLiteral("S");
    default: return QStringLiteral("I");
    }
}

// The text "000000000150000" gives 1500.0. Sources that read no pay leave the text empty, so
// SALARIO is bound as 0 and not as NULL.
double CentavosParaValor(const QString &centavos)
{
    bool ok = false;
    const int valor = centavos.trimmed().toInt(&ok);
    return ok ? valor / 100.0 : 0.0;
}

// A client that fails a check is logged and skipped while the run goes on; an exception ends the
// run and rolls back the companies already written.
bool ImportarFuncionariosSefip(const TSefip &sefip, const std::vector<TLinhaImportacaoSefip> &linhas,
                               const TImportacaoSefip &importacao)
{
    TOrvIBTransaction *tr = importacao.Transacao;
    auto log = [&](const QString &linha) {
        if (importacao.Log)
            importacao.Log(linha);
    };
    log(QStringLiteral("Importando SEFIP/DIMEP/ALTERDATA/DOMÍNIO..."));
    // A transaction that is already open is used as it stands, so earlier work in it is committed
    // or rolled back together with the import.
    if (!tr->InTransaction())
        tr->StartTransaction();
    bool sucesso = false;
    try {
        // Created inside the try, so that a failed connection takes the rollback path, and
        // declared before gravacao, which keeps a plain pointer to it.
        const std::unique_ptr<ICodigosNoSistema> codigos =
            importacao.CriarCodigos ? importacao.CriarCodigos() : nullptr;
        TGravacaoFuncionario gravacao(tr, codigos.get());
        TCmIBSQL cliente;
        cliente.SetDatabase(tr->DefaultDatabase());
        cliente.SetTransaction(tr);
        cliente.SetSQL(QStringLiteral("select IMPORTAR_DADOS, DESATIVACAO_DATA from CLIENTE where ID = :ID"));
        for (const TLinhaImportacaoSefip &linha : linhas) {
            // The destructor clears the lookup on each way out of the turn, the continue
            // statements and exceptions included, so one client's numbers cannot serve the next.
            // It is set up before Carregar to cover a failure there as well.
            struct Limpa {
                ICodigosNoSistema *codigos;
                ~Limpa()
                {
                    if (codigos)
                        codigos->Limpar();
                }
            } limpa{codigos.get()};
            if (codigos)
                codigos->Carregar(linha.Codigo);
            // An index outside the reader only empties the name at first, so that the client
            // checks can still log their refusal; the line itself is dropped after them.
            const bool indiceValido = linha.Indice >= 0 && linha.Indice < sefip.QuantidadeEmpresas();
            const QString nome = indiceValido ? sefip.GetEmpresa(linha.Indice).Nome : QString();
            cliente.ParamByName(QStringLiteral("ID")).SetAsInteger(linha.ClienteId);
            cliente.ExecQuery();
            // The values are copied out and the query closed before any continue, because the next
            // turn runs the same statement again.
            const bool encontrado = !cliente.Eof();
            const QString importarDados = encontrado ? cliente.FieldByName(QStringLiteral("IMPORTAR_DADOS")).AsString() : QString();
            // Any stored date counts as deactivated, one in the future too.
            const bool desativado = encontrado && !cliente.FieldByName(QStringLiteral("DESATIVACAO_DATA")).IsNull();
            cliente.Close();
            if (!encontrado) {
                log(QStringLiteral("[FALHA]-") + nome);
                log(QStringLiteral("    -Cliente não encontrado."));
                continue;
            }
            if (importarDados != QStringLiteral("1")) {
                log(QStringLiteral("[FALHA]-") + nome);
                log(QStringLiteral("    -Cliente não tem acesso a área restrita."));
                continue;
            }
            if (desativado) {
                log(QStringLiteral("[FALHA]-") + nome);
                log(QStringLiteral("    -Cliente está desativado."));
                continue;
            }
            if (!indiceValido)
                continue;
            // Set before the employees are written, so an accepted company without employees still
            // makes the run a success.
            sucesso = true;
            const TSefipEmpresa &empresa = sefip.GetEmpresa(linha.Indice);
            gravacao.SemCodigo = 0;
            for (const TSefipFuncionario &f : empresa.Funcionarios)
                gravacao.Gravar(empresa, f, linha.ClienteId);
            // Logged before the commit: a later failure adds the "Nada foi importado" line, which
            // then overrules the [OK] lines above it.
            log(QStringLiteral("[OK]-") + empresa.Nome);
            log(QStringLiteral("    -(%1) funcionário(s) importado(s).").arg(empresa.QuantidadeFuncionarios()));
            if (gravacao.SemCodigo > 0) {
                log(QStringLiteral("    -(%1) funcionário(s) sem matrícula no sistema de folha:").arg(gravacao.SemCodigo));
                // codigos cannot be null here, since SemCodigo grows only when a lookup exists.
                for (const QString &motivo : codigos->Motivos())
                    log(QStringLiteral("     ") + motivo);
            }
        }
        // Inside the try, so a failing commit is rolled back and reported like any other error.
        tr->CommitRetaining();
    } catch (const std::exception &e) {
        if (tr->InTransaction())
            tr->RollbackRetaining();
        // The framework's exceptions carry their text as a QString; other standard exceptions give
        // it in the local 8-bit encoding.
        const auto *ex = dynamic_cast<const Exception *>(&e);
        log(QStringLiteral("[ERRO]-Nada foi importado: ") + (ex ? ex->Message() : QString::fromLocal8Bit(e.what())));
        if (ClsDBDataModule)
            ClsDBDataModule->HandleException(nullptr, e);
        return false;
    }
    return sucesso;
}

} // namespace tarvix
