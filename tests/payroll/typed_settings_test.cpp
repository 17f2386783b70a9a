// Every window that keeps a value the user types as a stored parameter (PARAMETROS.VALOR, 100
// characters): the column's length is typed and stored whole, a character more cannot be typed,
// the change is logged once stored, and a write the database refuses reaches the user in
// Portuguese with nothing logged and the old value kept; a log row it refuses keeps the value
// unstored too (the value and its log row are one save).

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "forms/core/form.h"
#include "framework/app/orv_application.h"
#include "platform/core/exception_message.h"
#include "framework/data/cm_dataset.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "payroll/writers/dlg_parametros_cuca_fresca.h"
#include "payroll/writers/dlg_parametros_horas.h"
#include "payroll_fixture.h"
#include "registry/office/frm_dados_empresa.h"
#include "support/full_length_office.h"
#include "support/message_script.h"
#include "support/typing.h"

namespace tarvix::test {
namespace {

class TypedSettingsTest : public PayrollTest {};

struct Setting {
    const char *name;       // the window and field
    const char *parameter;
    const char *module;
    const char *label;      // how a refusal names it
    const char *logForm;    // the user log's form; null: the window logs no change of it
    std::function<TForm *()> open;
    std::function<QLineEdit *(TForm *)> edit;
    std::function<void(TForm *)> save; // as the user saves: OK, or closing the window
    bool errorWindow = false;          // a refusal shows in the program's error window
    bool digits = false;               // a field of digits only (an area code)
};

template <class T>
TForm *Opened()
{
    T *form = CreateForm<T>(nullptr);
    form->Show();
    return form;
}

void ClickOk(TForm *form) { QTest::mouseClick(static_cast<TfrmDadosEmpresa *>(form)->btnOK, Qt::LeftButton); }
void CloseBox(TForm *form) { form->Close(); }

TEST_F(TypedSettingsTest, ColumnLengthStoredWholeOneMoreNotTypedAndAFailedWriteToldAndNotLogged)
{
    const auto dados = [](QLineEdit *TfrmDadosEmpresa::*edit) {
        return [edit](TForm *f) { return static_cast<TfrmDadosEmpresa *>(f)->*edit; };
    };
    const Setting settings[] = {
        {"Dados da Empresa: Email", "DADOS_EMAIL", "1", "Email", "frmDadosEmpresa", Opened<TfrmDadosEmpresa>,
         dados(&TfrmDadosEmpresa::edtEmail), ClickOk, true},
        {"Dados da Empresa: Site", "DADOS_SITE", "1", "Site", "frmDadosEmpresa", Opened<TfrmDadosEmpresa>,
         dados(&TfrmDadosEmpresa::edtSite), ClickOk, true},
        {"Dados da Empresa: C.C.M.", "DADOS_CCM", "1", "C.C.M.", "frmDadosEmpresa", Opened<TfrmDadosEmpresa>,
         dados(&TfrmDadosEmpresa::edtCCM), ClickOk, true},
        {"Dados da Empresa: DDD", "DADOS_DDD_FAX", "1", "DDD do Telefone 2", "frmDadosEmpresa",
         Opened<TfrmDadosEmpresa>, dados(&TfrmDadosEmpresa::edtDDDFax), ClickOk, true, true},
        {"Dados da Empresa: Telefone 2", "DADOS_EMP_FAX", "1", "Telefone 2", "frmDadosEmpresa",
         Opened<TfrmDadosEmpresa>, dados(&TfrmDadosEmpresa::edtFax), ClickOk, true},
        {"Cuca Fresca: pasta", "CUCAFRESCA_FOLD", "8", "Pasta de importação", nullptr,
         Opened<TfrmExportacaoApontamentoCucaFresca>,
         [](TForm *f) -> QLineEdit * { return static_cast<TfrmExportacaoApontamentoCucaFresca *>(f)->edtPastaCuca; },
         CloseBox},
        {"Domínio: descrição RPA", "DES_ATI_RPA_DOMINIO", "8", "Descrição Atividade RPA", "frmExportarApontamento",
         Opened<TfrmParametrosDominio>,
         [](TForm *f) -> QLineEdit * { return static_cast<TfrmParametrosDominio *>(f)->edDescricaoAtividadeRPA; },
         CloseBox},
    };
    // The database refuses one value, as it would any write it cannot take.
    Exec(QStringList{"create exception E_VALOR_RECUSADO 'valor recusado'",
                     "create trigger TG_RECUSA_VALOR for PARAMETROS before insert or update as begin "
                     "if (new.VALOR starting with 'RECUSADO' or new.VALOR = '999') then exception E_VALOR_RECUSADO; "
                     "end",
                     // And one line of the user log: the value it tells of goes with it.
                     "create exception E_LOG_RECUSADO 'linha do log recusada'",
                     "create trigger TG_RECUSA_LOG for USUARIO_LOG before insert as begin "
                     "if (new.LOG containing 'LOGRECUSADO' or new.LOG containing '7770777') then "
                     "exception E_LOG_RECUSADO; end"});
    const int length = TClsDBDataModule::kParamValueLength;
    ASSERT_EQ(Scalar("select f.RDB$CHARACTER_LENGTH from RDB$RELATION_FIELDS r join RDB$FIELDS f on "
                     "f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE where r.RDB$RELATION_NAME = 'PARAMETROS' and "
                     "r.RDB$FIELD_NAME = 'VALOR'")
                  .toInt(),
              length);
    const auto stored = [this](const Setting &s) {
        return module_->GetParamFor(QLatin1String(s.parameter), QString(), QLatin1String(s.module));
    };
    const auto logRows = [this] { return Scalar("select count(*) from USUARIO_LOG").toInt(); };
    const auto typeInto = [](QLineEdit *edit, const QString &text) {
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        TypeText(edit, text);
    };
    const QString typedDigits = QString(length + 1, QLatin1Char('4'));
    for (const Setting &s : settings) {
        SCOPED_TRACE(s.name);
        const QString typed = s.digits ? typedDigits : FullLengthText(QStringLiteral("Escritório Contábil São João, "
                                                                                  "Ação e Gestão "), length + 1);
        {
            TFormPtr<TForm> form(s.open());
            QLineEdit *edit = s.edit(form.get());
            typeInto(edit, typed);
            EXPECT_EQ(edit->text(), typed.left(length)) << "the 101st character is not taken";
            const int before = logRows();
            ScriptedMessages none;
            s.save(form.get());
            EXPECT_FALSE(form->isVisible());
            EXPECT_EQ(stored(s), typed.left(length));
            if (s.logForm) {
                EXPECT_GT(logRows(), before);
                EXPECT_TRUE(LogTexts(QLatin1String(s.logForm)).join(QLatin1Char('\n')).contains(typed.left(length)));
            }
            EXPECT_TRUE(none.Shown().isEmpty());
        }
        {
            TFormPtr<TForm> form(s.open());
            typeInto(s.edit(form.get()), s.digits ? QStringLiteral("999") : QStringLiteral("RECUSADO pelo banco"));
            const int before = logRows();
            const QString refusal = QStringLiteral("Não foi possível gravar \"%1\". O valor anterior foi mantido.")
                                        .arg(QString::fromUtf8(s.label));
            // As the program's event dispatch delivers the click or the close: an error reaches
            // its handler, the program's error window (a window's own box for the dialogs).
            const auto save = [&] {
                TOrvApplication::DeliverGuarded(form.get(), [&] {
                    s.save(form.get());
                    return true;
                });
            };
            if (s.errorWindow) {
                QStringList told;
                module_->OnError = [&told](const std::exception &error, const auto &) {
                    told << ExceptionMessage(error);
                };
                save();
                module_->OnError = nullptr;
                // The field by its label, then the database's own refusal in Portuguese.
                ASSERT_EQ(told.size(), 1);
                EXPECT_TRUE(told[0].startsWith(refusal)) << told[0].toStdString();
                EXPECT_TRUE(told[0].contains(QStringLiteral("recusou a gravação: valor recusado"))) << told[0].toStdString();
            } else {
                ScriptedMessages boxes;
                boxes.Expect(refusal, BoxResult::Ok);
                save();
                boxes.VerifyAllShown();
            }
            EXPECT_EQ(stored(s), typed.left(length)) << "the old value is kept";
            EXPECT_EQ(logRows(), before) << "nothing logged as changed";
            if (auto *dados = qobject_cast<TfrmDadosEmpresa *>(form.get())) {
                EXPECT_TRUE(dados->isVisible()) << "the window stays open with the typing";
                dados->btnCancel->click();
            }
        }
        if (!s.logForm)
            continue;
        // The value is written, then its log row is refused: the value is not stored either.
        {
            SCOPED_TRACE("the log row refused");
            TFormPtr<TForm> form(s.open());
            typeInto(s.edit(form.get()), s.digits ? QStringLiteral("7770777") : QStringLiteral("LOGRECUSADO pelo banco"));
            const int before = logRows();
            QStringList told;
            module_->OnError = [&told](const std::exception &error, const auto &) { told << ExceptionMessage(error); };
            ScriptedMessages boxes;
            if (!s.errorWindow)
                boxes.Expect(QStringLiteral("linha do log recusada"), BoxResult::Ok);
            TOrvApplication::DeliverGuarded(form.get(), [&] {
                s.save(form.get());
                return true;
            });
            module_->OnError = nullptr;
            boxes.VerifyAllShown();
            if (s.errorWindow) {
                ASSERT_EQ(told.size(), 1);
                EXPECT_TRUE(told[0].contains(QStringLiteral("linha do log recusada"))) << told[0].toStdString();
            }
            EXPECT_EQ(stored(s), typed.left(length)) << "the value whose log row was refused is not stored";
            EXPECT_EQ(logRows(), before);
            if (auto *dados = qobject_cast<TfrmDadosEmpresa *>(form.get()))
                dados->btnCancel->click();
        }
    }
}

// The check itself, for a value that reaches it past an edit's limit (set in code, pasted
// into a plain field): refused before anything is written.
TEST_F(TypedSettingsTest, AValueLongerThanTheColumnIsRefusedBeforeTheWrite)
{
    const QString value(TClsDBDataModule::kParamValueLength + 1, QLatin1Char('x'));
    try {
        module_->StoreTypedParamFor(QStringLiteral("DADOS_EMAIL"), QStringLiteral("Email"), value, QString(),
                                    QStringLiteral("1"));
        ADD_FAILURE() << "stored";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("O valor de \"Email\" tem 101 caracteres; o limite é 100."));
    }
    EXPECT_EQ(module_->GetParamFor(QStringLiteral("DADOS_EMAIL"), QString(), QStringLiteral("1")), QString());
    module_->StoreTypedParamFor(QStringLiteral("DADOS_EMAIL"), QStringLiteral("Email"), value.left(100), QString(),
                                QStringLiteral("1"));
    EXPECT_EQ(module_->GetParamFor(QStringLiteral("DADOS_EMAIL"), QString(), QStringLiteral("1")), value.left(100));
}

} // namespace
} // namespace tarvix::test
