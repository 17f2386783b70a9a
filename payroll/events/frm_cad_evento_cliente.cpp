#include "payroll/events/frm_cad_evento_cliente.h"

#include <QApplication>
#include <QCheckBox>
#include <QVBoxLayout>

#include "controls/labels/name_room.h"
#include "controls/simple/cm_list_view.h"
#include "forms/data/reload_offer.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/orv_ib_transaction.h"
#include "payroll/events/eventos_folha.h"
#include "platform/data/fields.h"
#include "platform/fb/fb_statement.h"

namespace tarvix {

namespace {

// Column 0 is the tick; the sub-items follow (the id in column 1).
constexpr int kColCodigo = 2;

// A code other than P or D gives an empty text, so the line still appears but with a blank type.
QString LancamentoTexto(const QString &tipo)
{
    if (tipo == u"P")
        return QStringLiteral("Proventos");
    if (tipo == u"D")
        return QStringLiteral("Descontos");
    return {};
}

} // namespace

TfrmCadEventoCliente::TfrmCadEventoCliente(QWidget *owner)
    : TClsClientCheckListForm(owner, QStringLiteral("ListEvento"), QStringLiteral("dsCLIENTE_EVENTO"))
{
    setObjectName(QStringLiteral("frmCadEventoCliente"));
    ListEvento = Lista();
    chbMarcarDesmarcar = new QCheckBox(QStringLiteral("Marcar / Desmarcar todos"), ListEvento->parentWidget());
    chbMarcarDesmarcar->setObjectName(QStringLiteral("chbMarcarDesmarcar"));
    ListLayout()->addWidget(chbMarcarDesmarcar);
    ListEvento->AddColumn(QString(), 24);
    ListEvento->AddColumn(QStringLiteral("ID"), 0);
    // The codes take up to 20 characters each.
    const int code = NameRoomFor(ListEvento, 20) + 8;
    ListEvento->AddColumn(QStringLiteral("Código"), code);
    ListEvento->AddColumn(QStringLiteral("Evento"), 300);
    ListEvento->AddColumn(QStringLiteral("Tipo"), 90);
    ListEvento->AddColumn(QStringLiteral("Cód. Exportação"), code);
    // The column is hidden but its text stays readable; GravarEventos takes the event id from it.
    ListEvento->setColumnHidden(kColId, true);
    ListLayout()->addWidget(ListEvento, 1);
    ListEvento->OnClick = [this](QObject *) { SetAlterado(true); };
    ListEvento->OnColumnClick = [this](QObject *, int column) { ListEventoColumnClick(column); };
    // Values compare as text without regard to case, so "10" comes before "9"; negating the result
    // gives the descending order.
    ListEvento->OnCompare = [this](QObject *, TListItem *a, TListItem *b, int, int &compare) {
        compare = a->text(sortColumn_).compare(b->text(sortColumn_), Qt::CaseInsensitive);
        if (!sortAscending_)
            compare = -compare;
    };
    // The signal is clicked, not toggled, because Qt does not emit clicked for setChecked. When
    // MarcasMudaram unticks the box after one line is unticked, the other lines therefore keep
    // their ticks.
    ConnectGuarded(chbMarcarDesmarcar, &QCheckBox::clicked, this, [this](bool checked) {
        for (int i = 0; i < ListEvento->ItemCount(); ++i)
            ListEvento->SetChecked(ListEvento->Item(i), checked);
        SetAlterado(true);
    });
}

// An empty list leaves the box unticked, and the loop ends at the first line without a tick.
void TfrmCadEventoCliente::MarcasMudaram()
{
    // The box tells whether every event of the client on screen is ticked: another client's, or
    // a line unticked after "todos", is not.
    bool all = ListEvento->ItemCount() > 0;
    for (int i = 0; all && i < ListEvento->ItemCount(); ++i)
        all = ListEvento->Checked(ListEvento->Item(i));
    chbMarcarDesmarcar->setChecked(all);
}

void TfrmCadEventoCliente::FormCreate()
{
    TClsClientCheckListForm::FormCreate();
    SetCaptions(QStringLiteral("Configuração Evento Cliente"), QStringLiteral("Configurações Eventos Clientes"),
                gnFemale);
}

void TfrmCadEventoCliente::PreencheLista(TOrvIBTransaction &tr)
{
    FbStatement st(&tr.Handle());
    // Descending order puts P before D, so earnings are listed ahead of deductions, each group by
    // description.
    st.Prepare(&tr.Handle(), QStringLiteral("select ID, CODIGO, DESCRICAO, TIPO_LANCAMENTO, CODIGO_EXPORT "
                                            "from EVENTO_FOLHA order by TIPO_LANCAMENTO desc, DESCRICAO"));
    st.Execute();
    while (st.Fetch()) {
        const QString codigo = st.AsString(1).trimmed();
        if (codigo.isEmpty())
            continue; // an event without a code is not offered
        // The first argument is the text of the tick column; the values after it must follow the
        // order of the AddColumn calls in the constructor, as kColId and kColCodigo rely on it.
        ListEvento->AddItem(QString(), {QString::number(st.AsInt64(0)), codigo, st.AsString(2).trimmed(),
                                        LancamentoTexto(st.AsString(3).trimmed()), st.AsString(4).trimmed()});
    }
    st.Close();
}

// The ids returned are those of EVENTO_FOLHA, the same values that the hidden ID column holds.
QString TfrmCadEventoCliente::ConsultaMarcados() const
{
    return QStringLiteral("select EVENTO_FOLHAID from CLIENTE_EVENTO where CLIENTEID = :ID");
}

void TfrmCadEventoCliente::GravarEventos()
{
    TOrvIBTransaction *tr = ActiveTransaction();
    const int client = ClienteID();
    // Without a transaction or a chosen client there is nothing to save to, so the call ends
    // silently.
    if (!tr || client <= 0)
        return;
    QList<TEventoMarcado> marcados;
    for (int i = 0; i < ListEvento->ItemCount(); ++i) {
        TListItem *item = ListEvento->Item(i);
        if (ListEvento->Checked(item))
            marcados.append({item->text(kColId).toInt(), item->text(kColCodigo)});
    }
    // Override cursors stack in Qt, so each way out of the block below must restore exactly once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // What this user changed: after a reload the other workstation's ticks are on screen too.
        const QString history = QStringLiteral("Configuração do Cliente: ") +
                                MasterDataSet()->FieldByName(QStringLiteral("CODIGO"))->AsString().trimmed() +
                                MarcasAlteradas(kColCodigo);
        // MarcasLidas gives the state the save is checked against; passing the ticks on screen
        // instead would leave no difference to write.
        GravarEventosCliente(tr, client, history, MarcasLidas(), marcados, CaptionPrefix() + CaptionPlur(),
                             objectName());
        QApplication::restoreOverrideCursor();
    } catch (const ERecordChanged &changed) {
        // The cursor is restored before the question, so the user does not answer it under a wait
        // cursor. This handler must stay ahead of the catch-all, which would discard the user's
        // ticks.
        QApplication::restoreOverrideCursor();
        // Nothing was written; the ticks stay on screen for the next OK.
        if (AskToReloadAfterRefusal(Caption(), changed))
            RecarregaMantendoMarcas();
        return;
    } catch (...) {
        SetAlterado(false);
        MarcarEventos(); // the ticks show what is stored
        QApplication::restoreOverrideCursor();
        throw;
    }
    // What is stored now, the other workstations' ticks included.
    MarcarEventos();
}

void TfrmCadEventoCliente::bbtOkClick()
{
    GravarEventos();
}

// A second click on the same column reverses the order; another column starts ascending. Both
// fields must be set before CustomSort, since OnCompare reads them.
void TfrmCadEventoCliente::ListEventoColumnClick(int column)
{
    if (column == sortColumn_)
        sortAscending_ = !sortAscending_;
    else {
        sortColumn_ = column;
        sortAscending_ = true;
    }
    ListEvento->CustomSort();
}

} // namespace tarvix
