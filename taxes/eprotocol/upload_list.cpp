#include "taxes/eprotocol/upload_list.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>

#include "controls/labels/name_room.h"
#include "registry/core/upload_queue.h"

namespace tarvix {

namespace {

enum UploadColumn { ColProtocolo, ColCodigo, ColNome, ColRef, ColProgresso, ColSituacao };
constexpr int kIndexRole = Qt::UserRole + 1;
constexpr int kStateRole = Qt::UserRole + 2;
const QString kNaoConfigurado = QStringLiteral("Não enviado: o portal não está configurado.");

} // namespace

TProtocolUploadList::TProtocolUploadList(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("ListUpload"));
    setRootIsDecorated(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHeaderLabels({QStringLiteral("Protocolo Nº"), QStringLiteral("Código"), QStringLiteral("Razão Social / Nome"),
                     QStringLiteral("Ref."), QStringLiteral("Progresso Upload"), QStringLiteral("Situação")});
    header()->resizeSection(ColNome, 220);
    header()->resizeSection(ColProgresso, 130);
    ReserveFullLine();
    setContextMenuPolicy(Qt::DefaultContextMenu);
    timer_ = new QTimer(this);
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, &TProtocolUploadList::Refresh);
}

void TProtocolUploadList::ReserveFullLine()
{
    // A line of the widest texts the columns hold: a protocol's number, a client's code and name
    // of their columns' full length (8 and 50, in upper case as the register stores them), the
    // reference, and the longest of the states the list itself words. Measured as the list
    // measures its lines, so the window opens as wide as the lines that come need and a line
    // never widens it (a failure's message from the portal may still, as it cannot be known).
    auto *sample = new QTreeWidgetItem(this);
    sample->setText(ColProtocolo, QStringLiteral("9999999999"));
    sample->setText(ColRef, QStringLiteral("12/2024"));
    QString widest;
    for (const QString &state : {QStringLiteral("Aguardando na fila..."), QStringLiteral("Enviando...   ...tente 99"),
                                 QStringLiteral("Completado"), kNaoConfigurado})
        if (fontMetrics().horizontalAdvance(state) > fontMetrics().horizontalAdvance(widest))
            widest = state;
    sample->setText(ColSituacao, widest);
    sample->setIcon(ColSituacao, IconeProtocolo(TIconeProtocolo::EnvioFalha));
    // As wide as that line and their titles need, no wider: what is left goes to the state,
    // whose failures can be long.
    const auto reserve = [this](int column, int width) {
        header()->resizeSection(column, std::max(width, header()->sectionSizeHint(column)));
    };
    for (int column : {ColProtocolo, ColRef, ColSituacao})
        reserve(column, sizeHintForColumn(column));
    reserve(ColCodigo, NameRoomFor(viewport(), 8));
    reserve(ColNome, NameRoomFor(viewport(), 50));
    delete sample;
}

void TProtocolUploadList::changeEvent(QEvent *event)
{
    QTreeWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        ReserveFullLine();
}

void TProtocolUploadList::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Cancelar envios"), this, &TProtocolUploadList::CancelarEnvios);
    QAction *limpar = menu.addAction(QStringLiteral("Limpar exportações completadas"), this,
                                     &TProtocolUploadList::LimparCompletados);
    limpar->setEnabled(currentItem() && itemOf(indexOfTopLevelItem(currentItem())));
    menu.addAction(QStringLiteral("Exportar novamente os movimentos que falharam"), this,
                   &TProtocolUploadList::ExportarNovamenteFalhas);
    menu.exec(event->globalPos());
}

void TProtocolUploadList::AddUpload(int index, int protocoloId, const QString &codigo, const QString &nome, int ano,
                                    int mes)
{
    auto *line = new QTreeWidgetItem(this);
    line->setText(ColProtocolo, protocoloId > 0 ? QString::number(protocoloId) : QString());
    line->setText(ColCodigo, codigo);
    line->setText(ColNome, nome);
    line->setText(ColRef, QStringLiteral("%1/%2").arg(mes, 2, 10, QLatin1Char('0')).arg(ano, 4, 10, QLatin1Char('0')));
    line->setData(ColProtocolo, kIndexRole, index);
    line->setData(ColProtocolo, Qt::UserRole, protocoloId);
    auto *bar = new QProgressBar(this);
    bar->setRange(0, 100);
    bar->setFormat(QStringLiteral("%p%"));
    bar->setAlignment(Qt::AlignCenter);
    setItemWidget(line, ColProgresso, bar);
    Refresh();
    timer_->start();
}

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
    if (item->GetPosicao() > item->Maximo())
        item->SetPosicao(item->Maximo());
    return PercentualEnvio(item->Maximo(), item->GetPosicao());
}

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

TIconeProtocolo TProtocolUploadList::StateIcon(int row) const
{
    const QTreeWidgetItem *line = topLevelItem(row);
    return line ? TIconeProtocolo(line->data(ColSituacao, kStateRole).toInt()) : TIconeProtocolo::EnvioAguardando;
}

QProgressBar *TProtocolUploadList::ProgressBar(int row) const
{
    QTreeWidgetItem *line = topLevelItem(row);
    return line ? qobject_cast<QProgressBar *>(itemWidget(line, ColProgresso)) : nullptr;
}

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
        if (QProgressBar *bar = ProgressBar(row))
            bar->setValue(Percent(row));
        line->setText(ColSituacao, StatusText(row));
        const TIconeProtocolo state = stateOf(row);
        if (!line->data(ColSituacao, kStateRole).isValid() || line->data(ColSituacao, kStateRole).toInt() != int(state)) {
            line->setData(ColSituacao, kStateRole, int(state));
            line->setIcon(ColSituacao, IconeProtocolo(state));
        }
        TUpload *item = itemOf(row);
        if (item && !item->Status.Concluido)
            pending = true;
        const int protocolo = line->data(ColProtocolo, Qt::UserRole).toInt();
        if (item && item->Status.Concluido && item->Status.Enviado && !reportedSent_.contains(item->Indice)) {
            reportedSent_ << item->Indice;
            emit UploadSent(protocolo);
        }
    }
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
    for (int row = topLevelItemCount() - 1; row >= 0; --row) {
        TUpload *item = itemOf(row);
        if (item && item->Status.Concluido && item->Status.Enviado)
            delete takeTopLevelItem(row);
    }
}

void TProtocolUploadList::ExportarNovamenteFalhas()
{
    for (int row = 0; row < topLevelItemCount(); ++row) {
        TUpload *item = itemOf(row);
        if (item && item->Status.Concluido && !item->Status.Enviado && !item->Status.Enviando) {
            item->SetMaximo(0);
            item->SetPosicao(0);
            item->Status.Concluido = false;
        }
    }
    Refresh();
    timer_->start();
}

} // namespace tarvix
