/*
 * Turns the compiled-in notes text into rows of an in-memory table and shows them in a grid, with
 * the current row's description in a memo beside it. Text becomes TReleaseNote records in notes_,
 * and the adders translate their codes on the way into ATUALIZACAO. The product boxes hold the
 * filter's state: Listed reads them for a row, and a toggle refilters the table without rebuilding
 * it. FormCreate has to open the table before FormShow fills it. SetNotes replaces the records but
 * leaves the rows alone until RebuildList runs.
 */
#include "startup/releasenotes/info_update.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QSplitter>

#include "controls/buttons/cm_button.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/simple/cm_check_box.h"
#include "controls/simple/cm_thin_controls.h"
#include "framework/app/guarded_slots.h"
#include "platform/data/datasource.h"
#include "platform/data/fields.h"
#include "platform/data/memorydata.h"

namespace tarvix {

QString TipoAtualizacaoText(int code)
{
    switch (code) {
    case 1: return QStringLiteral("Melhoria");
    case 2: return QStringLiteral("Ajuste");
    default: return {};
    }
}

// The position in the table is the module code, so 0 gives "Tarvix" and 6 gives "Área Restrita
// Tarvix". Inserting a name in the middle would relabel existing notes.
QString ModuloTarvixText(int code)
{
    static const char *const names[] = {"Tarvix",   "Impostos", "Arquivos",           "ZO Zerure",
                                        "Processos", "Pelorin",  "Área Restrita Tarvix"};
    // The bound 7 is the table's length and has to change with it. RebuildList relies on the empty
    // result by passing -1 for a module that is not a number.
    return code >= 0 && code < 7 ? QString::fromUtf8(names[code]) : QString();
}

QList<TReleaseNote> ParseReleaseNotes(const QString &text)
{
    QList<TReleaseNote> notes;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // The "#" is looked for in the untrimmed line, so it marks a comment only in the first
        // column.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = line.split(QLatin1Char('\t'));
        // Splitting keeps empty fields, so a note without a module still counts six. A stray tab
        // inside the description makes seven, and the line is dropped.
        if (f.size() != 6)
            continue;
        TReleaseNote note;
        note.Produto = f[0].trimmed();
        note.Data = QDate::fromString(f[1].trimmed(), Qt::ISODate);
        if (!note.Data.isValid())
            continue;
        // A kind that is not a number becomes 0, which TipoAtualizacaoText shows as an empty text;
        // the note itself is kept.
        note.Tipo = f[2].trimmed().toInt();
        note.Modulo = f[3].trimmed();
        note.Titulo = f[4].trimmed();
        // The file holds a backslash and an "n" where a break is wanted, because a real line end
        // would start another note. Trimming comes last, so it also removes breaks at either end,
        // as well as the carriage return left by CR LF line ends.
        note.Descricao = QString(f[5]).replace(QStringLiteral("\\n"), QStringLiteral("\n")).trimmed();
        notes << note;
    }
    return notes;
}

static QList<TReleaseNote> CompiledNotes()
{
    // A resource that cannot be opened gives an empty list, so the window still opens, just
    // without notes.
    QFile file(QStringLiteral(":/text/release_notes.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ParseReleaseNotes(QString::fromUtf8(file.readAll()));
}

// Builds the controls and defines the table's fields, but neither opens the table nor attaches the
// grid and memo to it; FormCreate does both. Boxes for other products do not exist yet either, as
// SetNotes creates them.
TfrmInfoUpdate::TfrmInfoUpdate(QWidget *owner) : TClsForm(owner), notes_(CompiledNotes())
{
    SetName(QStringLiteral("frmInfoUpdate"));
    SetCaption(QStringLiteral("Informações sobre atualizações"));
    // The list shows its titles whole beside the note's text at an office's 1280-px screen.
    resize(1200, 560);

    ATUALIZACAO = new TOrvMemoryData(this);
    ATUALIZACAO->setObjectName(QStringLiteral("ATUALIZACAO"));
    TFieldDefs &defs = ATUALIZACAO->FieldDefs();
    // FormCreate, AdicionarNota, the filter, the sort and the HTML copy find the fields by these
    // names, so a renamed field has to be changed in all of them.
    defs.Add(QStringLiteral("PRODUTO"), ftString, 20);
    defs.Add(QStringLiteral("DATA"), ftDateTime);
    defs.Add(QStringLiteral("TIPO_ATUALIZACAO"), ftString, 10);
    defs.Add(QStringLiteral("MODULO"), ftString, 40);
    defs.Add(QStringLiteral("TITULO"), ftString, 40);
    defs.Add(QStringLiteral("DESCRICAO"), ftMemo);
    ATUALIZACAO->SetReadOnly(false);
    // The filter keeps no product list of its own but asks Listed, which reads the boxes at that
    // moment. A changed box shows its effect once ApplyFilterAndOrder makes the filter run again.
    ATUALIZACAO->OnFilterRecord = [this](TDataSet *ds, bool &accept) {
        accept = Listed(ds->FieldByName(QStringLiteral("PRODUTO"))->AsString());
    };
    dsATUALIZACAO = new TDataSource(this);
    dsATUALIZACAO->setObjectName(QStringLiteral("dsATUALIZACAO"));
    dsATUALIZACAO->SetDataSet(ATUALIZACAO);

    auto *filterBar = new QWidget(this);
    filterLayout_ = new QHBoxLayout(filterBar);
    filterLayout_->setContentsMargins(6, 4, 6, 4);
    // AddProductBox inserts into filterLayout_, so the layout has to exist by now. The stretch is
    // added after the two fixed boxes and keeps them, and the later ones, at the left.
    chkTvx = AddProductBox(QStringLiteral("chkTvx"), kProdutoTarvix);
    chkTodos = AddProductBox(QStringLiteral("chkTodos"), kProdutoTodos);
    filterLayout_->addStretch();
    AddClientWidget(filterBar, 0);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    CmDBGrid = new TCmDBGrid(splitter);
    CmDBGrid->setObjectName(QStringLiteral("CmDBGrid"));
    CmDBGrid->SetReadOnly(true);
    CmDBGrid->SetOptions(dgTitles | dgColumnResize | dgColLines | dgRowLines | dgRowSelect | dgAlwaysShowSelection);
    CmDBGrid->SetRowAlternate(true);
    CmDBGrid->SetCanHideColumns(false);
    CmDBGrid->SetCanMoveColumns(false);
    // Sends the grid's events through eventFilter first, which is how the copy shortcut is caught
    // while the grid has the focus.
    CmDBGrid->installEventFilter(this);
    CmDBMemo1 = new TCmDBMemo(splitter);
    CmDBMemo1->setObjectName(QStringLiteral("CmDBMemo1"));
    CmDBMemo1->SetReadOnly(true);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    AddClientWidget(splitter, 1);

    auto *bottom = new QWidget(this);
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(6, 4, 6, 6);
    bottomLayout->addStretch();
    btnCancel = new TCmButton(bottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setText(QStringLiteral("&Fechar"));
    ConnectGuarded(btnCancel, &QAbstractButton::clicked, this, [this] { Close(); });
    bottomLayout->addWidget(btnCancel);
    AddClientWidget(bottom, 0);
}

TfrmInfoUpdate::~TfrmInfoUpdate() = default;

TCmCheckBox *TfrmInfoUpdate::AddProductBox(const QString &name, const QString &caption)
{
    auto *box = new TCmCheckBox(this);
    box->setObjectName(name);
    box->SetCaption(caption);
    // Checked before the signal is connected, so creating a box does not run the filter. A newly
    // found product therefore starts out listed.
    box->SetChecked(true);
    ConnectGuarded(box, &QCheckBox::toggled, this, [this] { ApplyFilterAndOrder(); });
    // Keeps the boxes in order of creation and ahead of the stretch. The first two calls find 0
    // and 1 items and append; after the stretch there are 3, so the next box goes to index 2 and
    // the stretch moves to 3.
    filterLayout_->insertWidget(filterLayout_->count() - (filterLayout_->count() > 2 ? 1 : 0), box);
    return box;
}

void TfrmInfoUpdate::SetNotes(const QList<TReleaseNote> &notes)
{
    notes_ = notes;
    // One box for each other product, in the order they first appear.
    for (const TReleaseNote &n : notes_) {
        if (n.Produto == kProdutoTarvix || n.Produto == kProdutoTodos)
            continue;
        // The caption serves as the product's identity, compared exactly, including case. Boxes
        // from an earlier call stay, with their checked state, so calling this again adds only
        // products not met before.
        const bool known = std::any_of(chkOutros.begin(), chkOutros.end(),
                                       [&](TCmCheckBox *b) { return b->text() == n.Produto; });
        if (!known)
            chkOutros << AddProductBox(QStringLiteral("chk") + QString(n.Produto).remove(QLatin1Char(' ')), n.Produto);
    }
}

void TfrmInfoUpdate::FormCreate()
{
    // The constructor fills notes_ directly, so this call with the same list is what creates the
    // boxes for the compiled-in products.
    SetNotes(notes_);
    ATUALIZACAO->Close();
    ATUALIZACAO->Open();
    // The fields are looked up after Open. Labels, date format and visibility are set before the
    // grid is attached further down.
    ATUALIZACAO->FieldByName(QStringLiteral("PRODUTO"))->SetDisplayLabel(QStringLiteral("Produto"));
    ATUALIZACAO->FieldByName(QStringLiteral("DATA"))->SetDisplayLabel(QStringLiteral("Data"));
    ATUALIZACAO->FieldByName(QStringLiteral("DATA"))->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    ATUALIZACAO->FieldByName(QStringLiteral("TIPO_ATUALIZACAO"))->SetDisplayLabel(QStringLiteral("Tipo Atualização"));
    ATUALIZACAO->FieldByName(QStringLiteral("MODULO"))->SetDisplayLabel(QStringLiteral("Módulo"));
    ATUALIZACAO->FieldByName(QStringLiteral("TITULO"))->SetDisplayLabel(QStringLiteral("Título"));
    ATUALIZACAO->FieldByName(QStringLiteral("DESCRICAO"))->SetDisplayLabel(QStringLiteral("Descrição"));
    // The text is read whole in the memo beside the list.
    ATUALIZACAO->FieldByName(QStringLiteral("DESCRICAO"))->SetVisible(false);
    CmDBGrid->SetDataSource(dsATUALIZACAO);
    CmDBMemo1->SetDataSource(dsATUALIZACAO);
    CmDBMemo1->SetDataField(QStringLiteral("DESCRICAO"));
}

// Refills the table from notes_ at each call, so notes given through SetNotes beforehand appear
// now. The boxes keep their state.
void TfrmInfoUpdate::FormShow() { RebuildList(); }

// Appends one row from finished texts; the table must be open. Here descricao comes before titulo,
// the reverse of the two adders below, and since both are strings the compiler does not notice a
// swap.
void TfrmInfoUpdate::AdicionarNota(const QString &produto, const QString &tipo, const QString &descricao,
                                   const QString &titulo, const QString &modulo, const QDate &data)
{
    ATUALIZACAO->Append();
    ATUALIZACAO->FieldByName(QStringLiteral("PRODUTO"))->SetAsString(produto);
    ATUALIZACAO->FieldByName(QStringLiteral("DATA"))->SetAsDate(data);
    ATUALIZACAO->FieldByName(QStringLiteral("TIPO_ATUALIZACAO"))->SetAsString(tipo);
    ATUALIZACAO->FieldByName(QStringLiteral("MODULO"))->SetAsString(modulo);
    ATUALIZACAO->FieldByName(QStringLiteral("TITULO"))->SetAsString(titulo);
    ATUALIZACAO->FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(descricao);
    ATUALIZACAO->Post();
}

void TfrmInfoUpdate::AdicionarNotaTarvix(int tipo, int modulo, const QString &titulo, const QString &descricao,
                                         const QDate &data)
{
    AdicionarNota(kProdutoTarvix, TipoAtualizacaoText(tipo), descricao, titulo, ModuloTarvixText(modulo), data);
}

void TfrmInfoUpdate::AdicionarNotaTodos(int tipo, const QString &titulo, const QString &descricao, const QDate &data)
{
    AdicionarNota(kProdutoTodos, TipoAtualizacaoText(tipo), descricao, titulo, QStringLiteral("Todos os módulos"),
                  data);
}

void TfrmInfoUpdate::RebuildList()
{
    // Keeps the grid and memo from following each row change during the refill. Both ways out call
    // EnableControls, as without it they would stay frozen after an exception.
    ATUALIZACAO->DisableControls();
    try {
        // Added unfiltered, so that every note lands whatever the boxes say.
        ATUALIZACAO->SetFiltered(false);
        ATUALIZACAO->EmptyTable();
        for (const TReleaseNote &n : notes_) {
            if (n.Produto == kProdutoTarvix) {
                bool ok = false;
                const int code = n.Modulo.toInt(&ok);
                // A failed conversion yields 0, which is the valid code for "Tarvix"; passing -1
                // instead leaves the module empty.
                AdicionarNotaTarvix(n.Tipo, ok ? code : -1, n.Titulo, n.Descricao, n.Data);
            } else if (n.Produto == kProdutoTodos) {
                AdicionarNotaTodos(n.Tipo, n.Titulo, n.Descricao, n.Data);
            } else {
                // Another product's module is already text and goes into the row unchanged; only
                // the kind is translated.
                AdicionarNota(n.Produto, TipoAtualizacaoText(n.Tipo), n.Descricao, n.Titulo, n.Modulo, n.Data);
            }
        }
    } catch (...) {
        ATUALIZACAO->EnableControls();
        throw;
    }
    ATUALIZACAO->EnableControls();
    ApplyFilterAndOrder();
}

// Decides whether a row passes the filter. A product whose box is unchecked, or that has no box,
// is hidden; with all boxes cleared the list is empty.
bool TfrmInfoUpdate::Listed(const QString &produto) const
{
    if (chkTvx->Checked() && produto == kProdutoTarvix)
        return true;
    if (chkTodos->Checked() && produto == kProdutoTodos)
        return true;
    for (TCmCheckBox *box : chkOutros)
        if (box->Checked() && produto == box->text())
            return true;
    return false;
}

void TfrmInfoUpdate::ApplyFilterAndOrder()
{
    // A box can be toggled before FormCreate has opened the table; there is nothing to filter or
    // sort then.
    if (!ATUALIZACAO->Active())
        return;
    // Switching the filter off and on makes it judge the rows again, since its result depends on
    // boxes the table knows nothing about.
    ATUALIZACAO->SetFiltered(false);
    ATUALIZACAO->SetFiltered(true);
    ATUALIZACAO->SortOnFields(QStringLiteral("DATA"), true, true);
    // Filtering and sorting can leave the cursor on some other row, so the newest listed note is
    // made current.
    ATUALIZACAO->First();
}

// Walks the table itself, so the copy holds just the rows that pass the filter, in the order
// shown. With nothing listed, the result is an empty text.
QString TfrmInfoUpdate::CopiarComoHtml()
{
    QString html;
    // The walk moves the table's only cursor, which is also the user's selection. The bookmark
    // brings it back afterwards, on the normal and on the failing path alike.
    const TBookmark current = ATUALIZACAO->GetBookmark();
    ATUALIZACAO->DisableControls();
    try {
        for (ATUALIZACAO->First(); !ATUALIZACAO->Eof(); ATUALIZACAO->Next()) {
            // DisplayText gives the date in the day-first format set in FormCreate. Each note
            // becomes one list item, with no enclosing list element around them.
            html += QStringLiteral("<li><b>[<small>") + ATUALIZACAO->FieldByName(QStringLiteral("DATA"))->DisplayText() +
                    QStringLiteral("</small>]<br>") + ATUALIZACAO->FieldByName(QStringLiteral("TITULO"))->AsString() +
                    QStringLiteral("</b> ( ") +
                    ATUALIZACAO->FieldByName(QStringLiteral("TIPO_ATUALIZACAO"))->AsString() + QStringLiteral(" )<br>") +
                    QStringLiteral("\n") + ATUALIZACAO->FieldByName(QStringLiteral("DESCRICAO"))->AsString() +
                    QStringLiteral("</li><br>") + QStringLiteral("\n");
        }
        // Set as plain text, so pasting gives the markup itself rather than a formatted list.
        QApplication::clipboard()->setText(html);
    } catch (...) {
        if (ATUALIZACAO->BookmarkValid(current))
            ATUALIZACAO->GotoBookmark(current);
        ATUALIZACAO->EnableControls();
        throw;
    }
    // The check covers a bookmark that names no row, as when the list is empty.
    if (ATUALIZACAO->BookmarkValid(current))
        ATUALIZACAO->GotoBookmark(current);
    ATUALIZACAO->EnableControls();
    return html;
}

bool TfrmInfoUpdate::eventFilter(QObject *watched, QEvent *event)
{
    // The grid's own key handler: Ctrl+Shift+C copies the listed notes.
    if (watched == CmDBGrid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Testing single flags lets the shortcut match even if a further modifier, such as Alt, is
        // held.
        if (key->key() == Qt::Key_C && key->modifiers().testFlag(Qt::ControlModifier) &&
            key->modifiers().testFlag(Qt::ShiftModifier)) {
            CopiarComoHtml();
            // Returning true ends the event here, so the grid does not also act on the key.
            return true;
        }
    }
    return TClsForm::eventFilter(watched, event);
}

} // namespace tarvix
