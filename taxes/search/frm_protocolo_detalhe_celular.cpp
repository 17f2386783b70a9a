/*
 * Edits a portal user's two cellphones and that user's permission to sign one e-Protocolo, and
 * writes the changed cellphone columns. Carrega fills the window from the row as read,
 * MantemDigitado can then put back what was typed over an earlier reading, and OK accepts the
 * window only after the cellphones pass validation. GravaCelularesUsuario is a separate step that
 * compares the typed cellphones with the row read and writes in the caller's transaction, without
 * committing. One column table drives the loading, the comparison and the SQL, so its order is
 * shared by all of them.
 */
#include "taxes/search/frm_protocolo_detalhe_celular.h"

#include <QCheckBox>
#include <QCompleter>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <iterator>

#include "controls/buttons/cm_button.h"
#include "controls/common/digit_keys.h"
#include "controls/labels/cm_panel.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/row_set_changes.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/fb/fb_statement.h"
#include "registry/clientcfg/country_codes.h"
#include "registry/clientcfg/frm_cad_usuario_cliente.h"
#include "taxes/search/frm_protocolo_detalhe.h"

namespace tarvix {

namespace {

// The cellphone columns as the window reads and edits them.
struct TColunaCelular {
    const char *Coluna;
    // Pointers to members: the same table row finds the column's value in the user as read and in
    // the cellphones as typed.
    QString TUsuarioProtocolo::*Lido;
    QString TCelulares::*Novo;
};
// The order is a contract: index i also picks the edit in Edicoes(), numbers the SQL parameters
// and places the value in the history text. Each cellphone must stay three neighbours, country
// code first, for the kPorCelular arithmetic.
const TColunaCelular kColunasCelular[] = {
    {"SMS_COD_PAIS_1", &TUsuarioProtocolo::Pais1, &TCelulares::Pais1},
    {"SMS_DDD_1", &TUsuarioProtocolo::DDD1, &TCelulares::DDD1},
    {"SMS_TEL_1", &TUsuarioProtocolo::Tel1, &TCelulares::Tel1},
    {"SMS_COD_PAIS_2", &TUsuarioProtocolo::Pais2, &TCelulares::Pais2},
    {"SMS_DDD_2", &TUsuarioProtocolo::DDD2, &TCelulares::DDD2},
    {"SMS_TEL_2", &TUsuarioProtocolo::Tel2, &TCelulares::Tel2},
};

// i % 3 == 0 marks a country code, and i - i % 3 is the first column of the same cellphone: for i
// = 5 (SMS_TEL_2) that is 3, SMS_COD_PAIS_2.
constexpr int kPorCelular = 3; // country code, DDD, number

// A stored column as the window shows it: trimmed, an empty country code as 55.
QString ValorMostrado(const QString &stored, int coluna)
{
    // A blank column 3 gives "55", while a blank column 4, a DDD, stays empty. Both the loading
    // and the change tests go through here, so the default 55 never counts as typed.
    const QString v = stored.trimmed();
    return coluna % kPorCelular == 0 && v.isEmpty() ? QStringLiteral("55") : v;
}

} // namespace

TfrmProtocoloDetalheCelular::TfrmProtocoloDetalheCelular(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmProtocoloDetalheCelular"));
    SetCaption(QStringLiteral("Cadastrar Celulares / Trocar Permissão e-Protocolo"));
    resize(620, 300);
    auto *layout = new QVBoxLayout(pnArea);
    auto *phones = new QGroupBox(QStringLiteral(" Celulares para mensagens transacionais "), pnArea);
    auto *form = new QFormLayout(phones);
    const QStringList countries = CountryList();
    // Builds one cellphone's row. The edits and the label come by reference to pointer so that the
    // members themselves are assigned; the connected lambdas copy the pointers, because those
    // references end with the call.
    const auto phone = [&](QLineEdit *&ddi, QLineEdit *&ddd, QLineEdit *&tel, QLabel *&country, int n) {
        const QString suffix = QString::number(n);
        const auto edit = [&](const QString &name) {
            auto *e = new QLineEdit(phones);
            e->setObjectName(name + suffix);
            e->installEventFilter(this);
            return e;
        };
        ddi = edit(QStringLiteral("edDDI"));
        ddd = edit(QStringLiteral("edDDD"));
        tel = edit(QStringLiteral("edTel"));
        ddi->setMaximumWidth(70);
        ddd->setMaximumWidth(40);
        ddd->setMaxLength(2);
        // As long as its column: a longer number would only reach the database's refusal.
        tel->setMaxLength(10);
        // The list offers "code - country | continent"; choosing a line keeps its code.
        auto *completer = new QCompleter(countries, ddi);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        ddi->setCompleter(completer);
        // The code is the text before the first blank: a line starting "55 - " gives "55".
        ConnectGuarded(completer, qOverload<const QString &>(&QCompleter::activated), ddi,
                [ddi](const QString &line) { ddi->setText(line.section(QLatin1Char(' '), 0, 0)); });
        country = new QLabel(phones);
        country->setObjectName(QStringLiteral("lblPais") + suffix);
        // textChanged also fires on setText, so the country's name follows the loading as well as
        // the typing.
        ConnectGuarded(ddi, &QLineEdit::textChanged, country,
                [country](const QString &code) { country->setText(CountryText(code.trimmed())); });
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Cód. País(+)"), phones));
        row->addWidget(ddi);
        row->addWidget(country, 2);
        row->addWidget(new QLabel(QStringLiteral("DDD"), phones));
        row->addWidget(ddd);
        row->addWidget(new QLabel(QStringLiteral("Celular %1").arg(n), phones));
        row->addWidget(tel, 1);
        form->addRow(row);
    };
    phone(edDDI1, edDDD1, edTel1, lblPais1, 1);
    phone(edDDI2, edDDD2, edTel2, lblPais2, 2);
    layout->addWidget(phones);
    gbUsuario = new QGroupBox(pnArea);
    gbUsuario->setObjectName(QStringLiteral("gbUsuario"));
    auto *userBox = new QVBoxLayout(gbUsuario);
    chbPermitir = new QCheckBox(gbUsuario);
    chbPermitir->setObjectName(QStringLiteral("chbPermitir"));
    userBox->addWidget(chbPermitir);
    layout->addWidget(gbUsuario);
    layout->addStretch(1);
    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, [this] { btnOKClick(); });
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

// Sets the starting point for the later comparisons. It replaces whatever was typed, so
// MantemDigitado has to come after it.
void TfrmProtocoloDetalheCelular::Carrega(int protocoloId, const TUsuarioProtocolo &u)
{
    gbUsuario->setTitle(QStringLiteral("Usuário: ") + u.Usuario + QStringLiteral(" (") + u.Email + QLatin1Char(')'));
    chbPermitir->setText(QStringLiteral("Permitir este usuário para assinar este e-Protocolo No.: ") +
                         QString::number(protocoloId));
    chbPermitir->setChecked(u.Permitido);
    chbPermitir->setEnabled(PodeTrocarPermissao(u));
    // Why the box cannot be changed: a protocol keeps at least one user allowed to sign it.
    chbPermitir->setToolTip(chbPermitir->isEnabled() || !u.Permitido
                                ? QString()
                                : QStringLiteral("Este é o único usuário permitido a assinar este e-Protocolo: "
                                                 "permita outro usuário antes de retirar este."));
    // PermissaoAlterada compares the box with this value, not with the state of the last click:
    // checking and unchecking leaves no change.
    permitidoAntes_ = u.Permitido;
    const QList<QLineEdit *> edits = Edicoes();
    for (int i = 0; i < int(std::size(kColunasCelular)); ++i)
        edits[i]->setText(ValorMostrado(u.*kColunasCelular[i].Lido, i));
    // Each loading starts unaccepted, even if an earlier OK had set the flag.
    aceito_ = false;
}

// Merges earlier typing into a newly loaded row; lido is the row that typing was based on. With
// "111" in lido and "222" typed, an edit still showing "111" takes "222", but one now showing
// "333" keeps it, since the stored value changed meanwhile.
void TfrmProtocoloDetalheCelular::MantemDigitado(const TUsuarioProtocolo &lido, const TCelulares &celulares,
                                                 bool permitir)
{
    const QList<QLineEdit *> edits = Edicoes();
    for (int i = 0; i < int(std::size(kColunasCelular)); ++i)
        if (edits[i]->text() == ValorMostrado(lido.*kColunasCelular[i].Lido, i))
            edits[i]->setText(celulares.*kColunasCelular[i].Novo);
    // The choice returns only if the loaded permission is the one it was made against and the box
    // may still change. permitidoAntes_ is left alone, so the restored choice still counts as a
    // change.
    if (chbPermitir->isEnabled() && permitidoAntes_ == lido.Permitido)
        chbPermitir->setChecked(permitir);
}

// Must keep the order of kColunasCelular, since callers index both with the same i.
QList<QLineEdit *> TfrmProtocoloDetalheCelular::Edicoes() const
{
    return {edDDI1, edDDD1, edTel1, edDDI2, edDDD2, edTel2};
}

// Trimmed as ValorMostrado trims, so blanks around a value are no change. The initialiser follows
// the country code, DDD, number order for each cellphone.
TCelulares TfrmProtocoloDetalheCelular::Celulares() const
{
    return {edDDI1->text().trimmed(), edDDD1->text().trimmed(), edTel1->text().trimmed(),
            edDDI2->text().trimmed(), edDDD2->text().trimmed(), edTel2->text().trimmed()};
}

bool TfrmProtocoloDetalheCelular::PermissaoAlterada() const
{
    return chbPermitir->isChecked() != permitidoAntes_;
}

bool TfrmProtocoloDetalheCelular::ValidarCelulares()
{
    return ConfirmaConsistencias(this, ErrosCelulares(Celulares()));
}

// A refused validation returns without a modal result, so the window stays open with what was
// typed.
void TfrmProtocoloDetalheCelular::btnOKClick()
{
    if (!ValidarCelulares())
        return;
    aceito_ = true;
    SetModalResult(mrOk);
}

// Only the DDD and number edits are limited to digits; returning true swallows the key. The
// country code edits also have this filter installed, but their keys go on to the base class.
bool TfrmProtocoloDetalheCelular::eventFilter(QObject *watched, QEvent *event)
{
    const bool phoneEdit = watched == edDDD1 || watched == edTel1 || watched == edDDD2 || watched == edTel2;
    if (phoneEdit && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A paste, a drop or a middle click comes here as typed keys too (typed_text.h): it
        // brings digits alone, and the user's clipboard keeps what he copied.
        if (!DigitKeyPasses(*key))
            return true;
    }
    return TClsCustomDialog::eventFilter(watched, event);
}

// Returns false when there is nothing to write and true after writing. Only changed columns enter
// the update, so another workstation's change to a different column survives.
bool GravaCelularesUsuario(TOrvIBTransaction *transaction, const TUsuarioProtocolo &u, const TCelulares &c)
{
    QStringList sets, asRead;
    QList<QPair<QString, QString>> values;
    // The window shows an empty country code as 55: that 55 is no change of the user's. It is
    // written with the cellphone it goes with, when the user types that cellphone's number.
    const auto alterado = [&](int i) {
        // Compares with the value as shown, not as stored, so an empty stored country code
        // displayed as 55 is unchanged.
        return c.*kColunasCelular[i].Novo != ValorMostrado(u.*kColunasCelular[i].Lido, i);
    };
    for (int i = 0; i < int(std::size(kColunasCelular)); ++i) {
        const TColunaCelular &col = kColunasCelular[i];
        const QString lido = (u.*col.Lido).trimmed();
        const QString novo = c.*col.Novo;
        const int primeira = i - i % kPorCelular;
        // True when the DDD or number changed and a number is present. Stored country "" with a
        // new number typed writes 55 as well; clearing the number instead leaves the country
        // column as it was.
        const bool numeroDigitado = (alterado(primeira + 1) || alterado(primeira + 2)) &&
                                    !(c.*kColunasCelular[primeira + 2].Novo).isEmpty();
        const bool pais = i == primeira;
        // Skips a value equal to the stored one, then an untouched one, except the country code
        // that accompanies a typed cellphone.
        if (novo == lido || (!alterado(i) && !(pais && numeroDigitado)))
            continue;
        const QString coluna = QString::fromLatin1(col.Coluna);
        sets << QStringLiteral("%1 = cast(:N%2 as varchar(20))").arg(coluna).arg(i);
        // Stored as this window read it, or already as the user typed it.
        asRead << QStringLiteral("coalesce(trim(%1), '') in (cast(:L%2 as varchar(20)), cast(:N%2 as varchar(20)))")
                      .arg(coluna)
                      .arg(i);
        // L carries the value read and N the new one, both numbered by column, so binding by name
        // works however many columns were skipped.
        values << qMakePair(QStringLiteral("L%1").arg(i), lido) << qMakePair(QStringLiteral("N%1").arg(i), novo);
    }
    if (sets.isEmpty())
        return false;
    FbStatement st(&transaction->Handle());
    const QString update = QStringLiteral("update TARVIX_USUARIO set ") + sets.join(QStringLiteral(", "));
    st.Prepare(update + QStringLiteral(" where ID = :ID and ") + asRead.join(QStringLiteral(" and ")));
    for (const auto &v : values)
        st.SetString(v.first, v.second);
    st.SetInt64(QStringLiteral("ID"), u.TarvixUsuarioID);
    st.Execute();
    // No row matches when a changed column now holds neither value, or the row is gone: read "111"
    // and typed "222", a stored "333" is refused, while a stored "222" passes.
    if (st.RowsAffected() == 0)
        RaiseRowChanged(QStringLiteral("TARVIX_USUARIO: cellphones of portal user %1 changed by another transaction "
                                       "since they were read")
                            .arg(u.TarvixUsuarioID));
    // The login's rows under the office's other clients follow the fields the user changed.
    st.Prepare(update + QStringLiteral(" where USUARIO = :USUARIO and ID <> :ID"));
    // This statement has no L parameters: the login's other rows take the new values whatever they
    // held before.
    for (const auto &v : values)
        if (v.first.startsWith(QLatin1Char('N')))
            st.SetString(v.first, v.second);
    st.SetString(QStringLiteral("USUARIO"), u.Usuario);
    st.SetInt64(QStringLiteral("ID"), u.TarvixUsuarioID);
    st.Execute();
    // The history names the cellphones as stored, the other workstation's fields included.
    QStringList columns;
    for (const TColunaCelular &col : kColunasCelular)
        columns << QString::fromLatin1(col.Coluna);
    // Read in the same transaction, so it sees the update above; the columns come in table order,
    // which the history text relies on.
    st.Prepare(QStringLiteral("select ") + columns.join(QStringLiteral(", ")) +
               QStringLiteral(" from TARVIX_USUARIO where ID = :ID"));
    st.SetInt64(QStringLiteral("ID"), u.TarvixUsuarioID);
    st.Execute();
    const bool found = st.Fetch();
    QStringList stored;
    // Fills one text per column even for a null or a missing row, so stored[0] to stored[5] always
    // exist.
    for (int i = 0; i < columns.size(); ++i)
        stored << (!found || st.IsNull(i) ? QString() : st.AsString(i).trimmed());
    st.Close();
    // Without the data module the cellphones are still written, only with no history line. The six
    // texts go in a single arg call, so a "%1" inside a stored value is not taken for a
    // placeholder.
    if (ClsDBDataModule)
        ClsDBDataModule->LogUserAction(transaction, QStringLiteral("Cadastro de Usuários Clientes"),
                                       QStringLiteral("frmCadUsuarioCliente"),
                                       QStringLiteral("Celular1: +%1 (%2)%3 Celular2: +%4 (%5)%6")
                                           .arg(stored[0], stored[1], stored[2], stored[3], stored[4], stored[5]),
                                       u.TarvixUsuarioID);
    return true;
}

} // namespace tarvix
