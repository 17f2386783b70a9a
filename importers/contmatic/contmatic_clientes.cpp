// The client import of the Contmatic company register (CADGW with its dated settings CADGWSLD)
// into CLIENTE: one client per company, matched by code, inserted when new and updated when
// present, each written row audited; one transaction for the whole register.
#include <QStringList>

#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/schema_version_tests.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/util/orvutils.h"
#include "importers/contmatic/dm_importacao.h"
#include "importers/core/family/cliente_auditado.h"
#include "importers/core/family/street_types.h"
#include "registry/core/options.h"

namespace tarvix {

namespace {

// The columns written, with their widths (a longer value is cut, as the register's edits do).
struct Coluna {
    // Compared by exact text in the set helper of ImportaClientes; a name that is not in the table
    // adds nothing to the row and raises no error.
    const char *name;
    int width; // 0: not text
};
// Serves twice: it gives the column list handed to TClienteAuditado and the width at which each
// text is cut. A new column needs an entry here as well as its set call.
const Coluna kColunas[] = {
    {"CODIGO", 8},      {"NOME", 50},   {"FANTASIA", 50}, {"CNPJ_CPF", 15}, {"TIPOPESSOA", 0}, {"IE_RG", 20},
    {"RESP", 35},       {"RG_RESP", 10}, {"CCM", 20},      {"ENDERECO", 40}, {"NUMERO", 10},    {"COMPLEMENTO", 30},
    {"BAIRRO", 40},     {"CIDADE", 40}, {"UF", 2},        {"TEL_DDD", 3},   {"CEP", 9},        {"TEL", 9},
    {"EMAIL", 50},      {"PAGINA", 50}, {"CAE", 20},      {"DESATIVACAO_DATA", 0}, {"DESATIVACAO_PORID", 0},
};

} // namespace

QString SeparaTipoLogradouro(const QString &n4Extra)
{
    bool ok = false;
    // Empty or non-numeric text fails the conversion and, like 0 or 45, gives "Outro"; only 1 to
    // 44 reach the numbered list.
    const int code = n4Extra.trimmed().toInt(&ok);
    if (!ok || code < 1 || code > 44)
        return QStringLiteral("Outro");
    return TipoLogradouroNumerado(code);
}

// Settings are read first, then the whole walk over CADGW is passed as a callable to
// ExecutaImportacaoClientes. For each company with a code, up to three CADGWSLD records are looked
// up, a row of column and value pairs is built, and the audited writer stores it.
void TdmImportacao::ImportaClientes()
{
    TOption options;
    ReadOptionsFrom(options, [](const QString &name) {
        return ClsDBDataModule->GetParamFor(name, QString(), QStringLiteral("8"));
    });
    // Only the exact text "T" switches this on; an empty or different value leaves it off. The
    // next setting works the same way.
    const bool tipoLogradouro =
        ClsDBDataModule->GetParamFor(QStringLiteral("TIPO_LOG_CONT"), QString(), QStringLiteral("8")) == QLatin1String("T");
    const bool dataEncerramento =
        ClsDBDataModule->GetParamFor(QStringLiteral("DATA_ENC_CONT"), QString(), QStringLiteral("8")) == QLatin1String("T");
    Arquivos.SetBase(options.Contmatic.DIR_EXEC);
    TBtrieveTable &cadgw = Arquivos.Tabela(TContmaticArquivos::CADGW);
    TBtrieveTable &sld = Arquivos.Tabela(TContmaticArquivos::CADGWSLD);

    ExecutaImportacaoClientes([&] {
        // Closes both tables however the callable ends, by return or by exception. It is set up
        // before the first Open so that a failed opening is covered too.
        struct Fecha {
            TBtrieveTable &cadgw, &sld;
            ~Fecha()
            {
                sld.Close();
                cadgw.Close();
            }
        } fecha{cadgw, sld};
        const QString shared = Arquivos.PastaGeral();
        cadgw.SetDatabaseName(shared);
        cadgw.Open();
        cadgw.SetIndexNumber(1);
        sld.SetDatabaseName(shared);
        try {
            sld.Open();
        } catch (const std::exception &) {
            // read again at the first lookup, where its error ends the run
        }
        // Decides twice about CAE: whether the writer is told of the column and whether the row
        // carries it. Both must follow this one value, or row and column list disagree.
        const bool versao8 = ExisteVersaoBanco8(Database(), Transacao());
        QStringList names;
        for (const Coluna &c : kColunas)
            if (versao8 || QLatin1String(c.name) != QLatin1String("CAE"))
                names << QLatin1String(c.name);
        TClienteAuditado gravador(Database(), Transacao(), names);

        int position = 0;
        for (cadgw.First(); !cadgw.Eof(); cadgw.Next()) {
            const auto text = [&](const char *name) { return cadgw.FieldByName(QLatin1String(name))->AsString(); };
            const QString apelido = text("Apelido");
            const QString codigo = apelido.trimmed().toUpper();
            // Reported before the blank code is skipped, so the position counts register rows, not
            // clients written.
            Progresso(position++, 0, codigo);
            if (codigo.isEmpty())
                continue;
            // Reached unopened only when the first attempt failed. A register without a single
            // usable code therefore finishes without CADGWSLD.
            if (!sld.Active())
                sld.Open(); // raises the file's own error
            // The key pairs the untrimmed Apelido with a record key on index 0, after any earlier
            // range is lifted. A hit leaves sld on the found record, so its fields must be read
            // before the next lookup moves it.
            const auto lookup = [&](const QString &key) {
                sld.CancelRange();
                sld.SetIndexNumber(0);
                return sld.FindKey({apelido, key});
            };
            const auto sldText = [&](const char *name) { return sld.FieldByName(QLatin1String(name))->AsString(); };
            QString fantasia, email, pagina, rgResp;
            if (lookup(QStringLiteral("AC119010101###")))
                fantasia = sldText("X2").toUpper();
            if (lookup(QStringLiteral("EMAIL19010101#")))
                email = sldText("X1").trimmed() + sldText("X2").trimmed();
            if (lookup(QStringLiteral("ACC19010101###"))) {
                const QString x3 = sldText("X3Extra");
                // With X3Extra "A" and an address "B" already found, the result is "A;B"; a blank
                // X3Extra leaves "B" alone.
                if (email.isEmpty())
                    email = x3;
                else if (!x3.trimmed().isEmpty())
                    email = x3.trimmed() + QLatin1Char(';') + email;
                pagina = sldText("X4Extra");
                rgResp = sldText("X5Extra");
            } else {
                email.clear(); // an address without its companion record is not taken
            }
            sld.CancelRange();

            QList<QPair<QString, QString>> row;
            const auto set = [&](const char *name, const QString &value) {
                for (const Coluna &c : kColunas)
                    if (QLatin1String(c.name) == QLatin1String(name))
                        row.append({QLatin1String(name), c.width ? value.left(c.width) : value});
            };

            const QString cgc = OnlyDigits(text("Cgc")), cpf = OnlyDigits(text("Cpf"));
            // A 14-digit Cgc always means a company. So does an empty Cpf, even if the Cgc is
            // short or missing; a person needs a filled Cpf and no full Cgc.
            const bool juridica = cgc.size() == 14 || cpf.isEmpty();
            set("CODIGO", codigo);
            set("CNPJ_CPF", juridica ? cgc : cpf);
            set("TIPOPESSOA", juridica ? QStringLiteral("2") : QStringLiteral("1"));
            set("IE_RG", text("Inscest").toUpper());
            set("CCM", text("Ccm").toUpper());
            set("NOME", text("RazaoSocial").toUpper());
            // FANTASIA, EMAIL and PAGINA are left out of the row when empty, while the other
            // texts, such as RG_RESP, are sent even so.
            if (!fantasia.isEmpty())
                set("FANTASIA", fantasia);
            if (!email.isEmpty())
                set("EMAIL", email);
            if (!pagina.isEmpty())
                set("PAGINA", pagina);
            // With the setting on, an unknown code still puts "OUTRO " before the street. The
            // prefix counts towards the 40 characters of ENDERECO.
            const QString prefix = tipoLogradouro ? SeparaTipoLogradouro(text("N4Extra")).toUpper() + QLatin1Char(' ') : QString();
            set("ENDERECO", prefix + text("Endereco").toUpper());
            set("NUMERO", text("NoCasa").toUpper());
            set("COMPLEMENTO", text("ComplCasa").toUpper());
            set("BAIRRO", text("Bairro").toUpper());
            set("CIDADE", text("Cidade").toUpper());
            set("UF", text("UF").toUpper());
            set("CEP", text("Cep").toUpper());
            // a leading trunk zero ("011 ...") is no part of the area code
            QString phone = OnlyDigits(text("FoneResp"));
            // "01133334444" loses its zero and becomes "1133334444". Stopping at ten digits leaves
            // a shorter number that starts with zero untouched.
            while (phone.size() > 10 && phone.startsWith(QLatin1Char('0')))
                phone.remove(0, 1);
            // Fewer than ten digits are taken as a number without area code. Otherwise the first
            // two digits are split off: "1133334444" gives "11" and "33334444", and eleven digits
            // leave nine, just the width of TEL.
            if (phone.size() < 10) {
                set("TEL", phone);
                set("TEL_DDD", QString());
            } else {
                set("TEL_DDD", QString::number(phone.left(2).toInt()));
                set("TEL", phone.mid(2));
            }
            set("RESP", text("NomeResp").toUpper());
            set("RG_RESP", rgResp);
            if (dataEncerramento) {
                // The end date is read from NumContFgts, day first: "31/12/2020" gives 31 December
                // 2020. Content that forms no date is ignored, and no deactivation is set.
                const QString end = text("NumContFgts");
                const QDate date(end.mid(6, 4).toInt(), end.mid(3, 2).toInt(), end.mid(0, 2).toInt());
                if (date.isValid()) {
                    set("DESATIVACAO_DATA", date.toString(Qt::ISODate));
                    set("DESATIVACAO_PORID", QString::number(ClsDBDataModule->CmSQLGlobals()->UsuarioID()));
                }
            }
            if (versao8)
                set("CAE", text("Cae").toUpper());

            gravador.Grava(row);
            // Set only after a row was written, so a run that skips every row does not set it.
            Importou = true;
        }
    });
}

} // namespace tarvix
