/*
 * Lists uploads with a progress bar and a state text, following the shared upload queue. A line
 * stores the index of its queue item, not a pointer, and a negative index marks an upload refused
 * because the portal is not configured. AddUpload starts a half-second timer, and Refresh copies
 * percentage, text and state from the queue into the lines, from which the delegate paints.
 * Refresh stops the timer when nothing is pending, so code that adds or revives an upload must
 * start it again.
 */
#include "taxes/eprotocol/upload_list.h"

#include <algorithm>

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTimer>

#include "controls/labels/name_room.h"
#include "framework/app/guarded_slots.h"
#include "registry/core/upload_queue.h"

namespace tarvix {

namespace {

// The titles of the upload windows: the state, with its picture, lies under "Progresso Upload"
// beside the bar.
enum UploadColumn { ColProtocolo, ColCodigo, ColNome, ColProgresso };
// The index lies on the protocol column, beside the protocol id under Qt::UserRole; state and
// percentage lie on the progress column, where the delegate reads them.
constexpr int kIndexRole = Qt::UserRole + 1;
constexpr int kStateRole = Qt::UserRole + 2;
constexpr int kPercentRole = Qt::UserRole + 3;
constexpr int kUploadBarWidth = 100;
constexpr int kUploadBarGap = 4;

// The progress cell: the bar with its percentage, then the state's picture and text as any
// cell draws them (elided when the column is narrower, whole as the cell's tooltip).
class TUploadProgressDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints in three passes over one cell: the empty background, the bar, then the state's
    // picture and text in the space left.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem cell(option);
        initStyleOption(&cell, index);
        const QWidget *widget = cell.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        // Without text and picture this pass draws just the selection and background over the full
        // width, so they also show behind the bar.
        QStyleOptionViewItem background(cell);
        background.text.clear();
        background.icon = QIcon();
        background.features &= ~QStyleOptionViewItem::HasDecoration;
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
        QStyleOptionProgressBar bar;
        if (widget)
            bar.initFrom(widget);
        else
            bar.palette = cell.palette;
        // Set after initFrom, which puts the widget's own rectangle into the option.
        bar.rect = QRect(cell.rect.left() + 2, cell.rect.top() + 2, kUploadBarWidth, cell.rect.height() - 4);
        bar.minimum = 0;
        bar.maximum = 100;
        bar.progress = index.data(kPercentRole).toInt();
        bar.text = QString::number(bar.progress) + QLatin1Char('%');
        bar.textVisible = true;
        bar.textAlignment = Qt::AlignCenter;
        // The style takes the bar's direction from this flag.
        bar.state |= QStyle::State_Horizontal;
        style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
        QStyleOptionViewItem state(cell);
        // In a cell starting at 0 the bar covers 2 to 101 and the text area starts at 106, the
        // same 2 + 100 + 4 that sizeHint adds.
        state.rect.setLeft(bar.rect.right() + 1 + kUploadBarGap);
        // The background pass has already handled the focus frame for the whole cell; a second one
        // would appear around the text.
        state.state &= ~QStyle::State_HasFocus;
        style->drawControl(QStyle::CE_ItemViewItem, &state, painter, widget);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize hint = QStyledItemDelegate::sizeHint(option, index);
        return {hint.width() + 2 + kUploadBarWidth + kUploadBarGap, hint.height()};
    }
};
const QString kNaoConfigurado = QStringLiteral("Não enviado: o portal não está configurado.");

} // namespace

TProtocolUploadList::TProtocolUploadList(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("ListUpload"));
    setRootIsDecorated(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHeaderLabels({QStringLiteral("Protocolo Nº"), QStringLiteral("Código"), QStringLiteral("Razão Social / Nome"),
                     QStringLiteral("Progresso Upload")});
    // The view does not take ownership of a delegate, so the list is made its parent.
    setItemDelegateForColumn(ColProgresso, new TUploadProgressDelegate(this));
    header()->resizeSection(ColNome, 220);
    // Comes after the headings and the delegate, since the measuring uses both.
    ReserveFullLine();
    setContextMenuPolicy(Qt::DefaultContextMenu);
    timer_ = new QTimer(this);
    timer_->setInterval(500);
    ConnectGuarded(timer_, &QTimer::timeout, this, &TProtocolUploadList::Refresh);
}

void TProtocolUploadList::ReserveFullLine()
{
    // A line of the widest texts the columns hold: a protocol's number, a client's code and name
    // of their columns' full length (8 and 50, in upper case as the register stores them), and
    // the bar beside the longest of the states the list itself words. Measured as the list
    // measures its lines, so the window opens as wide as the lines that come need and a line
    // never widens it (a failure's message from the portal may still, as it cannot be known).
    auto *sample = new QTreeWidgetItem(this);
    // The sample has to be a real line of the tree, because sizeHintForColumn measures existing
    // lines.
    sample->setText(ColProtocolo, QStringLiteral("9999999999"));
    QString widest;
    // The widest text is chosen by measured width, not by length, as it depends on the font.
    for (const QString &state : {QStringLiteral("Aguardando na fila..."), QStringLiteral("Enviando...   ...tente 99"),
                                 QStringLiteral("Completado"), kNaoConfigurado})
        if (fontMetrics().horizontalAdvance(state) > fontMetrics().horizontalAdvance(widest))
            widest = state;
    sample->setText(ColProgresso, widest);
    sample->setIcon(ColProgresso, IconeProtocolo(TIconeProtocolo::EnvioFalha));
    // As wide as that line and their titles need, no wider: what is left goes to the state,
    // whose failures can be long.
    const auto reserve = [this](int column, int width) {
        // A column is never made narrower than its heading.
        header()->resizeSection(column, std::max(width, header()->sectionSizeHint(column)));
    };
    for (int column : {ColProtocolo, ColProgresso})
        reserve(column, sizeHintForColumn(column));
    reserve(ColCodigo, NameRoomFor(viewport(), 8));
    reserve(ColNome, NameRoomFor(viewport(), 50));
    // Deleting the item also takes it out of the tree. Left there, it would pass for an upload,
    // since its missing index reads as 0.
    delete sample;
}

// The widths were measured with the former font or style, so they are worked out again after the
// base class has handled the change.
void TProtocolUploadList::changeEvent(QEvent *event)
{
    QTreeWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        ReserveFullLine();
}

// Opens the context menu from the keyboard, with the Menu key or Shift+F10, at the centre of the
// current line or, without a visible rectangle for one, of the list.
void TProtocolUploadList::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        const QRect line = currentItem() ? visualItemRect(currentItem()) : QRect();
        const QPoint at = line.isValid() ? line.center() : viewport()->rect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at));
        contextMenuEvent(&menu);
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void TProtocolUploadList::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    ConnectGuarded(menu.addAction(QStringLiteral("Cancelar envios")), &QAction::triggered, this,
                   &TProtocolUploadList::CancelarEnvios);
    QAction *limpar = menu.addAction(QStringLiteral("Limpar exportações completadas"));
    ConnectGuarded(limpar, &QAction::triggered, this, &TProtocolUploadList::LimparCompletados);
    // The current line decides only whether the entry is enabled; the command itself goes through
    // all the lines.
    limpar->setEnabled(currentItem() && itemOf(indexOfTopLevelItem(currentItem())));
    ConnectGuarded(menu.addAction(QStringLiteral("Exportar novamente os movimentos que falharam")), &QAction::triggered,
                   this, &TProtocolUploadList::ExportarNovamenteFalhas);
    menu.exec(event->globalPos());
}

void TProtocolUploadList::AddUpload(int index, int protocoloId, const QString &codigo, const QString &nome, int ano,
                                    int mes)
{
    auto *line = new QTreeWidgetItem(this);
    // A protocol id of 0 or less shows as an empty cell, but is still stored as the line's data
    // below.
    line->setText(ColProtocolo, protocoloId > 0 ? QString::number(protocoloId) : QString());
    line->setText(ColCodigo, codigo);
    line->setText(ColNome, nome);
    line->setData(ColProtocolo, kIndexRole, index);
    line->setData(ColProtocolo, Qt::UserRole, protocoloId);
    Refresh();
    // Started after Refresh, which may just have stopped it. If nothing is pending, the next tick
    // stops it again.
    timer_->start();
}

// Gives null for a row that does not exist and for a negative index; callers test the result
// before using it.
TUpload *TProtocolUploadList::itemOf(int row) const
{
    const QTreeWidgetItem *line = topLevelItem(row);
    if (!line)
        return nullptr;
    const int index = line->data(ColProtocolo, kIndexRole).toInt();
    return index < 0 ? nullptr : UploadQueue().UploadItem(index);
}

int TProtocolUploadList::Percent(int row) const
{
    TUpload *item = itemOf(row);
    if (!item)
        return 0;
    // This changes the queue's item although the method is const: with a maximum of 200, a
    // position of 230 is set back to 200 before the percentage is taken.
    if (item->GetPosicao() > item->Maximo())
        item->SetPosicao(item->Maximo());
    return PercentualEnvio(item->Maximo(), item->GetPosicao());
}

// The sending case uses the item without a null test because stateOf gives that state only when
// the item was found. A failure without an item comes from a negative index. The portal's message
// is shown only when the error flag is set and the text is not empty.
QString TProtocolUploadList::StatusText(int row) const
{
    const TUpload *item = itemOf(row);
    switch (stateOf(row)) {
    case TIconeProtocolo::EnvioEnviando:
        return showTries_ ? QStringLiteral("Enviando...   ...tente ") + QString::number(item->Status.Tentativas)
                          : QStringLiteral("Enviando...");
    case TIconeProtocolo::EnvioCompletado:
        return QStringLiteral("Completado");
    case TIconeProtocolo::EnvioFalha: {
        if (!item)
            return kNaoConfigurado;
        const QString message = item->MensagemText();
        return !item->Status.ComErro || message.isEmpty() ? QStringLiteral("Falha") : message;
    }
    default:
        return QStringLiteral("Aguardando na fila...");
    }
}

// The order decides: a negative index is a failure before the queue is asked, sending wins over
// finished, and a finished item is split by whether it was sent. What remains, including a line
// whose item is not found, is waiting.
TIconeProtocolo TProtocolUploadList::stateOf(int row) const
{
    const QTreeWidgetItem *line = topLevelItem(row);
    if (line && line->data(ColProtocolo, kIndexRole).toInt() < 0)
        return TIconeProtocolo::EnvioFalha;
    const TUpload *item = itemOf(row);
    if (!item)
        return TIconeProtocolo::EnvioAguardando;
    if (item->Status.Enviando)
        return TIconeProtocolo::EnvioEnviando;
    if (item->Status.Concluido)
        return item->Status.Enviado ? TIconeProtocolo::EnvioCompletado : TIconeProtocolo::EnvioFalha;
    return TIconeProtocolo::EnvioAguardando;
}

// Returns the state stored by the last Refresh, not the queue's present one; ShownPercent does the
// same for the percentage.
TIconeProtocolo TProtocolUploadList::StateIcon(int row) const
{
    const QTreeWidgetItem *line = topLevelItem(row);
    return line ? TIconeProtocolo(line->data(ColProgresso, kStateRole).toInt()) : TIconeProtocolo::EnvioAguardando;
}

int TProtocolUploadList::ShownPercent(int row) const
{
    const QTreeWidgetItem *line = topLevelItem(row);
    return line ? line->data(ColProgresso, kPercentRole).toInt() : 0;
}

// Looks at the last line alone. An empty list, or a last line without a queue item, counts as
// finished.
bool TProtocolUploadList::LastUnfinished() const
{
    if (topLevelItemCount() == 0)
        return false;
    TUpload *item = itemOf(topLevelItemCount() - 1);
    return item && !item->Status.Concluido;
}

void TProtocolUploadList::Refresh()
{
    bool pending = false;
    for (int row = 0; row < topLevelItemCount(); ++row) {
        QTreeWidgetItem *line = topLevelItem(row);
        line->setData(ColProgresso, kPercentRole, Percent(row));
        line->setText(ColProgresso, StatusText(row));
        const TIconeProtocolo state = stateOf(row);
        // An unset role reads as 0 and could be mistaken for a state, hence the validity test. The
        // picture is replaced only when the state changes, not at each tick.
        if (!line->data(ColProgresso, kStateRole).isValid() || line->data(ColProgresso, kStateRole).toInt() != int(state)) {
            line->setData(ColProgresso, kStateRole, int(state));
            line->setIcon(ColProgresso, IconeProtocolo(state));
        }
        TUpload *item = itemOf(row);
        if (item && !item->Status.Concluido)
            pending = true;
        const int protocolo = line->data(ColProtocolo, Qt::UserRole).toInt();
        // Refresh meets a sent item again at every tick, so its queue index is remembered and the
        // signal goes out once. The key is the index, not the protocol, so a protocol queued again
        // under a new index is reported again.
        if (item && item->Status.Concluido && item->Status.Enviado && !reportedSent_.contains(item->Indice)) {
            reportedSent_ << item->Indice;
            emit UploadSent(protocolo);
        }
    }
    // A failed upload is finished too and does not keep the timer running.
    if (!pending)
        timer_->stop();
}

void TProtocolUploadList::CancelarEnvios()
{
    UploadQueue().CancelaPendentes();
    Refresh();
}

void TProtocolUploadList::LimparCompletados()
{
    // Goes from the bottom up because removing a line moves the later ones: after row 2 goes, the
    // old row 3 is the new row 2.
    for (int row = topLevelItemCount() - 1; row >= 0; --row) {
        TUpload *item = itemOf(row);
        if (item && item->Status.Concluido && item->Status.Enviado)
            delete takeTopLevelItem(row);
    }
}

// Puts failed items back to waiting with their progress at zero. Lines with a negative index have
// no item and keep their failure.
void TProtocolUploadList::ExportarNovamenteFalhas()
{
    for (int row = 0; row < topLevelItemCount(); ++row) {
        TUpload *item = itemOf(row);
        if (item && item->Status.Concluido && !item->Status.Enviado && !item->Status.Enviando) {
            item->SetMaximo(0);
            item->SetPosicao(0);
            // With this flag cleared, stateOf reads the item as waiting and Refresh counts it as
            // pending.
            item->Status.Concluido = false;
        }
    }
    Refresh();
    // The timer may have stopped when the last upload failed, so it is started again to follow the
    // new tries.
    timer_->start();
}

} // namespace tarvix
