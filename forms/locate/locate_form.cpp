/*
 * Builds and runs a window that looks for typed values in the rows of grdBrowse. The typed values
 * live in grdInput, a row of cells made from the grid's shown columns, and that row also drives
 * the grid's highlighting. A search clears the last message, hands the data set, the cells and a
 * direction to RunInputSearch, then turns the outcome into a text and an icon. Whatever changes
 * the cells' content or the current match has to repaint the grid's viewport, because highlighting
 * is worked out while cells are drawn.
 */
#include "forms/locate/locate_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "controls/buttons/cm_bevel.h"
#include "controls/buttons/cm_button.h"
#include "controls/grid/cm_dbgrid.h"
#include "controls/labels/cm_panel.h"
#include "forms/search/input_row.h"
#include "platform/data/datasource.h"

namespace tarvix {

TClsLocateForm::TClsLocateForm(QWidget *owner) : TClsFindForm(owner)
{
    // The cast is unchecked: the base constructor must already have given pnlClient a QVBoxLayout.
    auto *client = static_cast<QVBoxLayout *>(pnlClient->layout());
    pnlTop = new QWidget(pnlClient);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto *top = new QVBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    Label1 = new QLabel(QStringLiteral("Digite os desejados nas respectivas colunas e clique em 'Próximo' ou 'Anterior'"),
                        pnlTop);
    Label1->setObjectName(QStringLiteral("Label1"));
    grdInput = new TFindInputGrid(pnlTop);
    grdInput->setObjectName(QStringLiteral("grdInput"));
    top->addWidget(Label1);
    top->addWidget(grdInput);
    bvlSepTop = new TCmBevel(pnlClient);
    bvlSepTop->setObjectName(QStringLiteral("bvlSepTop"));
    bvlSepTop->setFixedHeight(2);
    // Positions 0 to 3 go to the input row, a line, the buttons and another line, which pushes
    // what the base class laid out below them. The message panel is appended, so it ends up last.
    client->insertWidget(0, pnlTop);
    client->insertWidget(1, bvlSepTop);

    pnlButtons = new TCmPanel(pnlClient);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->SetBevelOuter(bvNone);  // its lines would show between the buttons
    QFont bold = pnlButtons->font();
    bold.setBold(true);
    pnlButtons->setFont(bold);
    auto *row = new QHBoxLayout(pnlButtons);
    row->setContentsMargins(0, 0, 0, 0);
    auto makeButton = [this, row](const char *name, const QString &caption) {
        auto *b = new TCmButton(pnlButtons);
        b->setObjectName(QLatin1String(name));
        b->SetCaption(caption);
        row->addWidget(b);
        return b;
    };
    // The stretch is added before any button, so the buttons sit at the right, in the order of the
    // makeButton calls.
    row->addStretch(1);
    CmButton1 = makeButton("CmButton1", QStringLiteral("<< &Anterior"));
    btClear = makeButton("btClear", QStringLiteral("&Limpar"));
    // Tab skips this button; only a click gives it the focus.
    btClear->setFocusPolicy(Qt::ClickFocus);
    btLocate = makeButton("btLocate", QStringLiteral("&Próximo >>"));
    btLocate->SetDefault(true);
    bvlSepButtons = new TCmBevel(pnlClient);
    bvlSepButtons->setObjectName(QStringLiteral("bvlSepButtons"));
    bvlSepButtons->setFixedHeight(2);
    client->insertWidget(2, pnlButtons);
    client->insertWidget(3, bvlSepButtons);

    pnlMessage = new QWidget(pnlClient);
    pnlMessage->setObjectName(QStringLiteral("pnlMessage"));
    auto *msg = new QHBoxLayout(pnlMessage);
    msg->setContentsMargins(0, 0, 0, 0);
    imgFimRegistro = new QLabel(pnlMessage);
    imgFimRegistro->setObjectName(QStringLiteral("imgFimRegistro"));
    imgFimRegistro->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    imgNaoEncontrado = new QLabel(pnlMessage);
    imgNaoEncontrado->setObjectName(QStringLiteral("imgNaoEncontrado"));
    imgNaoEncontrado->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    lblMsg = new QLabel(pnlMessage);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    msg->addWidget(imgFimRegistro);
    msg->addWidget(imgNaoEncontrado);
    msg->addWidget(lblMsg, 1);
    client->addWidget(pnlMessage);

    grdBrowse->SetCanHideColumns(false);
    grdBrowse->SetCanMoveColumns(false);
    grdBrowse->SetReadOnly(false);
    pnlLeft->setFocusPolicy(Qt::TabFocus);

    grdBrowse->OnAfterOrderBy = [this](QObject *) { BuildInputColumns(); };
    grdBrowse->OnDrawColumnCell = [this](QPainter &p, const QRect &r, int rowIndex, TCmColumn *column, TGridDrawState s) {
        DrawHighlightedCell(p, r, grdBrowse, rowIndex, column, s, grdInput);
    };
    // An input cell's index counts only the columns that were given a cell, so it is matched to
    // the grid by field name. With grid columns A (hidden), B and C, input cell 1 is C, whose grid
    // index is 2.
    grdInput->OnSelectCell = [this](int column) {
        const QStringList fields = grdInput->Fields();
        if (column < fields.size())
            if (TCmColumn *c = grdBrowse->Columns().ColumnOfField(fields[column]))
                grdBrowse->SetSelectedIndex(grdBrowse->Columns().IndexOf(c));
    };
    ConnectClick(btLocate, this, [this] { btLocateClick(); });
    ConnectClick(CmButton1, this, [this] { CmButton1Click(); });
    ConnectClick(btClear, this, [this] { btClearClick(); });
}

void TClsLocateForm::FormCreate()
{
    TClsFindForm::FormCreate();
    // Child widgets appear with their window unless hidden explicitly, so the message parts are
    // hidden before the first show.
    HideMessage();
}

void TClsLocateForm::DoShow()
{
    TClsFindForm::DoShow();
    BuildInputColumns();
    // Clearing comes after the cells are built, so a window shown again starts without the values
    // of an earlier search.
    btClear->click();
}

QStringList TClsLocateForm::InputFields() const
{
    return grdInput->Fields();
}

void TClsLocateForm::BuildInputColumns()
{
    TCmDBGridColumns &columns = grdBrowse->Columns();
    QStringList fields, titles;
    QList<int> widths;
    // Every shown column is searchable; with a field list only the listed (or, "@", the
    // unlisted) ones are shown.
    for (int i = 0; i < columns.Count(); ++i) {
        TCmColumn *column = columns[i];
        // An empty list leaves each column's visibility alone. Otherwise it is set before the test
        // below, so a column hidden here gets no input cell.
        if (!fieldList_.isEmpty())
            column->SetVisible(FieldShown(column->FieldName()));
        if (!column->Visible() || column->FieldName().isEmpty())
            continue;
        // The three lists run in parallel: one index means the same column in each.
        fields << column->FieldName();
        titles << column->TitleCaption();
        widths << column->Width();
    }
    grdInput->SetColumns(fields, titles, widths);
    grdInput->FollowColumnsOf(grdBrowse);
}

void TClsLocateForm::ShowMessage(const QString &text, bool atEnd)
{
    imgFimRegistro->setVisible(atEnd);
    imgNaoEncontrado->setVisible(!atEnd);
    lblMsg->setText(text);
    // HideMessage hides the label itself, so showing only the panel would leave the text hidden.
    lblMsg->setVisible(true);
    pnlMessage->setVisible(true);
}

void TClsLocateForm::HideMessage()
{
    imgFimRegistro->setVisible(false);
    imgNaoEncontrado->setVisible(false);
    lblMsg->setVisible(false);
    pnlMessage->setVisible(false);
}

void TClsLocateForm::Search(bool forward)
{
    HideMessage();
    TDataSet *ds = Source->DataSet();
    if (!ds)
        return;
    const TFindOutcome outcome = RunInputSearch(ds, grdInput, forward);
    const QString text = FindOutcomeMessage(outcome, forward);
    // An outcome without text leaves the panel hidden. A match found after wrapping gets the
    // information icon, any other reported outcome the warning icon.
    if (!text.isEmpty())
        ShowMessage(text, outcome == TFindOutcome::FoundWrapped);
    grdBrowse->viewport()->update();
}

void TClsLocateForm::btLocateClick()
{
    Search(true);
}

void TClsLocateForm::CmButton1Click()
{
    Search(false);
}

void TClsLocateForm::btClearClick()
{
    grdInput->ClearCells();
    HideMessage();
    grdBrowse->viewport()->update();
}

bool TClsLocateForm::ControlWantsKey(QWidget *control, int key) const
{
    // Escape in an input cell still reaches Fechar; Enter stays with the input row.
    if (key == Qt::Key_Escape && grdInput->isAncestorOf(control))
        return false;
    return TClsFindForm::ControlWantsKey(control, key);
}

// While the focus is in the input row the base handler is not called. Setting key to 0 tells the
// caller that the key was used up.
void TClsLocateForm::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    if (!grdInput->HasFocusInside()) {
        TClsFindForm::KeyDown(key, shift);
        return;
    }
    TDataSet *ds = Source->DataSet();
    // Keypad arrows carry KeypadModifier; without removing it they would fail the NoModifier
    // tests. Shift+Down keeps its modifier and matches no branch.
    const Qt::KeyboardModifiers mods = shift & ~Qt::KeypadModifier;
    if (key == Qt::Key_Down && mods == Qt::NoModifier) {
        if (ds && ds->Active())
            ds->Next();
        key = 0;
    } else if (key == Qt::Key_Up && mods == Qt::NoModifier) {
        if (ds && ds->Active())
            ds->Prior();
        key = 0;
    } else if (key == Qt::Key_Return && mods == Qt::NoModifier) {
        key = 0;
        btLocate->click();
    } else if (key == Qt::Key_Return && mods == Qt::ControlModifier) {
        key = 0;
        btOk->click();
    }
}

} // namespace tarvix
