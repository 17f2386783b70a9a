/*
 * Lets the user maintain the due-date groups of either tax kind and record the date on which each
 * group actually falls due in a chosen month. The register window binds its edits and grid to a
 * shared data set and hands validation to a rule class picked by kind. The monthly window keeps
 * two pictures of the month: the dates as read and the dates on screen. Saving writes the
 * difference between them, with SQL that changes nothing if the stored date has moved on. A load
 * therefore has to come before a save, and a finished save loads again so that both pictures start
 * equal.
 */
#include "taxes/groups/frm_grupos_vencimento.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "controls/areas/cm_area.h"
#include "controls/buttons/cm_button.h"
#include "controls/edits/tavin_custom.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/lookup/tavin_list.h"
#include "controls/edits/tavin_date.h"
#include "controls/labels/cm_panel.h"
#include "forms/data/reload_offer.h"
#include "forms/validation/cm_evaluate.h"
#include "framework/app/guarded_slots.h"
#include "framework/data/cm_dataset.h"
#include "framework/data/orv_ib_transaction.h"
#include "framework/data/reconnect_once.h"
#include "framework/dbmodule/cm_db_data_module.h"
#include "framework/ui/orvmessage.h"
#include "framework/data/cm_datasource.h"
#include "platform/data/datasource.h"
#include "platform/data/fields.h"
#include "platform/fb/fb_error.h"
#include "platform/fb/fb_statement.h"
#include "registry/core/dm_tarvix.h"
#include "registry/core/required_modules.h"
#include "taxes/common/tax_form_support.h"

namespace tarvix {

namespace {

// The returned text is more than a label: it is glued into table names, column names, object names
// and captions. For CAE it yields GRUPO_CAE, CODIGO_GRUPO_CAE and VENCIMENTO_CAE, so changing it
// here changes the SQL as well. A kind other than CAE is treated as ISS.
QString kindName(TGrupoVencimento kind)
{
    return kind == TGrupoVencimento::CAE ? QStringLiteral("CAE") : QStringLiteral("ISS");
}

// The group register's rules, for either kind.
class TEvalCadGrupoVencimento : public TEvalObj {
public:
    // Registers one rule per field. The lambdas outlive this constructor, so they capture by copy:
    // the names built here, the helper `error` and its prefix all travel inside them.
    explicit TEvalCadGrupoVencimento(TGrupoVencimento kind)
    {
        const QString prefix = QStringLiteral("< GRUPO %1 > - ").arg(kindName(kind));
        const QString code = QStringLiteral("CODIGO_GRUPO_") + kindName(kind);
        const QString table = QStringLiteral("GRUPO_") + kindName(kind);
        auto error = [prefix](TCmErrors &errors, const QString &text, const QString &field, const char *control) {
            AddEvalError(errors, prefix + text, {}, kEvalCode, kEvalError, field, QString::fromLatin1(control),
                         &TfrmCadGrupoVencimento::staticMetaObject);
        };
        AddRule(code, [=](TEvalInfo &info, TCmErrors &errors) {
            // The duplicate lookup runs only for a non-blank code, so a blank one gives a single
            // message instead of two.
            if (EvalInfoText(info).trimmed().isEmpty())
                error(errors, QStringLiteral("Falta informar o código do grupo.!"), code, "edtGrupo");
            else if (CodigoJaExiste(info.DataSet, code, table))
                error(errors, QStringLiteral("Este código de grupo já existe!"), code, "edtGrupo");
        });
        AddRule(QStringLiteral("DESCRICAO"), [=](TEvalInfo &info, TCmErrors &errors) {
            if (EvalInfoText(info).trimmed().isEmpty())
                error(errors, QStringLiteral("Falta informar a  descrição do grupo.!"), QStringLiteral("DESCRICAO"),
                      "edtDescricao");
        });
        // A value given outside its range (empty is allowed).
        auto range = [=, this](const char *field, int low, int high, const QString &text, const char *control) {
            // The stored `field` and `control` pointers stay valid because the callers below pass
            // string literals; a pointer to a temporary string would dangle by the time the rule
            // runs.
            AddRule(QString::fromLatin1(field), [=](TEvalInfo &info, TCmErrors &errors) {
                const QString value = EvalInfoText(info).trimmed();
                bool ok = false;
                const int n = value.toInt(&ok);
                // `ok` is false for text that is not a whole number or does not fit an int, so
                // such text is refused like a number out of range. With 1 to 31, "31" passes, "0",
                // "32" and "x" are refused, and blank passes.
                if (!value.isEmpty() && (!ok || n < low || n > high))
                    error(errors, text, QString::fromLatin1(field), control);
            });
        };
        range("DIA_VENCIMENTO", 1, 31, QStringLiteral("Dia de vencimento inválido, escolha entre dia 1 e 31.!"),
              "edtDiaVencimento");
        range("MES_VENCIMENTO", 1, 3, QStringLiteral("Mês de vencimento inválido, escolha entre dia 1 e 3.!"),
              "edtMesVencimento");
        range("DIA_UTIL", 1, 2,
              QStringLiteral("Escolha da configuração de dia util inválida, escolha entre dia 1 e 2.!"), "edtDiaUtil");
    }
};

// The evaluator is handed a class, not an object, so the kind cannot be passed along as an
// argument. These two subclasses fix it in a default constructor.
class TEvalCadGrupoCAE : public TEvalCadGrupoVencimento {
public:
    TEvalCadGrupoCAE() : TEvalCadGrupoVencimento(TGrupoVencimento::CAE) {}
};

class TEvalCadGrupoISS : public TEvalCadGrupoVencimento {
public:
    TEvalCadGrupoISS() : TEvalCadGrupoVencimento(TGrupoVencimento::ISS) {}
};

// A group's code and description beside its date: as wide as the row leaves, cut short with
// "…" when the description is longer, whole in the tooltip.
class TGroupDueDateCaption : public QLabel {
public:
    // The full text is kept in `whole_` because the label's own text is replaced by a shortened
    // one on resizing, and could not be lengthened again from that.
    TGroupDueDateCaption(const QString &text, QWidget *parent) : QLabel(text, parent), whole_(text)
    {
        setToolTip(text);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // Measured from `whole_`, not from the text on show; otherwise a label once cut short would
    // keep asking for the short width. With no margin, a text 300 pixels wide asks for 304 and one
    // 600 wide asks for 420.
    QSize sizeHint() const override
    {
        // Short descriptions whole; a long one asks no more than a usual window gives.
        return {qMin(fontMetrics().horizontalAdvance(whole_) + 2 * margin() + 4, 420), QLabel::sizeHint().height()};
    }
    // Lets the layout squeeze the label down to about a four-digit code and the ellipsis. The
    // width QLabel would ask for its whole text would push the date edit out of a narrow window.
    QSize minimumSizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(QStringLiteral("0000 - …")), QLabel::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Changing the text here does not start a chain of resizes over the width, since neither
        // size hint takes its width from the text on show.
        setText(fontMetrics().elidedText(whole_, Qt::ElideRight, contentsRect().width() - 2 * margin()));
    }

private:
    QString whole_;
};

} // namespace

// Only builds the edits. They are tied to data in FormCreate, once the shared data module is asked
// for.
TfrmCadGrupoVencimento::TfrmCadGrupoVencimento(QWidget *owner, TGrupoVencimento kind)
    : TClsAreaDBGridForm(owner), kind_(kind)
{
    setObjectName(QStringLiteral("frmCadGrupo") + kindName(kind));
    auto *form = new QFormLayout(Area);
    auto add = [&](const char *name, const QString &caption) {
        auto *edit = new TCmTavinEdit(Area);
        edit->setObjectName(QString::fromLatin1(name));
        form->addRow(caption, edit);
        return edit;
    };
    edtGrupo = add("edtGrupo", QStringLiteral("Cód. Grupo ") + kindName(kind));
    edtDescricao = add("edtDescricao", QStringLiteral("Descrição"));
    edtDiaVencimento = add("edtDiaVencimento", QStringLiteral("Dia Vencimento"));
    edtMesVencimento = add("edtMesVencimento", QStringLiteral("Mês Vencimento"));
    edtMesVencimento->SetEditKind(ekList);
    edtDiaUtil = add("edtDiaUtil", QStringLiteral("Caso seja dia não util"));
    edtDiaUtil->SetEditKind(ekList);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
}

void TfrmCadGrupoVencimento::FormCreate()
{
    TClsAreaDBGridForm::FormCreate();
    SetCaptions(QStringLiteral("Grupo ") + kindName(kind_), QStringLiteral("Grupos ") + kindName(kind_), gnMale);
    TdmTarvix &tarvix = RequiredDmTarvix();
    // The casts give both branches the same pointer type, which the conditional operator needs.
    TDataSource *source = kind_ == TGrupoVencimento::CAE ? static_cast<TDataSource *>(tarvix.dsGRUPO_CAE)
                                                         : static_cast<TDataSource *>(tarvix.dsGRUPO_ISS);
    SetActiveDataSource(source);
    // Of the five columns only the code's name depends on the kind; the others are named alike in
    // both tables.
    const std::pair<TCmTavinEdit *, QString> binds[] = {
        {edtGrupo, QStringLiteral("CODIGO_GRUPO_") + kindName(kind_)},
        {edtDescricao, QStringLiteral("DESCRICAO")},
        {edtDiaVencimento, QStringLiteral("DIA_VENCIMENTO")},
        {edtMesVencimento, QStringLiteral("MES_VENCIMENTO")},
        {edtDiaUtil, QStringLiteral("DIA_UTIL")}};
    for (const auto &[edit, field] : binds) {
        edit->SetDataSource(source);
        edit->SetDataField(field);
    }
    if (GridActiveDataSet)
        SetGridColumns(GridActiveDataSet,
                       {{QStringLiteral("CODIGO_GRUPO_") + kindName(kind_), QStringLiteral("Cód. Grupo ") + kindName(kind_), 100},
                        {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 260},
                        {QStringLiteral("DIA_VENCIMENTO"), QStringLiteral("Dia Vencimento"), 100},
                        {QStringLiteral("MES_VENCIMENTO"), QStringLiteral("Mês Vencimento"), 100},
                        {QStringLiteral("DIA_UTIL"), QStringLiteral("Caso seja dia não util"), 140}});
    // Installs the rule class that matches the kind, so that the duplicate check looks in the same
    // table this window edits.
    if (kind_ == TGrupoVencimento::CAE)
        CMEVALUATE->GetEvalClass = [](TEvalClass &cls) { cls = EvalClassOf<TEvalCadGrupoCAE>(); };
    else
        CMEVALUATE->GetEvalClass = [](TEvalClass &cls) { cls = EvalClassOf<TEvalCadGrupoISS>(); };
}

// ---------------------------------------------------------------- monthly due dates

TfrmVencimentoGrupo::TfrmVencimentoGrupo(QWidget *owner, TGrupoVencimento kind)
    : TClsDateAreaDBForm(owner), kind_(kind)
{
    setObjectName(QStringLiteral("frmVencimento") + kindName(kind));
    auto *layout = new QVBoxLayout(CmPanel3);
    // This label and the scroll area take turns: Carrega shows one and hides the other, depending
    // on whether there are groups.
    lblSemGrupos = new QLabel(QStringLiteral("Não existem grupos para atualizar os vencimentos"), CmPanel3);
    lblSemGrupos->setObjectName(QStringLiteral("lblSemGrupos"));
    lblSemGrupos->hide();
    layout->addWidget(lblSemGrupos);
    scroll_ = new QScrollArea(CmPanel3);
    scroll_->setWidgetResizable(true);
    // Tab goes from the month straight to the first group's date.
    scroll_->setFocusPolicy(Qt::NoFocus);
    panels_ = new QWidget(scroll_);
    panelsLayout_ = new QVBoxLayout(panels_);
    // The stretch stays the last item and keeps the panels at the top; Carrega inserts each new
    // panel just before it.
    panelsLayout_->addStretch(1);
    scroll_->setWidget(panels_);
    layout->addWidget(scroll_, 1);
    // The panel of the date the user enters is the selected one.
    ConnectGuarded(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // The signal covers the whole application, so focus moving to a button, the month or
        // another window matches no row and the selection stays. The ancestor test catches focus
        // landing on a child widget of the date edit.
        for (int i = 0; now && i < linhas_.size(); ++i)
            if (linhas_[i].Data == now || linhas_[i].Data->isAncestorOf(now))
                selectRow(i);
    });
    // A month still being typed is ignored until it reads as a valid date, so the rows of the
    // previous month stay on screen meanwhile.
    ConnectGuarded(edtDate, &QLineEdit::textChanged, this, [this] {
        if (edtDate->Date().isValid() && Transaction->DefaultDatabase())
            Carrega();
    });
    // Room for six groups; the width follows their descriptions when the window shows.
    resize(480, 440);
}

void TfrmVencimentoGrupo::selectRow(int index)
{
    // Does nothing when the index is already selected, so a caller that has replaced the panels
    // must first reset `selecionada_`, as Carrega does.
    if (index == selecionada_)
        return;
    static const QColor navy(0, 0, 128);
    for (int i = 0; i < linhas_.size(); ++i) {
        // The cast holds because Carrega creates every date edit as a direct child of a TCmPanel.
        // Putting another widget between them would break this and the deletion of the panels
        // there.
        auto *panel = static_cast<TCmPanel *>(linhas_[i].Data->parentWidget());
        const bool selected = i == index;
        panel->SetColor(selected ? navy : palette().color(QPalette::Window));
        panel->SetFontColor(selected ? QColor(Qt::white) : QColor(Qt::black));
    }
    selecionada_ = index;
}

QString TfrmVencimentoGrupo::table() const
{
    return QStringLiteral("VENCIMENTO_") + kindName(kind_);
}

QString TfrmVencimentoGrupo::codeColumn() const
{
    return QStringLiteral("CODIGO_GRUPO_") + kindName(kind_);
}

void TfrmVencimentoGrupo::FormCreate()
{
    TClsDateAreaDBForm::FormCreate();
    SetCaption(QStringLiteral("Vencimento ") + kindName(kind_));
    setDirty(false);
}

void TfrmVencimentoGrupo::FormShow()
{
    TClsDateAreaDBForm::FormShow();
    Carrega();
    edtDate->setFocus();
}

// There is no separate flag for unsaved changes: the enabled state of the two buttons is that
// state.
void TfrmVencimentoGrupo::setDirty(bool dirty)
{
    bbtOk->setEnabled(dirty);
    bbtCancel->setEnabled(dirty);
}

// Works in two stages: the query fills a local list, then the panels are rebuilt from it.
// `loaded_`, the basis for the next save, is replaced together with the panels so the two always
// describe the same month.
void TfrmVencimentoGrupo::Carrega()
{
    const QDate month = edtDate->Date();
    if (!month.isValid() || !Transaction->DefaultDatabase())
        return;
    // The month's rows are read first (again on a new connection when the server restarted
    // since), then shown: a failed read leaves the window as it was.
    struct Row {
        int code;
        QString description;
        QDate date;
    };
    QList<Row> rows;
    RunInTransactionReconnectingOnce(Transaction, [&] {
        // The body may run a second time after a reconnection, and rows from the broken first run
        // would otherwise appear twice.
        rows.clear();
        // Both names come from the fixed kind, never from input.
        FbStatement st(&Transaction->Handle());
        // Month and year are tested in the join condition, not in a where clause, so that a group
        // without a date still comes back. With groups 1 and 2 and a date for group 1 only, two
        // rows arrive, the second with a null date; a where clause would lose group 2.
        st.Prepare(&Transaction->Handle(),
                   QStringLiteral("select G.%1, G.DESCRICAO, V.VENCIMENTO from GRUPO_%2 G left outer join %3 V on "
                                  "(V.%1 = G.%1 and V.MESREFERENCIA = :MES and V.ANOREFERENCIA = :ANO) order by G.%1")
                       .arg(codeColumn(), kindName(kind_), table()));
        st.SetInt64(0, month.month());
        st.SetInt64(1, month.year());
        st.Execute();
        while (st.Fetch())
            rows.append({int(st.AsInt64(0)), st.AsString(1).trimmed(), st.IsNull(2) ? QDate() : st.AsDate(2)});
        st.Close();
    });
    loading_ = true;
    // Deleting the panel also deletes its label and date edit, which are its children, and takes
    // it out of the layout.
    for (const Linha &l : linhas_)
        delete l.Data->parentWidget();
    linhas_.clear();
    loaded_.clear();
    // The date edits take the room of a whole date, whatever the descriptions.
    const int dateWidth = fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 28;
    for (const Row &r : rows) {
        auto *panel = new TCmPanel(panels_);
        auto *row = new QHBoxLayout(panel);
        Linha l;
        l.Codigo = r.code;
        l.Descricao = r.description;
        l.Rotulo = new TGroupDueDateCaption(QStringLiteral("%1 - %2").arg(l.Codigo).arg(l.Descricao), panel);
        l.Data = new TCmTavinDate(panel);
        l.Data->setObjectName(QStringLiteral("edtVencimento%1").arg(l.Codigo));
        l.Data->setToolTip(QStringLiteral("Selecione uma data"));
        l.Data->setFixedWidth(dateWidth);
        if (r.date.isValid()) {
            l.Data->SetDate(r.date);
            // Groups without a date get no entry, so a missing key means "none recorded" when the
            // save compares the two sets.
            loaded_.insert(l.Codigo, r.date);
        }
        l.Rotulo->setBuddy(l.Data);
        // A click anywhere on the group's panel puts the user in its date.
        panel->setFocusPolicy(Qt::ClickFocus);
        panel->setFocusProxy(l.Data);
        row->addWidget(l.Rotulo, 1);
        row->addWidget(l.Data);
        // Connected after the stored date is set, so filling the row does not count as typing.
        // `loading_` covers the later fill in reloadKeepingTyped.
        ConnectGuarded(l.Data, &QLineEdit::textChanged, this, [this] {
            if (!loading_)
                setDirty(true);
        });
        panelsLayout_->insertWidget(panelsLayout_->count() - 1, panel);
        linhas_.append(l);
    }
    scroll_->setVisible(!linhas_.isEmpty());
    lblSemGrupos->setVisible(linhas_.isEmpty());
    // Forgetting the old index makes the next call paint the new panels. If it still held 0,
    // selectRow(0) would return at once and leave the first group unmarked.
    selecionada_ = -1;
    selectRow(linhas_.isEmpty() ? -1 : 0);
    loading_ = false;
    setDirty(false);
}

// An edit without a valid date gives no entry, matching how `loaded_` is built. A group present
// there and absent here is one whose date was cleared.
TRowSet TfrmVencimentoGrupo::typedDates() const
{
    TRowSet dates;
    for (const Linha &l : linhas_)
        if (const QDate date = l.Data->Date(); date.isValid())
            dates.insert(l.Codigo, date);
    return dates;
}

// Turns each difference into one insert, delete or update and counts on the caller to commit or
// roll back. It leaves `loaded_` alone, so a second run on a new connection works out the same
// changes again.
void TfrmVencimentoGrupo::writeChanges(const QDate &month)
{
    const QList<TRowChange> changes = ChangedRows(loaded_, typedDates());
    FbStatement st(&Transaction->Handle());
    // Each statement finds the group's row as it was read, or changes nothing: a new date goes in
    // while the group still has no date that month and still has its code (another workstation
    // may have changed the code in the group register). The table and column names come from
    // the fixed kind.
    const QString same = QStringLiteral("%1 = :CODIGO and MESREFERENCIA = :MES and ANOREFERENCIA = :ANO").arg(codeColumn());
    // Example: a group read with the 10th and now showing the 12th is updated where the date is
    // still the 10th. If another workstation has stored the 11th, no row matches and the save is
    // refused instead of overwriting it. An edit that was emptied takes the delete branch, and one
    // that was empty at the read takes the insert.
    for (const TRowChange &c : changes) {
        if (!c.WasThere)
            st.Prepare(&Transaction->Handle(),
                       QStringLiteral("insert into %1 (%2, MESREFERENCIA, ANOREFERENCIA, VENCIMENTO) select "
                                      "cast(:CODIGO as integer), cast(:MES as integer), cast(:ANO as integer), "
                                      "cast(:NOVO as date) from RDB$DATABASE where not exists (select 1 from %1 where %3) "
                                      "and exists (select 1 from GRUPO_%4 where %2 = :CODIGO)")
                           .arg(table(), codeColumn(), same, kindName(kind_)));
        else if (!c.IsThere)
            st.Prepare(&Transaction->Handle(),
                       QStringLiteral("delete from %1 where %2 and VENCIMENTO = :ANTIGO").arg(table(), same));
        else
            st.Prepare(&Transaction->Handle(),
                       QStringLiteral("update %1 set VENCIMENTO = :NOVO where %2 and VENCIMENTO = :ANTIGO")
                           .arg(table(), same));
        st.SetInt64(QStringLiteral("CODIGO"), c.Key);
        st.SetInt64(QStringLiteral("MES"), month.month());
        st.SetInt64(QStringLiteral("ANO"), month.year());
        // The new date appears in the insert and the update, the old one in the delete and the
        // update, so each is bound only where the statement has that parameter.
        if (c.IsThere)
            st.SetDate(QStringLiteral("NOVO"), c.Is.toDate());
        if (c.WasThere)
            st.SetDate(QStringLiteral("ANTIGO"), c.Was.toDate());
        try {
            st.Execute();
        } catch (const EFbError &error) {
            // The key of one date per group and month: another workstation is giving the group
            // its date of the month right now.
            if (c.WasThere || !error.IsKeyTakenElsewhere())
                throw;
            RaiseRowChanged(QStringLiteral("%1: group %2 of %3 being given a date by another transaction: %4")
                                .arg(table())
                                .arg(c.Key)
                                .arg(month.toString(QStringLiteral("MM/yyyy")), error.Message()));
        }
        // Zero rows means the condition no longer held: the date was changed, removed or added, or
        // the group's code is gone.
        if (st.RowsAffected() == 0)
            RaiseRowChanged(QStringLiteral("%1: group %2 of %3 changed by another transaction since it was read")
                                .arg(table())
                                .arg(c.Key)
                                .arg(month.toString(QStringLiteral("MM/yyyy"))));
    }
}

void TfrmVencimentoGrupo::reloadKeepingTyped()
{
    // Both copies must be taken before Carrega, which overwrites `loaded_` and deletes the edits
    // the typed dates are read from.
    const TRowSet loaded = loaded_;
    const TRowSet typed = typedDates();
    Carrega();
    const TRowSet shown = ReloadedRows(loaded, typed, loaded_);
    // Carrega has switched the flag off again, so it is raised once more for this fill. Whether
    // there is something to save is decided afterwards by comparing the screen with the fresh
    // read, not by the edits' change signals.
    loading_ = true;
    for (const Linha &l : linhas_)
        l.Data->SetDate(shown.value(l.Codigo).toDate());
    loading_ = false;
    // A group gone meanwhile takes its typed date with it.
    setDirty(typedDates() != loaded_);
}

void TfrmVencimentoGrupo::bbtOkClick()
{
    const QDate month = edtDate->Date();
    if (!month.isValid())
        return;
    try {
        // The whole save runs again on a new connection when the server restarted before it.
        RunInTransactionReconnectingOnce(Transaction, [&] {
            // The dates and the log entry go into one commit. A refusal thrown here skips both the
            // entry and the commit.
            writeChanges(month);
            if (ClsDBDataModule)
                ClsDBDataModule->LogUserAction(Transaction, Caption(), objectName(),
                                               QStringLiteral("Modificação Banco de Dados Ref.:") + edtDate->text(), 0);
            Transaction->CommitRetaining();
        });
    } catch (const ERecordChanged &changed) {
        // Undoes the statements that had already succeeded in this save. If group 1 was written
        // and group 2 refused, group 1 goes back too and still counts as a change at the next OK,
        // because `loaded_` was not touched.
        if (Transaction->InTransaction())
            Transaction->RollbackRetaining();
        // The typed dates stay on screen, saved by the next OK.
        if (AskToReloadAfterRefusal(Caption(), changed))
            reloadKeepingTyped();
        // Leaves before the final load, which would replace the typed dates with the stored ones.
        return;
    } catch (...) {
        // Nothing is written and the typed dates stay, to be saved again (a row another
        // workstation is still saving, a server away).
        if (Transaction->InTransaction())
            Transaction->RollbackRetaining();
        throw;
    }
    // What is stored now, the other workstations' dates of other groups included.
    Carrega();
    edtDate->setFocus();
}

void TfrmVencimentoGrupo::bbtCancelClick()
{
    if (ConfirmYesNo(QStringLiteral("Deseja realmente cancelar as alterações?"))) {
        // Reads the month again instead of putting `loaded_` back, so dates saved by others in the
        // meantime appear too.
        Carrega();
        edtDate->setFocus();
    }
}

} // namespace tarvix
