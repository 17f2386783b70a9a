/*
 * Checks a month's taxes against their protocols, on screen and on paper. The dialog reads
 * configured, authorised and cancelled taxes with three queries, merges and sorts them, turns each
 * into display values and loads these into one table in memory. The check boxes only filter that
 * table, while a change of month, client or deactivated clients reads the database again. The
 * report runs no query: it prints the dialog's table with the filter in force, so paper and grid
 * show the same rows and the dialog has to remain alive while its report is used.
 */
#include "taxes/reports/rpt_rastreador_impostos.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolTip>
#include <tuple>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/areas/flow_layout.h"
#include "controls/simple/orv_date_edit.h"
#include "controls/grid/cm_column.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/simple/cm_check_box.h"
#include "controls/simple/cm_radio_group.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/orv_ib_database.h"
#include "framework/data/transaction_params.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "platform/core/formats.h"
#include "platform/data/dataset.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"
#include "platform/fb/fb_statement.h"
#include "platform/fb/fb_transaction.h"
#include "platform/report/quickrep.h"
#include "platform/report/report_band.h"
#include "registry/core/dataset_builder.h"
#include "registry/core/dm_common.h"
#include "taxes/common/protocol_icons.h"

namespace tarvix {

QString TLinhaConferencia::Responsavel() const
{
    return PrimeiroNome + QLatin1Char(' ') + UltimoNome;
}

// The total wins when it is above zero, otherwise the plain value is shown. With a value of 100
// and a total of 112.50 the result is 112.50; cancelled taxes are read with a total of 0 and so
// show their value.
double TLinhaConferencia::ValorMostrado() const
{
    return ValorTotal > 0 ? ValorTotal : Valor;
}

// The id comes from CLIENTE_IMPOSTO, which is joined loosely for entries that need no
// configuration; without a positive id the tax is not configured for the client.
QString TLinhaConferencia::Configurado() const
{
    return ClienteImpostoID >= 1 ? QStringLiteral("Sim") : QStringLiteral("Não");
}

// A revenue code set for this client's tax takes precedence over the general code of the tax. One
// made only of blanks counts as not set.
QString TLinhaConferencia::CodigoReceitaMostrado() const
{
    return CodRecNovo.trimmed().isEmpty() ? CodigoReceita : CodRecNovo;
}

// Existing as an entry is not enough, it must also be authorised. Cancelled taxes are read with a
// null authorisation and therefore give Não.
QString TLinhaConferencia::Lancado() const
{
    if (ImpostoDisponivelID > 0 || ImpostoCanceladoID > 0 || Documento())
        return Autorizado == QLatin1String("1") ? QStringLiteral("Sim") : QStringLiteral("Não");
    return QStringLiteral("Não");
}

// Cancelled taxes are read without an origin and end up with the plain name, as does any letter
// other than the three tested.
QString TLinhaConferencia::OrigemMostrada() const
{
    if (ImpostoDisponivelID > 0 || ImpostoCanceladoID >= 1) {
        if (Origem == QLatin1String("I"))
            return QStringLiteral("Tarvix (importado)");
        if (Origem == QLatin1String("D"))
            return QStringLiteral("Tarvix (digitado)");
        if (Origem == QLatin1String("C"))
            return QStringLiteral("Tarvix (capturado)");
        return QStringLiteral("Tarvix");
    }
    return Documento() ? QStringLiteral("Selvaro Free") : QString();
}

// The word Pendente is compared literally by accepts() and by the grid's drawing, so changing it
// here alone would break the filter and the bold text. Protocol 123 of a stored or cancelled tax
// reads e-Protocolo: 123, and without the prefix otherwise.
QString TLinhaConferencia::Protocolo() const
{
    if (ProtocoloID < 1)
        return QStringLiteral("Pendente");
    const QString prefix = ImpostoDisponivelID > 0 || ImpostoCanceladoID >= 1 ? QStringLiteral("e-") : QString();
    return prefix + QStringLiteral("Protocolo: ") + QString::number(ProtocoloID);
}

// Reduces a row to 0 for no status, 1 for signed, 2 for not signed and 3 for cancelled. Colours,
// icons, the filter and the report's picture depend on these numbers. A row without a protocol is
// 0 whatever its other fields hold.
int TLinhaConferencia::Status() const
{
    if (ProtocoloID < 1)
        return 0;
    // For documents the signature codes run differently from the taxes below: 1 means not signed
    // and 2 means signed, so the two branches cannot share one test.
    if (Documento()) {
        if (Assinado == QLatin1String("3"))
            return 3;
        if (Assinado == QLatin1String("1"))
            return 2;
        if (Assinado == QLatin1String("2"))
            return 1;
        return 0;
    }
    // Cancellation is tested first because it overrides the signature: a tax cancelled from a
    // signed protocol still shows as cancelled.
    if (ImpostoCanceladoID >= 1)
        return 3;
    if (ImpostoDisponivelID > 0)
        return Assinado == QLatin1String("1") ? 1 : 2;
    return 0;
}

QColor ConferenciaStatusColor(int status)
{
    // Two of the colours come from the application's palettes at each call, so they follow the
    // current theme; a status outside 1 to 3 gets the normal background.
    switch (status) {
    case 1: return QColor(196, 255, 196);
    case 2: return QToolTip::palette().color(QPalette::ToolTipBase);
    case 3: return QColor(255, 64, 64);
    default: return QApplication::palette().color(QPalette::Base);
    }
}

QIcon ConferenciaStatusIcon(int status)
{
    // A status without a picture yields a null icon, which the grid and the report test before
    // drawing.
    switch (status) {
    case 1: return IconeProtocolo(TIconeProtocolo::Assinado);
    case 2: return IconeProtocolo(TIconeProtocolo::NaoAssinado);
    case 3: return IconeProtocolo(TIconeProtocolo::Cancelado);
    default: return {};
    }
}

namespace {

// The three parts of the check; the client condition is one of two fixed texts.
QList<TLinhaConferencia> readConferencia(const QDate &ref, int clienteId, bool desativados)
{
    // Runs the three selects in turn, skips tax entries already taken, and returns the rows sorted
    // by client. Without a database module the list is empty. A client id of 0 means no
    // restriction, so a caller wanting one client must pass a positive id.
    QList<TLinhaConferencia> rows;
    if (!ClsDBDataModule)
        return rows;
    // The condition begins with "and" because it is appended to a where clause, and it uses the
    // alias C, which stands for the client in each of the three selects.
    QString clientCond;
    if (clienteId > 0)
        clientCond += QStringLiteral(" and C.ID = :CLIENTEID");
    if (!desativados)
        clientCond += QStringLiteral(" and (C.DESATIVACAO_PORID is null or C.DESATIVACAO_PORID = 0)");
    // The loop reads these 23 columns by position. The third select spells out its own list in the
    // same order, with nulls where a cancelled tax has no counterpart; a column added here needs
    // one at the same place there.
    const QString columns = QStringLiteral(
        "C.CODIGO, C.NOME, C.CNPJ_CPF, I.TITULO, D.AUTORIZADO, D.ORIGEM, U.PRIMEIRO_NOME, U.ULTIMO_NOME, P.ASSINADO, "
        "D.OBS, CI.COD_REC_NOVO, I.CODIGO_RECEITA, I.ID, D.PROTOCOLOID, D.VALOR, D.VALOR_TOTAL, D.VENCIMENTO, "
        "P.EMISSAO, P.ASSINATURA_DATA, CI.ID, D.ID, cast(null as integer), C.TIPOPESSOA");
    // A column name cannot be bound as a parameter, so it is put into the text. The number comes
    // from a date's month: March gives I.MES3.
    const QString mes = QStringLiteral("I.MES%1").arg(ref.month());
    // The first select also returns configured taxes with no authorised entry, with empty entry
    // columns, and these become the pending rows. The second adds entries of taxes not configured
    // for the client and repeats those that are, which the loop later removes.
    const QStringList parts = {
        // configured and due in the month, with the month's authorised row when there is one
        QStringLiteral("select ") + columns + QStringLiteral(
            " from CLIENTE_IMPOSTO CI join CLIENTE C on C.ID = CI.CLIENTEID join IMPOSTO I on I.ID = CI.IMPOSTOID "
            "left join IMPOSTO_DISPONIVEL D on D.CLIENTEID = CI.CLIENTEID and D.IMPOSTOID = CI.IMPOSTOID and "
            "D.MESREFERENCIA = :MES and D.ANOREFERENCIA = :ANO and D.AUTORIZADO = '1' "
            "left join USUARIO U on U.ID = D.USUARIOID left join PROTOCOLO P on P.ID = D.PROTOCOLOID where ") +
            mes + QStringLiteral(" = '1'") + clientCond,
        // every authorised row of the month, configured or not
        QStringLiteral("select ") + columns + QStringLiteral(
            " from IMPOSTO_DISPONIVEL D join CLIENTE C on C.ID = D.CLIENTEID join IMPOSTO I on I.ID = D.IMPOSTOID "
            "left join CLIENTE_IMPOSTO CI on CI.CLIENTEID = D.CLIENTEID and CI.IMPOSTOID = D.IMPOSTOID "
            "left join USUARIO U on U.ID = D.USUARIOID left join PROTOCOLO P on P.ID = D.PROTOCOLOID "
            "where D.AUTORIZADO = '1' and D.MESREFERENCIA = :MES and D.ANOREFERENCIA = :ANO") + clientCond,
        // the taxes cancelled from a protocol of the month (REFERENCIA: the month's first day)
        QStringLiteral(
            "select C.CODIGO, C.NOME, C.CNPJ_CPF, I.TITULO, cast(null as char(1)), cast(null as char(1)), "
            "U.PRIMEIRO_NOME, U.ULTIMO_NOME, P.ASSINADO, cast(null as varchar(240)), CI.COD_REC_NOVO, I.CODIGO_RECEITA, "
            "I.ID, K.PROTOCOLOID, K.VALOR, cast(0 as double precision), K.VENCIMENTO, P.EMISSAO, P.ASSINATURA_DATA, "
            "CI.ID, cast(null as integer), K.ID, C.TIPOPESSOA from IMPOSTO_CANCELADO K join PROTOCOLO P on P.ID = K.PROTOCOLOID "
            "join CLIENTE C on C.ID = P.CLIENTEID left join IMPOSTO I on I.ID = K.IMPOSTOID left join CLIENTE_IMPOSTO CI "
            "on CI.CLIENTEID = C.ID and CI.IMPOSTOID = K.IMPOSTOID left join USUARIO U on U.ID = P.USUARIOID "
            "where K.REFERENCIA between :REFEINI and :REFEFIM") + clientCond};
    // The three selects share one transaction, which is committed once the last of them has been
    // read.
    FbTransaction tr(&ClsDBDataModule->dbMain()->Attachment(), ReadCommittedParams());
    tr.Start();
    QSet<int> seen; // an authorised row configured for its client comes once
    for (int part = 0; part < parts.size(); ++part) {
        FbStatement st(&tr);
        st.Prepare(&tr, parts[part]);
        // The selects do not name the same parameters: MES and ANO are missing from the third, the
        // two limits of the reference period occur only there, and CLIENTEID exists only when one
        // client was asked for. A name the current text lacks is skipped, so the calls below can
        // be the same for each part.
        auto set = [&st](const char *name, const QVariant &v) {
            const int i = st.ParamIndex(QString::fromLatin1(name));
            if (i >= 0)
                st.SetVariant(i, v);
        };
        set("MES", ref.month());
        set("ANO", ref.year());
        set("REFEINI", QDate(ref.year(), ref.month(), 1));
        set("REFEFIM", QDate(ref.year(), ref.month(), ref.daysInMonth()));
        set("CLIENTEID", clienteId);
        st.Execute();
        while (st.Fetch()) {
            TLinhaConferencia r;
            auto text = [&st](int i) { return st.AsString(i).trimmed(); };
            auto date = [&st](int i) { return st.IsNull(i) ? QDate() : st.AsDate(i); };
            // The title is cut to 60 characters, the size declared for the TITULO field of the
            // table it goes into.
            r.Codigo = text(0); r.Nome = text(1); r.CnpjCpf = text(2); r.Titulo = text(3).left(60);
            r.Autorizado = text(4); r.Origem = text(5); r.PrimeiroNome = text(6); r.UltimoNome = text(7);
            r.Assinado = text(8); r.Obs = text(9); r.CodRecNovo = text(10); r.CodigoReceita = text(11);
            r.ImpostoID = int(st.AsInt64(12)); r.ProtocoloID = int(st.AsInt64(13));
            r.Valor = st.AsDouble(14); r.ValorTotal = st.AsDouble(15);
            r.Vencimento = date(16); r.Emissao = date(17); r.AssinaturaData = date(18);
            r.ClienteImpostoID = int(st.AsInt64(19)); r.ImpostoDisponivelID = int(st.AsInt64(20));
            r.ImpostoCanceladoID = int(st.AsInt64(21));
            r.TipoPessoa = st.IsNull(22) ? 0 : int(st.AsInt64(22));
            // Entry 57 of a configured tax comes from the first select and again from the second,
            // where it is skipped. Rows without an entry id, such as configured taxes not yet
            // entered and cancelled ones, are not compared and always stay.
            if (r.ImpostoDisponivelID > 0 && seen.contains(r.ImpostoDisponivelID))
                continue;
            if (r.ImpostoDisponivelID > 0)
                seen.insert(r.ImpostoDisponivelID);
            rows.append(r);
        }
        st.Close();
    }
    tr.Commit();
    // The parts were appended one after the other, so a client's rows are still scattered. Sorting
    // by name, code and tax brings them together, which the report's grouping by code relies on;
    // equal rows keep the order of the selects.
    std::stable_sort(rows.begin(), rows.end(), [](const TLinhaConferencia &a, const TLinhaConferencia &b) {
        return std::tie(a.Nome, a.Codigo, a.ImpostoID) < std::tie(b.Nome, b.Codigo, b.ImpostoID);
    });
    return rows;
}

} // namespace

TfrmSelImpostoRastreadorNovo::TfrmSelImpostoRastreadorNovo(QWidget *owner) : TTaxReportSelect(owner, true)
{
    setObjectName(QStringLiteral("frmSelImpostoRastreadorNovo"));
    SetCaption(QStringLiteral("Conferência de Impostos"));
    resize(1480, 640);  // grows to every column of the check on a screen wide enough
    lblDataRef->setText(QStringLiteral("Competência"));
    // The legend's boxes wrap on a narrow screen.
    auto *boxes = new TFlowLayout();
    // Adds one check box to the legend, preceded by the status picture when a status above 0 is
    // given, and returns the box so that it can be kept in its member.
    auto box = [&](const char *name, const QString &text, int status = 0) {
        if (status > 0) {
            auto *picture = new QLabel(this);
            // The picture is named after its box: chkAssinado gives imgAssinado.
            picture->setObjectName(QStringLiteral("img") + QString::fromLatin1(name).mid(3));
            picture->setPixmap(ConferenciaStatusIcon(status).pixmap(16, 16));
            boxes->addWidget(picture);
        }
        auto *b = new TCmCheckBox(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        boxes->addWidget(b);
        return b;
    };
    chkAssinado = box("chkAssinado", QStringLiteral("Protocolo Assinado"), 1);
    chkNaoAssinado = box("chkNaoAssinado", QStringLiteral("Protocolo Não Assinado"), 2);
    chkCancelado = box("chkCancelado", QStringLiteral("Protocolo Cancelado"), 3);
    chkSelvaro = box("chkSelvaro", QStringLiteral("Incrementar impostos do Selvaro Free"));
    // Its documents live in the companion product's own tables, which this database does not
    // hold: the box stays ticked, as the check always includes them, and cannot be changed.
    chkSelvaro->setEnabled(false);
    chkSelvaro->setToolTip(QStringLiteral("Os impostos do Selvaro Free ficam nas tabelas do próprio Selvaro Free, que "
                                          "este banco de dados não tem: não há impostos dele a incluir na "
                                          "conferência."));
    chbImpostosDesativado = box("chbImpostosDesativado", QStringLiteral("Mostrar impostos de clientes desativados"));
    Choices()->addLayout(boxes);

    IMPOSTO = new TOrvMemoryData(this);
    IMPOSTO->setObjectName(QStringLiteral("IMPOSTO"));
    // The suffix gives the type: a number is a text length, i an integer and d a date. The value
    // is kept as text so that a tax without an amount can stay blank, and DOCUMENTO is there for
    // the filter, not for display.
    DeclareFields(IMPOSTO, {QStringLiteral("CODIGO:20"), QStringLiteral("NOME:100"), QStringLiteral("CNPJ_CPF:20"),
                            QStringLiteral("IMPOSTOID:i"), QStringLiteral("calcCODIGO_RECEITA:20"),
                            QStringLiteral("TITULO:60"), QStringLiteral("VENCIMENTO:d"), QStringLiteral("calcVALOR:20"),
                            QStringLiteral("calcCONFIGURADO:3"), QStringLiteral("calcLANCADO:3"),
                            QStringLiteral("calcORIGEM:30"), QStringLiteral("calcRESPONSAVEL:60"),
                            QStringLiteral("calcPROTOCOLO:40"), QStringLiteral("calcPROTOCOLOSTATUS:i"),
                            QStringLiteral("DOCUMENTO:i"), QStringLiteral("EMISSAO:d"),
                            QStringLiteral("ASSINATURA_DATA:d"), QStringLiteral("OBS:240")});
    // The month's check as read: the grid browses it and the report prints it, no cell is typed.
    IMPOSTO->SetReadOnly(true);
    // The filter looks at the record the table is currently testing, so accepts() reads the fields
    // of IMPOSTO and takes no arguments.
    IMPOSTO->OnFilterRecord = [this](TDataSet *, bool &accept) { accept = accepts(); };
    auto *source = new TDataSource(this);
    source->SetDataSet(IMPOSTO);
    Grid = new TCmDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    SetGridColumns(Grid, {{QStringLiteral("CODIGO"), QStringLiteral("Cód. Cliente"), 70},
                          {QStringLiteral("NOME"), QStringLiteral("Razão Social/Nome"), 300},
                          {QStringLiteral("IMPOSTOID"), QStringLiteral("Cód. Imposto"), 70},
                          {QStringLiteral("calcCODIGO_RECEITA"), QStringLiteral("Cód. Rec."), 60},
                          {QStringLiteral("TITULO"), QStringLiteral("Imposto"), 170},
                          {QStringLiteral("VENCIMENTO"), QStringLiteral("Vencimento"), 72},
                          {QStringLiteral("calcVALOR"), QStringLiteral("Valor"), 70},
                          {QStringLiteral("calcCONFIGURADO"), QStringLiteral("Configurado"), 70},
                          {QStringLiteral("calcLANCADO"), QStringLiteral("Lanc./Aut."), 60},
                          {QStringLiteral("calcORIGEM"), QStringLiteral("Origem"), 110},
                          {QStringLiteral("calcRESPONSAVEL"), QStringLiteral("Responsável"), 100},
                          {QStringLiteral("calcPROTOCOLOSTATUS"), QStringLiteral(" "), 22},
                          {QStringLiteral("calcPROTOCOLO"), QStringLiteral("Situação"), 120},
                          {QStringLiteral("EMISSAO"), QStringLiteral("Emissão"), 72},
                          {QStringLiteral("ASSINATURA_DATA"), QStringLiteral("Assinatura"), 72},
                          {QStringLiteral("OBS"), QStringLiteral("Observação"), 120}});
    // The column is defined but starts hidden; its field is filled like the others.
    Grid->Columns().ColumnOfField(QStringLiteral("calcLANCADO"))->SetVisible(false);
    // The picture and the situation on the status colour; a pending tax in bold.
    Grid->OnDrawColumnCell = [this](QPainter &painter, const QRect &rect, int row, TCmColumn *column,
                                    TGridDrawState state) {
        // The other columns return here and keep the grid's own drawing.
        if (!column || (column->FieldName() != u"calcPROTOCOLOSTATUS" && column->FieldName() != u"calcPROTOCOLO"))
            return;
        // The status is asked for by row number, because the row being painted need not be the
        // table's current record.
        const int status = Grid->RowValue(row, QStringLiteral("calcPROTOCOLOSTATUS")).toInt();
        const bool selected = state & gdSelected;
        if (column->FieldName() == u"calcPROTOCOLOSTATUS") {
            // This cell is painted even when selected, with the highlight as background, as it
            // must show a picture in place of the status number.
            painter.fillRect(rect, selected ? Grid->palette().highlight() : QBrush(ConferenciaStatusColor(status)));
            const QIcon icon = ConferenciaStatusIcon(status);
            // The 16 pixel icon is centred vertically: in a row 20 pixels high it starts 2 below
            // the top.
            if (!icon.isNull())
                painter.drawPixmap(rect.left() + 2, rect.top() + (rect.height() - 16) / 2, icon.pixmap(16, 16));
            return;
        }
        // A selected situation cell is left to the grid, so its highlight is not covered by the
        // status colour.
        if (selected)
            return;
        const QString text = Grid->RowDisplayText(row, QStringLiteral("calcPROTOCOLO"));
        painter.fillRect(rect, ConferenciaStatusColor(status));
        QFont font = column->EffectiveFont();
        font.setBold(text == u"Pendente");
        painter.setFont(font);
        painter.setPen(Grid->palette().color(QPalette::WindowText));
        painter.drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    Grid->SetDataSource(source);
    Choices()->addWidget(Grid, 1);

    // These boxes only choose among rows already loaded, so filtering again is enough and no query
    // runs.
    for (TCmCheckBox *b : {chkAssinado, chkNaoAssinado, chkCancelado, chkSelvaro})
        ConnectGuarded(b, &QAbstractButton::clicked, this, [this] { AplicaFiltro(); });
    // Rows of deactivated clients are excluded in the query itself, so they are not in the table
    // and this box has to read again.
    ConnectGuarded(chbImpostosDesativado, &QAbstractButton::clicked, this, [this] { Recarrega(); });
    // The month picked only reloads the check: the working date stays as it was.
    SetDateSetsWorkingDate(false);
    // Dates set before the dialog is visible do not trigger a read; FormShow does the first one.
    ConnectGuarded(edtDataRef, &QDateEdit::dateChanged, this, [this] {
        if (isVisible())
            Recarrega();
    });
    // The handler calls rgOpcaoClick() itself before reading, so that the switch between one
    // client and the whole list has taken effect when Recarrega() asks for it.
    rgOpcao->OnClick = [this](QObject *) {
        rgOpcaoClick();
        Recarrega();
    };
    // Qt emits this signal on Enter or when the field loses focus, so the month is not read at
    // each key typed.
    ConnectGuarded(edtApelido, &QLineEdit::editingFinished, this, [this] { Recarrega(); });
}

void TfrmSelImpostoRastreadorNovo::FormCreate()
{
    TTaxReportSelect::FormCreate();
    ReportFormClass = FormClassOf<TfrmRptRastreadorImpostosNovo>();
}

void TfrmSelImpostoRastreadorNovo::FormShow()
{
    {
        // The stored month and client set on showing would each read the month again: the read
        // below is the opening's one.
        const QScopedValueRollback showing(showing_, true);
        // While showing_ is set Recarrega() returns at once. The flag goes back when this block
        // ends, and so before the call at the end of the method; without the inner braces that
        // call would do nothing either.
        TTaxReportSelect::FormShow();
    }
    if (QRadioButton *text = rgModoImpressao->Button(1))
        text->setEnabled(false);
    rgModoImpressao->SetItemIndex(0);
    // Qt does not emit clicked when a box is ticked from code, so these four changes do not filter
    // the table one by one; the read below filters once with the final state.
    for (TCmCheckBox *b : {chkAssinado, chkNaoAssinado, chkCancelado, chkSelvaro})
        b->setChecked(true);
    Recarrega();
}

bool TfrmSelImpostoRastreadorNovo::accepts()
{
    // Documents depend on their own box alone, whatever their protocol status, so this test has to
    // come before the others.
    if (IMPOSTO->FieldByName(QStringLiteral("DOCUMENTO"))->AsInteger() == 1)
        return chkSelvaro->isChecked();
    // Pending taxes have no box of their own and stay visible even with the protocol boxes
    // unticked.
    if (IMPOSTO->FieldByName(QStringLiteral("calcPROTOCOLO"))->AsString() == QLatin1String("Pendente"))
        return true;
    switch (IMPOSTO->FieldByName(QStringLiteral("calcPROTOCOLOSTATUS"))->AsInteger()) {
    case 1: return chkAssinado->isChecked();
    case 2: return chkNaoAssinado->isChecked();
    case 3: return chkCancelado->isChecked();
    default: return false;
    }
}

void TfrmSelImpostoRastreadorNovo::AplicaFiltro()
{
    // Switching the filter off and on again makes the records pass through accepts() with the
    // boxes as they are now. Moving to the first record afterwards avoids staying on one that may
    // have been hidden.
    IMPOSTO->SetFiltered(false);
    IMPOSTO->SetFiltered(true);
    IMPOSTO->First();
}

void TfrmSelImpostoRastreadorNovo::Recarrega()
{
    if (showing_)
        return;
    const int client = Individual() ? ClienteID() : 0;
    // With the single client option but no valid client, the id would be 0, which
    // readConferencia() takes as no restriction. Closing the table shows an empty grid and avoids
    // listing the whole month.
    if (Individual() && client <= 0) {
        IMPOSTO->Close();
        return;
    }
    const QList<TLinhaConferencia> rows =
        readConferencia(DataReferencia(), client, chbImpostosDesativado->isChecked());
    // The grid takes the month once it is whole and filtered.
    const TControlsHold hold(IMPOSTO);
    // The filter is off while the table is filled, so accepts() does not judge records whose
    // fields are only partly set; AplicaFiltro() turns it on at the end.
    IMPOSTO->SetFiltered(false);
    // Each row is stored in its display form. Invalid dates become empty values, an amount that is
    // not above zero becomes blank text, and the document mark is written as 1 or 0, which is what
    // accepts() tests.
    FillTable(IMPOSTO, rows, [this](const TLinhaConferencia &r) {
        auto set = [this](const char *field, const QVariant &v) {
            IMPOSTO->FieldByName(QString::fromLatin1(field))->SetValue(v);
        };
        set("CODIGO", r.Codigo);
        set("NOME", r.Nome);
        set("CNPJ_CPF", ClientDocumentText(r.TipoPessoa, r.CnpjCpf));
        set("IMPOSTOID", r.ImpostoID);
        set("calcCODIGO_RECEITA", r.CodigoReceitaMostrado());
        set("TITULO", r.Titulo);
        set("VENCIMENTO", r.Vencimento.isValid() ? QVariant(r.Vencimento) : QVariant());
        set("calcVALOR", r.ValorMostrado() > 0 ? FormatFloat(QStringLiteral("#,##0.00"), r.ValorMostrado()) : QString());
        set("calcCONFIGURADO", r.Configurado());
        set("calcLANCADO", r.Lancado());
        set("calcORIGEM", r.OrigemMostrada());
        set("calcRESPONSAVEL", r.Responsavel());
        set("calcPROTOCOLO", r.Protocolo());
        set("calcPROTOCOLOSTATUS", r.Status());
        set("DOCUMENTO", r.Documento() ? 1 : 0);
        set("EMISSAO", r.Emissao.isValid() ? QVariant(r.Emissao) : QVariant());
        set("ASSINATURA_DATA", r.AssinaturaData.isValid() ? QVariant(r.AssinaturaData) : QVariant());
        set("OBS", r.Obs);
    });
    AplicaFiltro();
}

// Only the month line is created here. The bands with data need the dialog's table, which is not
// known until PrepareReport().
TfrmRptRastreadorImpostosNovo::TfrmRptRastreadorImpostosNovo(QWidget *owner) : TClsReportForm(owner)
{
    setObjectName(QStringLiteral("frmRptRastreadorImpostosNovo"));
    qlblTitulo->SetCaption(QStringLiteral("CONFERÊNCIA DE IMPOSTOS"));
    auto *heading = new TReportChildBand(PageHeaderBand);
    heading->SetHeight(6);
    lblMes = ReportLabel(heading, QString(), 0, 80, true);
}

void TfrmRptRastreadorImpostosNovo::FormCreate()
{
    TClsReportForm::FormCreate();
    SetExistReportGraphic(true);
}

void TfrmRptRastreadorImpostosNovo::PrepareReport()
{
    TClsReportForm::PrepareReport();
    auto *dialog = ReportDialogOf<TfrmSelImpostoRastreadorNovo>(this);
    if (!dialog)
        return;
    // The report borrows the table from the dialog, including its filter and order, and neither
    // reloads nor copies it.
    TOrvMemoryData *data = dialog->IMPOSTO;
    const QDate ref = dialog->DataReferencia();
    // The month names are indexed from 0, so March, month 3, takes entry 2; the line then reads
    // like the month's name followed by de 2024.
    lblMes->SetCaption(FormatSettings().LongMonthNames.value(ref.month() - 1) + QStringLiteral(" de ") +
                       QString::number(ref.year()));
    // Preparing the report again finds the group by name and does not build the bands a second
    // time, which would print each field twice.
    if (!findChild<TReportGroup *>(QStringLiteral("GroupCliente"))) {
        auto *group = new TReportGroup(QuickRep);
        group->setObjectName(QStringLiteral("GroupCliente"));
        group->SetHeight(11);
        // The key function keeps the table's pointer, as do the fields and the picture below, so
        // the table must outlive these bands.
        group->KeyFunction = [data] { return data->FieldByName(QStringLiteral("CODIGO"))->Value(); };
        // Laid out within the A4 page's 190 mm between its margins.
        ReportField(group, data, QStringLiteral("CODIGO"), 0, 20, true);
        ReportField(group, data, QStringLiteral("NOME"), 22, 110, true);
        ReportField(group, data, QStringLiteral("CNPJ_CPF"), 134, 40, true);
        // Each title has its left edge and width. Neighbours are 1 apart, as with 0 plus 37
        // followed by 38, and the positions match the fields listed further down.
        const std::tuple<const char *, double, double> heads[] = {
            {"IMPOSTO", 0, 37},  {"VENC.", 38, 13},        {"VALOR", 52, 20},     {"CONF.", 73, 8},
            {"ORIGEM", 82, 25},  {"RESPONSÁVEL", 108, 31}, {"SITUAÇÃO", 140, 30}, {"EMISSÃO/ASSINAT.", 171, 19}};
        for (const auto &[text, left, width] : heads) {
            TQRLabel *head = ReportLabel(group, QString::fromUtf8(text), left, width, true);
            head->SetBounds(left, 5, width, 5);
            // The last title ends at the page's right edge, over its column.
            if (left + width >= 190)
                head->SetAlignment(Qt::AlignRight);
            // The font is reduced to 7 points, the size of the detail fields, so that the titles
            // suit the narrow columns.
            QFont font = head->Font();
            font.setPointSize(7);
            head->SetFont(font);
        }
        // A millimetre under the lowest text: a title wrapped in three lines keeps it too.
        DetailBand->SetHeight(9);
        // Each field has left, top and width. The situation starts at 145, not at its title's 140,
        // to leave room for the status picture, and the signature date sits 4 below the issue date
        // in the same column.
        const std::tuple<const char *, double, double, double> fields[] = {
            {"IMPOSTOID", 0, 0, 7},          {"TITULO", 8, 0, 29},          {"VENCIMENTO", 38, 0, 13},
            {"calcVALOR", 52, 0, 20},        {"calcCONFIGURADO", 73, 0, 8}, {"calcORIGEM", 82, 0, 25},
            {"calcRESPONSAVEL", 108, 0, 31}, {"calcPROTOCOLO", 145, 0, 25}, {"EMISSAO", 171, 0, 19},
            {"ASSINATURA_DATA", 171, 4, 19}};
        for (const auto &[field, left, top, width] : fields) {
            auto *text = new TQRDBText(DetailBand);
            text->setObjectName(QStringLiteral("qr") + QString::fromLatin1(field));
            text->SetDataSet(data);
            text->SetDataField(QString::fromLatin1(field));
            text->SetBounds(left, top, width, 4);
            // With automatic sizing off a field keeps its column's width and does not spread over
            // the next one.
            text->SetAutoSize(false);
            text->SetFont(QFont(QStringLiteral("Arial"), 7));
            // The tax's title and the responsible user's two names wrap: the row grows to hold them.
            if (qstrcmp(field, "TITULO") == 0 || qstrcmp(field, "calcRESPONSAVEL") == 0) {
                text->SetWordWrap(true);
                text->SetAutoStretch(true);
            }
        }
        // The status picture of the row, beside its situation.
        auto *icon = new TQRImage(DetailBand);
        icon->setObjectName(QStringLiteral("qrIcone"));
        icon->SetBounds(140, 0, 4, 4);
        icon->SetStretch(true);
        // Runs before the picture is printed for a row and takes the status of the table's current
        // record. Without an icon printing is refused and the image cleared, so the picture of the
        // previous row cannot reappear.
        icon->BeforePrint = [data, icon](TQRPrintable *, bool &print) {
            const QIcon picture = ConferenciaStatusIcon(data->FieldByName(QStringLiteral("calcPROTOCOLOSTATUS"))->AsInteger());
            print = !picture.isNull();
            icon->SetPicture(print ? picture.pixmap(32, 32).toImage() : QImage());
        };
    }
    // The grid may have left the table on any record, so it is moved to the first before the
    // report takes it over.
    data->First();
    QuickRep->SetDataSet(data);
}

} // namespace tarvix
