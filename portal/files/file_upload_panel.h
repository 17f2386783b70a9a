#pragma once
// The upload panel of the file windows (file manager, one file for many clients): one row per
// document this window queued, painted from its queue item; the storage the office uses on the
// portal, refreshed on a worker thread (TThreadServerInfo) at creation and after every finished
// upload. Queueing is refused while the storage is unknown or full.
//
// Queue callbacks reach the panel through a weak reference and a queued call, so a send that
// ends after the window closed touches nothing.

#include <functional>
#include <memory>

#include <QPointer>
#include <QThread>
#include <QWidget>

#include "portal/serverinfo/web_server_tarvix.h"

class QLabel;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;

namespace tarvix {

class IUploadQueue;
class TUpload;
class TUploadGridHeader;
class TUploadRowView;

// The height of one row of the upload panel.
inline constexpr int kFileUploadRowHeight = 18;

// Runs one server-information query at lower priority and hands the result to `done` on the
// object's thread, unless the receiver is gone by then. Frees itself.
class TThreadServerInfo : public QThread {
    Q_OBJECT
public:
    TThreadServerInfo(TOption option, THttpRequestOptions http, QObject *receiver,
                      std::function<void(const TServerInfo &)> done);

protected:
    void run() override;

private:
    TOption option_;
    THttpRequestOptions http_;
    QPointer<QObject> receiver_;
    std::function<void(const TServerInfo &)> done_;
};

class TFileUploadPanel : public QWidget {
    Q_OBJECT
public:
    explicit TFileUploadPanel(const QStringList &headers, QWidget *parent = nullptr);
    ~TFileUploadPanel() override;

    // The storage as last read; invalid (not available) until a query answered.
    const TServerInfo &ServerInfo() const { return info_; }
    void SetServerInfo(const TServerInfo &info);
    // Starts a storage query with the options of the window.
    void RefreshServerInfo(const TOption &option);
    // Called after every finished upload of the panel (on the main thread).
    std::function<void()> OnUploadFinished;

    // A row keyed by `key` (the ARQUIVO or ARQUIVO_EMP ID) exists.
    bool HasRow(int key) const;
    // The row of `key` has an item that is not finished.
    bool Sending(int key) const;
    // Adds a row for `key` with the queue index `index` (-1: refused by the queue) and follows it.
    void AddRow(int key, int index, const QStringList &texts);
    int RowCount() const { return int(rows_.size()); }
    TUploadRowView *Row(int i) const { return rows_.at(i).view; }

    // How many rows show before the list scrolls: the rows area's height divided by the row
    // height, truncated. Recomputed whenever that area changes size (the splitter above the
    // panel moved, the window's placement was restored, the window was resized).
    int VisibleRows() const { return visibleRows_; }
    void FitVisibleRows();
    QScrollArea *RowsArea() const { return scroll_; }

    void Repaint();
    void CancelarEnvios();
    void LimparCompletados();
    void ExportarFalhas();
    // Writes the reply of the current (last) finished row to a file the user chooses.
    void SalvarRespostaHttp();

    QLabel *lblTotal = nullptr;
    QLabel *lblPercentual = nullptr;
    QProgressBar *barUsado = nullptr;
    // "Código" (75, fixed), "Arquivo" (240, fixed), "Tamanho" (90), "Progresso Upload" (300, fixed).
    TUploadGridHeader *hdrUpload = nullptr;

private:
    struct TRowEntry {
        int key;
        TUploadRowView *view;
    };
    TUpload *Item(const TRowEntry &row) const;
    void ItemFinished();

    bool eventFilter(QObject *watched, QEvent *event) override;

    QScrollArea *scroll_ = nullptr;
    QVBoxLayout *rowsLayout_ = nullptr;
    int visibleRows_ = 0;
    QList<TRowEntry> rows_;
    TServerInfo info_;
    std::shared_ptr<QPointer<TFileUploadPanel>> alive_;
};

// Whether the file windows start their background work (storage queries, the attachment-view
// synchronisation); on unless a test turns it off.
void SetFileWindowsBackgroundWork(bool on);
bool FileWindowsBackgroundWork();

// The storage warning of the file windows: why the storage could not be asked when the query
// failed, else that it is full (or not known yet).
void ShowStorageWarning(const TServerInfo &info);
QString StorageWarningText(const TServerInfo &info);
QString StorageQueryFailedText(const QString &failure);
inline const QString kStorageFullText = QStringLiteral(
    "Atenção! Seu espaço no TARVIX já não comporta mais arquivos.\nDiminua o tempo de expiração dos arquivos, ou "
    "contrate mais espaço\npara sua conta.\n\nVocê poderá continuar inserindo os arquivos, mas não serão "
    "enviados\npara o servidor web TARVIX.");

} // namespace tarvix
