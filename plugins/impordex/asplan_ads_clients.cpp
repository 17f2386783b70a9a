// The client import of the Asplan library: every row of CadCli.DBF into CLIENTE by CODIGO.

#include <QApplication>
#include <QGuiApplication>
#include <QMap>
#include <QScreen>
#include <QWidget>

#include "framework/data/cm_ibsql.h"
#include "framework/data/schema_version_tests.h"
#include "framework/util/datecurrency.h"
#include "framework/util/orvexception.h"
#include "importers/asplan/asplan_leitores.h"
#include "importers/asplan/asplan_telefone.h"
#include "importers/core/family/cliente_auditado.h"
#include "importers/core/sources/dbf_table.h"
#include "platform/data/fields.h"
#include "plugins/impordex/asplan_ads_module.h"

namespace tarvix::impordex {

namespace {

// The plain window the client import shows while it runs (nothing else happens in it).
class TAsplanProgressWindow {
public:
    TAsplanProgressWindow()
    {
        // Widgets need a QApplication. Under a plain QCoreApplication, or with no application
        // object, window_ stays null and the import runs without a window.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        window_ = std::make_unique<QWidget>(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        window_->setWindowTitle(QStringLiteral("Importando Cadastro de Clientes"));
        window_->resize(200, 60);
        if (QScreen *screen = QGuiApplication::primaryScreen())
            window_->move(screen->geometry().center() - window_->rect().center());
        window_->show();
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TAsplanProgressWindow()
    {
        // Qt keeps override cursors on a stack, so the restore must happen only if the constructor
        // got as far as setting one.
        if (!window_)
            return;
        QGuiApplication::restoreOverrideCursor();
        window_->hide();
    }

private:
    std::unique_ptr<QWidget> window_;
};

// CLIENTE's columns that the import writes, in the order they are set.
struct TColunaCliente {
    QString Nome;
    QString Valor;
};

} // namespace

// Walks the table once. For each row it builds the column list, fits the texts to the office
// columns, compares them with the stored client, writes the audit entry and then updates or
// inserts. One transaction covers the whole table, so an error at a late row also undoes the rows
// before it.
void TdmImportacaoAsplanAds::ImportarCadastroClientes()
{
    // Lives outside the try, so the window and the wait cursor last through a rollback and go away
    // on a normal return and on an exception alike.
    TAsplanProgressWindow progress;
    LerOpcoesAsplan();
    // Declared before the try so that the catch can close it.
    std::unique_ptr<TDbfTable> cadastro;
    try {
        cadastro = AbreTabelaAsplan(DirCadastro, QStringLiteral("CadCli.DBF"), PaginaCodigo);
        office_.StartTransaction();
        const bool versao8 = ExisteVersaoBanco8(office_.Database(), office_.Transaction());
        // Every text taken from the table goes through here and is upper-cased, e-mail and web
        // addresses included.
        const auto campo = [&](const char *name) {
            return cadastro->FieldByName(QLatin1String(name))->AsString().toUpper();
        };

        // Read once before the loop, as the widths serve every row.
        const QHash<QString, int> larguras = LargurasColunasCliente(office_.Database(), office_.Transaction());
        // Two statements: atual keeps its select for the whole run and only its parameter changes,
        // while escrita gets new SQL for the generator, the insert or the update.
        TCmIBSQL atual;
        atual.SetDatabase(office_.Database());
        atual.SetTransaction(office_.Transaction());
        atual.SetSQL(QStringLiteral("select * from CLIENTE where CODIGO = :CODIGO order by ID"));
        TCmIBSQL escrita;
        escrita.SetDatabase(office_.Database());
        escrita.SetTransaction(office_.Transaction());

        for (cadastro->First(); !cadastro->Eof(); cadastro->Next()) {
            const QString codigo = campo("CL_REDUZ");
            const QString cgc = campo("CL_CGC");
            QString ddd, telefone;
            SeparaTelefoneAsplan(campo("CL_FONE"), ddd, telefone);
            // A CL_CGC of more than 11 characters, the length of a bare CPF, makes TIPOPESSOA 2; a
            // shorter or empty one makes it 1.
            QList<TColunaCliente> colunas{
                {QStringLiteral("CODIGO"), codigo},
                {QStringLiteral("CNPJ_CPF"), CompletaCNPJCPF(SomenteDigitos(cgc))},
                {QStringLiteral("TIPOPESSOA"), cgc.size() > 11 ? QStringLiteral("2") : QStringLiteral("1")},
                {QStringLiteral("IE_RG"), campo("CL_IEST")},
                {QStringLiteral("CCM"), campo("CL_IMUN")},
                {QStringLiteral("NOME"), campo("CL_NOME")},
                {QStringLiteral("ENDERECO"), campo("CL_END")},
                {QStringLiteral("NUMERO"), campo("CL_NREND")},
                {QStringLiteral("COMPLEMENTO"), campo("CL_COMPL")},
                {QStringLiteral("BAIRRO"), campo("CL_BAI")},
                {QStringLiteral("CIDADE"), campo("CL_CID")},
                {QStringLiteral("UF"), campo("CL_EST")},
                {QStringLiteral("CEP"), FormataCEP(campo("CL_CEP"))},
                {QStringLiteral("TEL"), telefone},
                {QStringLiteral("TEL_DDD"), ddd},
            };
            // CAE joins the list only when the database version test passed. The comparison, the
            // SQL text and the parameters below all follow this list, so a column added here needs
            // no other change.
            if (versao8)
                colunas.append({QStringLiteral("CAE"), campo("CD_CNAE")});
            colunas += QList<TColunaCliente>{
                {QStringLiteral("FANTASIA"), campo("CL_FANTAS")},
                {QStringLiteral("EMAIL"), campo("CL_EMAIL")},
                {QStringLiteral("PAGINA"), campo("CL_WEB")},
                {QStringLiteral("RESP"), campo("CL_CONTATP")},
                {QStringLiteral("PST_ENDERECO"), campo("CL_ENDE")},
                {QStringLiteral("PST_NUMERO"), campo("CL_NRENDE")},
                {QStringLiteral("PST_COMPLEMENTO"), campo("CL_COMPLE")},
                {QStringLiteral("PST_BAIRRO"), campo("CL_BAIE")},
                {QStringLiteral("PST_CIDADE"), campo("CL_CIDE")},
                {QStringLiteral("PST_UF"), campo("CL_ESTE")},
                {QStringLiteral("PST_CEP"), FormataCEP(campo("CL_CEPE"))},
            };
            // a text its office column cannot hold whole is adjusted to it; the audit says what it was
            QList<QPair<QString, QString>> valores;
            for (const TColunaCliente &c : colunas)
                valores.append({c.Nome, c.Valor});
            // AjustaTextosCliente changes the pairs in place and returns the audit text of what it
            // changed. The results are copied back by position, so valores must keep the order and
            // size of colunas.
            const QString cortes = AjustaTextosCliente(larguras, valores);
            for (qsizetype i = 0; i < colunas.size(); ++i)
                colunas[i].Valor = valores[i].second;
            // Built after the adjustment, so the comparison sees the values that will be written.
            // With the unadjusted texts, a value too long for its column would count as a change
            // at every import.
            QMap<QString, QString> novo;
            for (const TColunaCliente &c : colunas)
                novo.insert(c.Nome, c.Valor);

            // The first row of the code (by ID), as the client data set would find it.
            atual.Close();
            atual.ParamByName(QStringLiteral("CODIGO")).SetAsString(codigo);
            atual.ExecQuery();
            const bool existe = !atual.Eof();
            int id = 0;
            QString texto;
            if (existe) {
                id = atual.FieldByName(QStringLiteral("ID")).AsInteger();
                QString mudancas;
                // Only columns the import writes are compared; the client's other columns are
                // passed over. A NOME going from ANA to ANA LTDA adds "|NOME:ANA>>ANA LTDA" to the
                // audit text.
                for (int i = 0; i < atual.FieldCount(); ++i) {
                    const TCmIBSQLField field = atual.Fields(i);
                    const auto it = novo.constFind(field.Name());
                    if (it != novo.constEnd() && field.AsString() != it.value())
                        mudancas += QLatin1Char('|') + field.Name() + QLatin1Char(':') + field.AsString() +
                                    QStringLiteral(">>") + it.value();
                }
                if (!mudancas.isEmpty())
                    texto = QStringLiteral("Modificado(importação):") + mudancas + QLatin1Char('.');
            } else {
                // The ID is drawn before the insert because the audit entry, written first, needs
                // it. Generators stand outside transactions, so a rollback leaves a gap in the
                // numbers.
                escrita.SetSQL(QStringLiteral("select gen_id(GEN_CLIENTE_ID, 1) from RDB$DATABASE"));
                escrita.ExecQuery();
                id = escrita.Fields(0).AsInteger();
                escrita.Close();
                texto = QStringLiteral("Registro Inserido(importação):.");
            }
            atual.Close();
            if (!cortes.isEmpty())
                texto += (texto.isEmpty() ? QString() : QStringLiteral(" ")) + cortes;

            office_.GravarLogUsuario(QStringLiteral("Cadastro de Clientes"), id, texto, QStringLiteral("frmCadCliente"));
            // The host hears of inserted and modified clients only. An unchanged client has an
            // empty text, or one equal to cortes when a text was adjusted, and sends no row; its
            // update below still runs.
            if (!texto.isEmpty() && texto != cortes)
                call_.ResultRow({{QStringLiteral("CODIGO"), codigo}, {QStringLiteral("NOME"), novo.value(QStringLiteral("NOME"))}});

            QStringList nomes;
            for (const TColunaCliente &c : colunas)
                nomes << c.Nome;
            // Column names double as parameter names, so one loop can fill either statement. With
            // CODIGO and NOME alone the insert would read (ID, CODIGO, NOME) values (:ID, :CODIGO,
            // :NOME).
            if (existe) {
                QStringList sets;
                for (const QString &n : nomes)
                    sets << n + QStringLiteral(" = :") + n;
                escrita.SetSQL(QStringLiteral("update CLIENTE set ") + sets.join(QStringLiteral(", ")) +
                               QStringLiteral(" where ID = :ID"));
            } else {
                escrita.SetSQL(QStringLiteral("insert into CLIENTE (ID, ") + nomes.join(QStringLiteral(", ")) +
                               QStringLiteral(") values (:ID, :") + nomes.join(QStringLiteral(", :")) +
                               QLatin1Char(')'));
            }
            escrita.ParamByName(QStringLiteral("ID")).SetAsInteger(id);
            for (const TColunaCliente &c : colunas)
                escrita.ParamByName(c.Nome).SetAsString(c.Valor);
            try {
                escrita.ExecQuery();
            } catch (const std::exception &e) {
                // the engine's text names no client: say which one
                qWarning("Cliente %s não gravado: %s", qUtf8Printable(codigo), e.what());
                // This goes on to the outer catch, so one refused client cancels the whole import.
                RaiseOrvError(QStringLiteral("Não foi possível gravar o cliente %1.").arg(codigo));
            }
            escrita.Close();
            Importou = true;
        }
        cadastro->Close();
        office_.Commit();
    } catch (...) {
        // Null when opening the table was itself what failed.
        if (cadastro)
            cadastro->Close();
        office_.Rollback();
        throw;
    }
}

} // namespace tarvix::impordex
