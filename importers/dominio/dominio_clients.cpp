// The Domínio client import: every company of bethadba.geempre becomes or updates the client
// whose CODIGO is its number.

#include "importers/dominio/dominio_importer.h"

#include "framework/data/schema_version_tests.h"
#include "framework/util/orvutils.h"
#include "importers/clientonly/client_values.h"
#include "importers/core/family/street_types.h"

namespace tarvix {

// The street-type word of a Domínio code: 1 to 44, and 45 to 88 for the same words; 0 (and a
// text that is no number) is Avenida; anything else has no word.
QString TipoLogradouroDominio(const QString &codigo)
{
    // Blanks around the number are accepted, so " 7 " is 7, while an empty text fails to convert
    // and is treated as 0.
    bool ok = false;
    int code = codigo.trimmed().toInt(&ok);
    if (!ok)
        code = 0;
    if (code == 0)
        code = 4;
    // The second range is shifted onto the first: 45 becomes 1 and 88 becomes 44.
    if (code > 44 && code <= 88)
        code -= 44;
    // This catches negative codes and those above 88, which the shift leaves alone; 89 gives an
    // empty string.
    if (code < 1 || code > 44)
        return QString();
    return TipoLogradouroNumerado(code);
}

std::vector<TClienteOrigem> TdmImportacaoDominio::LeClientes()
{
    // The order matters: the options describe the data source, which must be in place before the
    // connection is opened.
    ReadOptions();
    CriaDSNSQLAnywhere();
    ConectaDominio();
    // The guard disconnects on a normal return and on an exception alike. It is declared before
    // the two queries, so they are destroyed first, while the connection is still open.
    struct Disconnect {
        TdmImportacaoDominio *self;
        ~Disconnect() { self->DesconectaDominio(); }
    } disconnect{this};

    const bool esquemaNovo = ExisteVersaoBanco8(Database(), Transacao());
    TSqlSourceQuery CLIENTES;
    CLIENTES.SetConnection(ADOConnection.get());
    CLIENTES.SetSQL(QStringLiteral("select geempre.*, (select cid.nome_municipio from bethadba.gemunicipio cid where "
                                   "cid.codigo_municipio = geempre.codigo_municipio  ) from bethadba.geempre order by "
                                   "geempre.codi_emp "));
    // One query object serves every company that needs it, with only its parameter changing. The
    // descending order puts the highest i_filiais first, and only that row is read.
    TSqlSourceQuery cei;
    cei.SetConnection(ADOConnection.get());
    cei.SetSQL(QStringLiteral("select cgc from bethadba.fofiliais where codi_emp = :codi_emp and tipo_insc = 3 "
                              "order by i_filiais desc"));

    std::vector<TClienteOrigem> clientes;
    for (CLIENTES.Open(); !CLIENTES.Eof(); CLIENTES.Next()) {
        const auto v = [&](const char *name) { return CLIENTES.FieldByName(QLatin1String(name))->AsString().toUpper(); };
        TClienteOrigem c;
        c.CODIGO = v("codi_emp");
        const QString documento = OnlyDigits(v("cgce_emp"));
        // Type "1" is the default; only a valid CNPJ turns it into "2".
        QString tipo = QStringLiteral("1");
        QString cnpjCpf;
        QString ci;
        bool temCi = false;
        // A 14-digit number must also pass the CNPJ check. If it fails, the company is handled
        // like one with no document, through the last branch.
        if (documento.size() == 14 && IsValidCNPJ(documento)) {
            tipo = QStringLiteral("2");
            cnpjCpf = documento;
        } else if (documento.size() == 11) {
            cnpjCpf = documento;
        } else {
            // With neither a CNPJ nor an 11-digit number, the document comes from cpf_leg_emp, and
            // the type stays "1".
            cnpjCpf = OnlyDigits(v("cpf_leg_emp"));
            if (esquemaNovo) {
                // Set before the lookup, so a company with no matching row still hands over CI, as
                // an empty text. Only a failed lookup clears the flag and leaves the column out.
                temCi = true;
                try {
                    DefineCodigoEmpresa(cei.Params().ParamByName(QStringLiteral("codi_emp")), c.CODIGO);
                    cei.Open();
                    if (!cei.Eof())
                        ci = cei.FieldByName(QStringLiteral("cgc"))->AsString().toUpper();
                } catch (const std::exception &) {
                    // a company without a readable CEI keeps the client's CI
                    temCi = false;
                }
                // Standing after the try block, this closes the query on success and failure
                // alike, ready for the next company's parameter.
                cei.Close();
            }
        }
        // The name from the municipality table wins; the company's own city text is used only when
        // that is empty.
        QString cidade = v("nome_municipio");
        if (cidade.isEmpty())
            cidade = v("cida_emp");
        Coluna(c, QStringLiteral("CNPJ_CPF"), cnpjCpf);
        Coluna(c, QStringLiteral("TIPOPESSOA"), tipo);
        Coluna(c, QStringLiteral("IE_RG"), v("iest_emp"));
        Coluna(c, QStringLiteral("CCM"), v("imun_emp"));
        Coluna(c, QStringLiteral("NOME"), v("razao_emp"));
        Coluna(c, QStringLiteral("FANTASIA"), v("fantasia_emp"));
        // The street-type word does not pass through `v`, so the joined text is upper-cased again.
        Coluna(c, QStringLiteral("ENDERECO"),
               (TipoLogradouroDominio(v("tipo_end_emp")) + QLatin1Char(' ') + v("ende_emp")).toUpper());
        Coluna(c, QStringLiteral("NUMERO"), v("nume_emp"));
        Coluna(c, QStringLiteral("COMPLEMENTO"), v("comp_emp"));
        Coluna(c, QStringLiteral("BAIRRO"), v("bair_emp"));
        Coluna(c, QStringLiteral("CIDADE"), cidade);
        Coluna(c, QStringLiteral("UF"), v("esta_emp"));
        Coluna(c, QStringLiteral("CEP"), OnlyDigits(v("cepe_emp")));
        Coluna(c, QStringLiteral("TEL"), v("fone_emp"));
        Coluna(c, QStringLiteral("TEL_DDD"), v("dddf_emp"));
        Coluna(c, QStringLiteral("EMAIL"), v("email_emp"));
        Coluna(c, QStringLiteral("PAGINA"), v("site_emp"));
        Coluna(c, QStringLiteral("RESP"), v("rleg_emp"));
        Coluna(c, QStringLiteral("RG_RESP"), v("rg_resp_emp"));
        // CAE and CI are given only when the registry's schema passed the version test above.
        if (esquemaNovo) {
            Coluna(c, QStringLiteral("CAE"), v("i_cnae20"));
            if (temCi)
                Coluna(c, QStringLiteral("CI"), ci);
        }
        clientes.push_back(c);
    }
    return clientes;
}

} // namespace tarvix
