// The CNPJ lookup's replies into the two windows that ask (the client register and the office's
// company data), through a loopback service: a reply about another company, or with no usable
// name, changes nothing and says so; a value of the wrong type or form, or longer than its
// column, leaves its field as it was and is listed; the rest is filled and stored.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "framework/data/cm_dataset.h"
#include "platform/data/fields.h"
#include "registry/clients/cnpj_fill.h"
#include "registry/clients/cnpj_lookup.h"
#include "registry/clients/frm_cad_cliente.h"
#include "registry/office/frm_dados_empresa.h"
#include "support/local_http_server.h"
#include "support/message_script.h"
#include "tests/forms/core/modal_script.h"
#include "tests/registry/support/registry_modules_fixture.h"

namespace tarvix::test {
namespace {

// The reply's fields and the columns each window fills from them.
const char *const kReplyFields[] = {"nome", "fantasia", "logradouro", "numero", "complemento", "bairro", "municipio",
                                    "uf", "cep"};

// One window's side of the test: the same cases run over both, and what a reply field should do is
// decided by whether `columns` has it. A reply field with no entry, such as fantasia for the
// company data, is neither read nor expected there.
struct Window {
    const char *name;
    // Held apart from `columns` because no reply may change it: it is selected and compared after
    // the other columns.
    const char *cnpjColumn;
    // QMap iterates in key order, so the select list, the values read before and the values
    // expected line up by position without a list of their own.
    QMap<QString, QString> columns; // reply field -> column
};

// Each test gets a fresh loopback server and two rows with the same old address, so one set of
// cases serves both windows. The lookup finds the server through the stored service option.
class CnpjFillTest : public RegistryModulesTest {
protected:
    void SetUp() override
    {
        RegistryModulesTest::SetUp();
        // The address is known only once the server exists, so it is stored here, after the base
        // fixture is up and before a window can ask.
        Store(kCnpjServiceOption, QString::fromLatin1(server_.BaseUrl()) + QStringLiteral("/cnpj/"));
        ResetRows();
    }
    // Puts both rows back to their old values. It runs before the test and again after each
    // company case, because that window's OK button stores what was filled.
    void ResetRows()
    {
        // The deletes come first so that ID 1 is free for the inserts on a repeated call. The
        // company table is emptied whole, while of the clients only row 1 goes.
        Exec({"delete from CLIENTE where ID = 1", "delete from DADOS_EMPRESA",
              "insert into DADOS_EMPRESA (ID, RAZAO_SOCIAL, CNPJ, ENDERECO, NUMERO, COMPLEMENTO, BAIRRO, CIDADE, UF, "
              "CEP) values (1, 'ESCRITÓRIO ANTIGO LTDA', '11222333000181', 'RUA VELHA', '7', 'SALA 1', 'GONZAGA', "
              "'SANTOS', 'SP', '11010-140')",
              "insert into CLIENTE (ID, CODIGO, NOME, FANTASIA, TIPOPESSOA, CNPJ_CPF, ENDERECO, NUMERO, COMPLEMENTO, "
              "BAIRRO, CIDADE, UF, CEP) values (1, '00000007', 'ESCRITÓRIO ANTIGO LTDA', 'ANTIGO', 2, "
              "'11222333000181', 'RUA VELHA', '7', 'SALA 1', 'GONZAGA', 'SANTOS', 'SP', '11010-140')"});
    }

    LocalHttpServer server_;
};

// A reply that every rule accepts. Each value differs from the old row's, so a filled field can't
// be taken for a kept one; only the CNPJ is the same, here with its mask. A case changes just what
// it is about.
QJsonObject GoodReply()
{
    return QJsonObject{{"status", "OK"},           {"cnpj", "11.222.333/0001-81"}, {"nome", "PADARIA NOVA LTDA"},
                       {"fantasia", "NOVA"},       {"logradouro", "AV BRASIL"},    {"numero", "1000"},
                       {"complemento", "LOJA 2"},  {"bairro", "JARDIM"},           {"municipio", "CAMPINAS"},
                       {"uf", "RJ"},               {"cep", "13.010-111"}};
}

// One change to the good reply and what must come of it. A field named in neither `leftOut` nor
// `filled` is expected to hold what was sent.
struct Case {
    const char *name;
    // The length function is handed in because the limit belongs to the open window's dataset, and
    // the two windows may have different ones.
    std::function<void(QJsonObject &, const std::function<int(const char *)> &)> change; // gets the column length
    const char *unchanged;      // the whole row stays, with this box; null: filled
    QStringList leftOut;        // reply fields left as they were
    // Each entry is looked for as a part of the box's text, so a beginning such as "Endereço: tem
    // " is enough and the lengths need not be written here.
    QStringList listed;         // lines of the warning
    QMap<QString, QString> filled = {}; // reply fields filled otherwise than sent, with what they hold
};

TEST_F(CnpjFillTest, RepliesFillOnlyValuesOfTheirFormInBothWindows)
{
    // 50 characters, doubled below to 100, so it can pass or exactly meet a column of up to 100.
    // The accented letters make a count of UTF-8 bytes differ from a count of characters.
    const QString over = QStringLiteral("AVENIDA DOS BANDEIRANTES SÃO JOÃO DA BOA VISTA ÇÃ ");
    const Case cases[] = {
        {"another CNPJ", [](QJsonObject &r, auto) { r["cnpj"] = "11.444.777/0001-61"; },
         "respondeu com o CNPJ 11.444.777/0001-61, diferente do consultado (11.222.333/0001-81). Nenhum campo foi "
         "alterado.", {}, {}},
        {"no CNPJ", [](QJsonObject &r, auto) { r.remove("cnpj"); }, "não informou o CNPJ consultado", {}, {}},
        {"a number for the CNPJ", [](QJsonObject &r, auto) { r["cnpj"] = 11222333000181.0; },
         "não informou o CNPJ consultado", {}, {}},
        {"a number for the name", [](QJsonObject &r, auto) { r["nome"] = 12345; }, "não trouxe a razão social", {}, {}},
        {"an object for the name", [](QJsonObject &r, auto) { r["nome"] = QJsonObject{{"a", 1}}; },
         "não trouxe a razão social", {}, {}},
        {"missing fields",
         [](QJsonObject &r, auto) {
             // Fantasia is left out as well but has no line in the list below, so the test doesn't
             // settle whether its absence is reported.
             for (const char *f : {"logradouro", "bairro", "cep", "fantasia"})
                 r.remove(QLatin1String(f));
         },
         nullptr, {"logradouro", "bairro", "cep", "fantasia"},
         {"Endereço: não veio na resposta.", "Bairro: não veio na resposta.", "CEP: não veio na resposta."}},
        {"numbers for texts",
         [](QJsonObject &r, auto) {
             r["numero"] = 120;
             // Turned into text, this would be a CEP of 8 digits, so only the check of the JSON
             // type can keep it out.
             r["cep"] = 13010111;
             r["uf"] = 35;
         },
         nullptr, {"numero", "uf", "cep"},
         {"Número: a resposta não trouxe um texto.", "UF: a resposta não trouxe um texto.",
          "CEP: a resposta não trouxe um texto."}},
        {"objects and lists for texts",
         [](QJsonObject &r, auto) {
             r["municipio"] = QJsonObject{{"nome", "CAMPINAS"}};
             r["complemento"] = QJsonArray{1, 2};
         },
         nullptr, {"complemento", "municipio"},
         {"Complemento: a resposta não trouxe um texto.", "Cidade: a resposta não trouxe um texto."}},
        {"texts over their column",
         [over](QJsonObject &r, const std::function<int(const char *)> &length) {
             // One character too many: for a column of 60, 60 characters and then "Ç" make 61, and
             // the field must keep its old value instead of taking a cut one.
             r["logradouro"] = (over + over).left(length("logradouro")) + QStringLiteral("Ç");
             // For a column of 60, 59 characters and then "Ç" make 60. The accented letter comes
             // last, so a limit counted in bytes or one short would show.
             r["bairro"] = (over + over).left(length("bairro") - 1) + QStringLiteral("Ç"); // at its length: stored whole
         },
         nullptr, {"logradouro"}, {"Endereço: tem "}},
        {"a UF and a CEP out of form",
         [](QJsonObject &r, auto) {
             // The last two cases of form: three letters where a UF has two, and three digits
             // where a CEP has 8.
             r["uf"] = "SPX";
             r["cep"] = "123";
         },
         nullptr, {"uf", "cep"}, {"UF: \"SPX\" não é uma UF.", "CEP: \"123\" não é um CEP de 8 dígitos."}},
        {"a CEP with letters", [](QJsonObject &r, auto) { r["cep"] = "13010-11X"; }, nullptr, {"cep"},
         {"CEP: \"13010-11X\" não é um CEP de 8 dígitos."}},
        {"characters the database cannot store",
         [](QJsonObject &r, auto) {
             // The emoji takes two UTF-16 units, so the message must quote the pair whole. Unlike
             // a name of the wrong type, which refuses the reply, this one only leaves the name as
             // it was while the other fields are filled.
             r["nome"] = QStringLiteral("ÔMEGA 😀 COMÉRCIO LTDA");
             r["bairro"] = QStringLiteral("CENTRO ✓");
         },
         nullptr, {"nome", "bairro"},
         {"o caractere \"😀\" não pode ser gravado no banco de dados.",
          "Bairro: o caractere \"✓\" não pode ser gravado no banco de dados."}},
        // As typing takes them: what cannot be typed is left out and said, by its code.
        {"control characters",
         [](QJsonObject &r, auto) {
             // Here the fields are filled, not left out, but the box still comes up. The codes are
             // listed in the order they stand in the text, so "\r\n" reads 13 and 10.
             r["fantasia"] = QStringLiteral("NOVA\tPADARIA");
             r["logradouro"] = QStringLiteral("AV\a BRASIL\n");
             r["bairro"] = QStringLiteral("JARDIM\r\nCENTRO");
             r["complemento"] = QStringLiteral("LOJA\x7f 2");
             // The zero is joined on as a QChar because "\0" followed by "00" in one literal would
             // be read as a single octal escape.
             r["numero"] = QString(QStringLiteral("10")) + QChar(0) + QStringLiteral("00");
         },
         nullptr, {},
         {"Fantasia: preenchido sem o caractere de controle 9.",
          "Endereço: preenchido sem os caracteres de controle 7 e 10.",
          "Bairro: preenchido sem os caracteres de controle 13 e 10.",
          "Complemento: preenchido sem o caractere de controle 127.",
          "Número: preenchido sem o caractere de controle 0."},
         {{"fantasia", "NOVAPADARIA"}, {"logradouro", "AV BRASIL"}, {"bairro", "JARDIMCENTRO"},
          {"complemento", "LOJA 2"}, {"numero", "1000"}}},
        {"an invisible character the database cannot store",
         [](QJsonObject &r, auto) { r["municipio"] = QStringLiteral("CAMPI\u200bNAS"); }, nullptr, {"municipio"},
         {"Cidade: o caractere invisível U+200B não pode ser gravado no banco de dados."}},
        {"all in order", [](QJsonObject &, auto) {}, nullptr, {}, {}},
    };
    // The company data has no fantasia column, so the cases about that field expect nothing of it
    // there.
    const Window windows[] = {
        {"Dados da Empresa", "CNPJ",
         {{"nome", "RAZAO_SOCIAL"}, {"logradouro", "ENDERECO"}, {"numero", "NUMERO"}, {"complemento", "COMPLEMENTO"},
          {"bairro", "BAIRRO"}, {"municipio", "CIDADE"}, {"uf", "UF"}, {"cep", "CEP"}}},
        {"Cadastro de Clientes", "CNPJ_CPF",
         {{"nome", "NOME"}, {"fantasia", "FANTASIA"}, {"logradouro", "ENDERECO"}, {"numero", "NUMERO"},
          {"complemento", "COMPLEMENTO"}, {"bairro", "BAIRRO"}, {"municipio", "CIDADE"}, {"uf", "UF"}, {"cep", "CEP"}}},
    };
    for (const Window &w : windows) {
        const bool empresa = QLatin1String(w.name) == u"Dados da Empresa";
        const QString table = empresa ? QStringLiteral("DADOS_EMPRESA") : QStringLiteral("CLIENTE");
        // Built from the map so that column i of the row is entry i of `columns`, with the CNPJ
        // last. The checks below count on this order.
        QString select = QStringLiteral("select ");
        for (const QString &column : w.columns)
            select += column + QStringLiteral(", ");
        select += QLatin1String(w.cnpjColumn) + QStringLiteral(" from ") + table + QStringLiteral(" where ID = 1");
        // Read once for all the cases of a window, which holds only while every case leaves the
        // stored row as it found it.
        const QVariantList before = Rows(select).value(0);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(w.name) + ": " + c.name);
            TFormPtr<TfrmDadosEmpresa> dados;
            TFormPtr<TfrmCadCliente> cliente;
            TDataSet *ds = nullptr;
            QWidget *button = nullptr;
            if (empresa) {
                dados.reset(CreateForm<TfrmDadosEmpresa>(nullptr));
                dados->Show();
                ds = common_->DADOS_EMPRESA;
                button = dados->btnReceita;
            } else {
                // The client register needs more steps than the company data: its loader must have
                // finished before row 1 can be located, and "Modify" puts the row in edit. The
                // company window is expected to be in edit as soon as it is shown.
                cliente.reset(CreateForm<TfrmCadCliente>(nullptr));
                cliente->Show();
                cliente->WaitForLoader();
                ds = common_->CLIENTE;
                ASSERT_TRUE(ds->Locate(QStringLiteral("ID"), 1, {}));
                QTest::mouseClick(cliente->bbtModify, Qt::LeftButton);
                button = cliente->btnReceita;
            }
            // The fill writes into the dataset's current row, so a case that isn't in edit would
            // prove nothing and stops here.
            ASSERT_TRUE(ds->State() == dsEdit) << int(ds->State());
            QJsonObject reply = GoodReply();
            // Runs only now because the length function reads the field sizes from `ds`. It may be
            // asked only for fields both windows have, as logradouro and bairro are.
            c.change(reply, [&](const char *field) { return ds->FieldByName(w.columns.value(QLatin1String(field)))->Size(); });
            server_.SetReply(200, QJsonDocument(reply).toJson());
            ScriptedMessages boxes;
            if (c.unchanged)
                boxes.Expect(QString::fromUtf8(c.unchanged), BoxResult::Ok);
            // A warning is due only if this window has at least one of the fields left out or
            // filled otherwise. The expected box must be scripted before the click, since it comes
            // up while the click is being handled.
            const bool warned = !c.unchanged && [&] {
                for (const QString &f : c.leftOut + c.filled.keys())
                    if (w.columns.contains(f))
                        return true;
                return false;
            }();
            if (warned)
                boxes.Expect(QStringLiteral("A consulta do CNPJ preencheu os demais campos"), BoxResult::Ok);
            QTest::mouseClick(button, Qt::LeftButton);
            boxes.VerifyAllShown();
            // Reads as (unchanged or warned) ? 1 : 0, so a reply in order must pass without any
            // box.
            ASSERT_EQ(boxes.Shown().size(), c.unchanged || warned ? 1 : 0);
            for (const QString &line : c.listed) {
                // The company window has no such field, so its warning isn't asked for that line.
                if (empresa && line.startsWith(QLatin1String("Fantasia:")))
                    continue;
                if (warned) {
                    EXPECT_TRUE(boxes.Shown().at(0).Text.contains(line)) << boxes.Shown().at(0).Text.toStdString();
                }
            }

            // On screen, then stored: the row's fields are what the rule lets in.
            int i = 0;
            QVariantList expected;
            for (auto it = w.columns.cbegin(); it != w.columns.cend(); ++it, ++i) {
                const bool kept = c.unchanged || c.leftOut.contains(it.key());
                const QString now = ds->FieldByName(it.value())->AsString();
                // Kept fields hold the old row's value and cleaned ones what the case names. The
                // CEP is written in the column's form, so "13.010-111" becomes "13010-111"; the
                // rest is as sent.
                const QString want = kept                        ? before.at(i).toString()
                                     : c.filled.contains(it.key()) ? c.filled.value(it.key())
                                     : it.key() == u"cep"          ? QStringLiteral("13010-111")
                                                                   : reply.value(it.key()).toString();
                EXPECT_EQ(now, want) << it.value().toStdString();
                expected << want;
            }
            // Digits only, as before the lookup: the reply's masked CNPJ must not be written over
            // it.
            EXPECT_EQ(ds->FieldByName(QLatin1String(w.cnpjColumn))->AsString(), QStringLiteral("11222333000181"));
            expected << QStringLiteral("11222333000181");
            if (empresa) {
                QTest::mouseClick(dados->btnOK, Qt::LeftButton);
                EXPECT_FALSE(dados->isVisible());
                QVariantList stored = Rows(select).value(0);
                // The expected values are strings, so the stored ones are made strings too before
                // the lists are compared.
                for (QVariant &v : stored)
                    v = v.toString();
                EXPECT_EQ(stored, expected);
                ResetRows();
            } else {
                // Only the company case goes on to the database. Here the edit is dropped before
                // closing, so row 1 stays as `before` has it for the next case.
                ds->Cancel();
                cliente->Close();
            }
        }
    }
}

} // namespace
} // namespace tarvix::test
