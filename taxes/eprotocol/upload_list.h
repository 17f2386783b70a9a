#pragma once
// The list of uploads an e-Protocol window queued: one line per queue item (protocol, code,
// name, and under "Progresso Upload" a bar with its percentage beside the state and its picture), kept
// current by reading the items on the window's own thread, with the pop-up items "Cancelar envios", "Limpar exportações completadas" and
// "Exportar novamente os movimentos que falharam".

#include <QList>
#include <QString>
#include <QTreeWidget>

#include "taxes/common/protocol_icons.h"

class QTimer;

namespace tarvix {

class TUpload;

class TProtocolUploadList : public QTreeWidget {
    Q_OBJECT
public:
    explicit TProtocolUploadList(QWidget *parent = nullptr);

    // One line for the queue item at `index` (-1: the queue refused it).
    void AddUpload(int index, int protocoloId, const QString &codigo, const QString &nome, int ano, int mes);
    int UploadCount() const { return topLevelItemCount(); }
    // The state text of a line: "Aguardando na fila...", "Enviando...", "Completado", the
    // failure's message (or "Falha").
    QString StatusText(int row) const;
    int Percent(int row) const;
    // The state picture a line shows (waiting, sending, completed or failed) and the percentage
    // its bar shows.
    TIconeProtocolo StateIcon(int row) const;
    int ShownPercent(int row) const;
    // Whether the last line's item has not finished yet.
    bool LastUnfinished() const;
    // "Enviando..." is followed by the try count in the generation window.
    void SetShowTries(bool value) { showTries_ = value; }
    // Re-reads every line's item.
    void Refresh();

    void CancelarEnvios();
    void LimparCompletados();
    void ExportarNovamenteFalhas();

signals:
    // A line's item ended sent (once per item).
    void UploadSent(int protocoloId);

private:
    TUpload *itemOf(int row) const;
    TIconeProtocolo stateOf(int row) const;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // The menu key and Shift+F10 open the list's menu, as the right button does.
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    // Widens the columns to a line of full-length texts.
    void ReserveFullLine();

    QTimer *timer_;
    bool showTries_ = false;
    QList<int> reportedSent_;
};

} // namespace tarvix
