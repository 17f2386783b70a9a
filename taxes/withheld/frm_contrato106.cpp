/*
 * Drives the dialog that loads an invoice file, lists the withheld-tax sums from it and imports
 * the ticked ones. CarregaArquivo lets the data module dm_ read the file into DATA, then copies
 * each sum into one row of ListFatura. A hidden last column carries the sum's ID, and that ID
 * leads from a row back to its sum, both when a tick is judged and when the import collects its
 * list. The flag loaded_ is true only between a finished load and the next load or close, and the
 * tick rule applies only while it is set.
 */
#include "taxes/withheld/frm_contrato106.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "controls/simple/cm_check_box.h"
#include "controls/simple/cm_list_view.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_sql_globals.h"
#include "framework/data/orv_ib_database.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/exception_message.h"
#include "platform/core/formats.h"
#include "taxes/common/tax_form_support.h"
#include "taxes/withheld/dm_contrato106.h"

namespace tarvix {

namespace {

// Index of the "ID" column, the last one added in the constructor. Moving or inserting a column
// there means changing this number, and the column numbers in sortKey too.
constexpr int kContratoColId = 9;

// The sort text of a column: dates as yyyymmdd, the value as fixed-width digits.
QString sortKey(const TListItem *item, int column)
{
    // Keys are compared as plain text, so each kind of column has to give text whose alphabetical
    // order is the order wanted.
    const QString text = item->text(column);
    // Columns 4 and 5 show dd/MM/yyyy, so "05/11/2024" becomes "20241105". A text too short to be
    // a date gives an empty key, which sorts ahead of the real dates.
    if (column == 4 || column == 5)
        return text.size() < 10 ? QString() : text.mid(6, 4) + text.mid(3, 2) + text.mid(0, 2);
    // The value is shown with two decimals, so its digits alone are the amount in cents:
    // "1.234,50" gives "123450", padded to "000000000123450". Without the padding "9,00" would
    // sort after "10,00".
    if (column == 6) {
        QString digits;
        for (QChar c : text)
            if (c.isDigit())
                digits += c;
        return digits.rightJustified(15, QLatin1Char('0'));
    }
    // "false" comes before "true", so an ascending sort puts the unticked rows first.
    if (column == 0)
        return item->checkState(0) == Qt::Checked ? QStringLiteral("true") : QStringLiteral("false");
    // Upper case on both sides makes the order of the text columns ignore case.
    return text.toUpper();
}

} // namespace

TfrmContrato106::TfrmContrato106(QWidget *owner) : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmContrato106"));
    SetCaption(QStringLiteral("Importação IRRF/PIS/COFINS/CSLL"));
    resize(960, 560);
    // The data module is created even without a main database module and then gets a null
    // database.
    dm_ = std::make_unique<TdmContrato106>(ClsDBDataModule ? ClsDBDataModule->dbMain() : nullptr);
    auto *layout = new QVBoxLayout(pnArea);
    auto *top = new QHBoxLayout();
    btnCarregar = new TCmButton(pnArea);
    btnCarregar->setObjectName(QStringLiteral("btnCarregar"));
    btnCarregar->setText(QStringLiteral("Carregar arquivo (.csv)..."));
    chkMarcarTodos = new TCmCheckBox(pnArea);
    chkMarcarTodos->setObjectName(QStringLiteral("chkMarcarTodos"));
    chkMarcarTodos->setText(QStringLiteral("Marcar todos"));
    pnlCarregando = new QLabel(QStringLiteral("    Carregando..."), pnArea);
    pnlCarregando->hide();
    top->addWidget(btnCarregar);
    top->addWidget(chkMarcarTodos);
    top->addWidget(pnlCarregando);
    top->addStretch(1);
    layout->addLayout(top);
    ListFatura = new TCmListView(pnArea);
    ListFatura->setObjectName(QStringLiteral("ListFatura"));
    ListFatura->SetCheckboxes(true);
    // The order here fixes the column numbers used by sortKey, kContratoColId and the AddItem call
    // in CarregaArquivo. The ID column has width 0, so it holds its value without being shown.
    const std::pair<const char *, int> columns[] = {{"", 46},         {"Documento", 120}, {"Razão Social", 220},
                                                    {"DARF", 50},     {"Periodo Apu.", 80}, {"Vencimento", 80},
                                                    {"Valor Total", 90}, {"Referência", 160}, {"Obs:", 240},
                                                    {"ID", 0}};
    for (const auto &[caption, width] : columns)
        ListFatura->AddColumn(QString::fromUtf8(caption), width);
    layout->addWidget(ListFatura, 1);
    lblResultado = new QLabel(pnArea);
    lblResultado->setObjectName(QStringLiteral("lblResultado"));
    layout->addWidget(lblResultado);
    btnOK->setText(QStringLiteral("&Importar"));
    btnCancel->setText(QStringLiteral("&Fechar"));

    // Only a sum of a client, never imported and of at least 10.00 may be ticked.
    ListFatura->OnChanging = [this](QObject *, TListItem *item, bool &allow) {
        // While a file is loading, or once the dialog is closing, allow keeps the value it came
        // with.
        if (!loaded_ || !item)
            return;
        // The sum is looked up by ID and not by row position, because sorting by a column puts the
        // rows in another order than DATA.
        const int id = item->text(kContratoColId).toInt();
        for (const TRetencaoSoma &r : dm_->DATA)
            if (r.ID == id)
                allow = r.PodeMarcar() || item->checkState(0) != Qt::Checked;
    };
    ListFatura->OnClick = [this](QObject *) { AtualizaResultado(); };
    ListFatura->OnColumnClick = [this](QObject *, int column) {
        // A second click on the same column turns the direction round; a click on another column
        // starts ascending again.
        sortDescending_ = column == sortColumn_ ? !sortDescending_ : false;
        sortColumn_ = column;
        // The comparison reads sortColumn_ and sortDescending_ through this each time it runs, so
        // it follows the latest click.
        ListFatura->OnCompare = [this](QObject *, TListItem *a, TListItem *b, int, int &compare) {
            compare = QString::compare(sortKey(a, sortColumn_), sortKey(b, sortColumn_));
            if (sortDescending_)
                compare = -compare;
        };
        ListFatura->CustomSort();
    };
    ConnectGuarded(btnCarregar, &QAbstractButton::clicked, this, [this] { btnCarregarClick(); });
    ConnectGuarded(chkMarcarTodos, &QAbstractButton::clicked, this, [this] { chkMarcarTodosClick(); });
    ConnectGuarded(btnOK, &QAbstractButton::clicked, this, [this] { btnImportarClick(); });
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] {
        loaded_ = false;
        Close();
    });
}

// Defined here and not in the header because the header only forward-declares TdmContrato106, and
// unique_ptr needs the complete type to delete it.
TfrmContrato106::~TfrmContrato106() = default;

void TfrmContrato106::btnCarregarClick()
{
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Carregar arquivo"), QString(),
                                                      QStringLiteral("Arquivos (*.csv *.txt);;Todos (*)"));
    // A cancelled file dialog returns an empty name, which leaves the current list as it was.
    if (!file.isEmpty() && QFileInfo::exists(file))
        CarregaArquivo(file);
    AtualizaResultado();
}

void TfrmContrato106::CarregaArquivo(const QString &fileName)
{
    // Cleared first, so that filling the list is not subject to the tick rule and a failed load
    // leaves the dialog marked as not loaded.
    loaded_ = false;
    pnlCarregando->show();
    // Override cursors stack up, so each way out of this method must restore the cursor exactly
    // once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The old rows go before the file is read; after a failure the list is therefore empty instead
    // of showing the previous file.
    ListFatura->Clear();
    try {
        dm_->CarregaArquivo(fileName);
    } catch (const std::exception &e) {
        // The normal cursor and the hidden loading label come back before the message box, which
        // blocks until the user answers it.
        QApplication::restoreOverrideCursor();
        pnlCarregando->hide();
        AtualizaResultado();
        ShowMessageBox(QStringLiteral("Atenção!"), QStringLiteral("O arquivo não foi carregado. ") + ExceptionMessage(e),
                       BoxIcon::Warning);
        return;
    }
    // The empty first text is the checkbox column; the nine that follow fill columns 1 to 9 in the
    // order set by the constructor.
    for (const TRetencaoSoma &r : dm_->DATA) {
        ListFatura->AddItem(QString(), {r.DOCUMENTO, r.RAZAOSOCIAL, r.TIPO_DARF,
                                        r.PERIODO_APURACAO.toString(QStringLiteral("dd/MM/yyyy")),
                                        r.VENCIMENTO.toString(QStringLiteral("dd/MM/yyyy")),
                                        FormatFloat(QStringLiteral("#,##0.00"), r.VALOR.ToDouble()),
                                        r.REFERENCIA_NFSE(), r.Observacao(), QString::number(r.ID)});
    }
    QApplication::restoreOverrideCursor();
    pnlCarregando->hide();
    // Set only after the last row is in, which is when the tick rule starts to apply.
    loaded_ = true;
    AtualizaResultado();
}

void TfrmContrato106::chkMarcarTodosClick()
{
    const bool on = chkMarcarTodos->isChecked();
    for (int i = 0; i < ListFatura->ItemCount(); ++i)
        ListFatura->SetChecked(ListFatura->Item(i), on);
    AtualizaResultado();
}

void TfrmContrato106::AtualizaResultado()
{
    // Counts afresh from the rows at each call instead of keeping a running total, so it is right
    // after a load, a click or a mark-all alike.
    int ticked = 0;
    for (int i = 0; i < ListFatura->ItemCount(); ++i)
        ticked += ListFatura->Checked(ListFatura->Item(i)) ? 1 : 0;
    lblResultado->setText(QStringLiteral("Existe(m) %1 NFSe(s) selecionada(s) do total de %2.")
                              .arg(ticked)
                              .arg(ListFatura->ItemCount()));
}

void TfrmContrato106::btnImportarClick()
{
    TCmSQLGlobals *user = UsuarioAtual();
    // The permission is checked before anything is collected; without a data module, a user or the
    // right, nothing is imported.
    if (!ClsDBDataModule || !user ||
        !ClsDBDataModule->CheckUserPermission(2, user->UsuarioID(), nullptr, true, user->ModuloID()))
        return;
    // Gathers the IDs in the order the rows are shown, which depends on the current sort. With
    // nothing ticked the list is empty and is still handed to Importa.
    QList<int> ids;
    for (int i = 0; i < ListFatura->ItemCount(); ++i)
        if (ListFatura->Checked(ListFatura->Item(i)))
            ids << ListFatura->Item(i)->text(kContratoColId).toInt();
    btnOK->setEnabled(false);
    try {
        dm_->Importa(ids, user->UsuarioID());
    } catch (const std::exception &e) {
        ShowMessageBox(QStringLiteral("Atenção!"),
                       QStringLiteral("Nenhum imposto foi importado. ") + ExceptionMessage(e), BoxIcon::Warning);
        return;
    }
    OrvMessage(QStringLiteral("Processo terminado"));
}

void TfrmContrato106::FormClose(TCloseAction &action)
{
    // Closing by any route that reaches this method ends the loaded state, not only the Fechar
    // button.
    loaded_ = false;
    TClsCustomDialog::FormClose(action);
}

} // namespace tarvix
