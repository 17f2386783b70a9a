#pragma once
// "Exportar Funcionários/Eventos Cliente": the clients released for import, ticked ones queued
// for the employee upload (each once), and a grid that follows each queued upload.

#include <memory>

#include <QList>

#include "forms/base/hint_forms.h"

class QCheckBox;
class QMenu;
class QPushButton;
class QScrollArea;
class QTreeWidget;
class QVBoxLayout;

namespace tarvix {

class TFilaFuncionarios;
class TUploadGridHeader;
class TUploadRowView;

class TfrmExportarFuncionarioFila : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmExportarFuncionarioFila(QWidget *owner = nullptr);
    ~TfrmExportarFuncionarioFila() override;

    QTreeWidget *ListEmpresas = nullptr;
    QCheckBox *chbMarcarTodos = nullptr;
    QPushButton *btnExportarWeb = nullptr;
    TUploadGridHeader *hdrUpload = nullptr;  // "Código", "Razão Social / Nome", "Progresso Upload"
    QScrollArea *gridUpload = nullptr;       // the rows under it
    QMenu *mnuUpload = nullptr;

    void CarregarEmpresas();
    void EnfileirarSelecionados();
    void AtualizarGrade();
    TFilaFuncionarios &Fila() { return *fila_; }
    QList<TUploadRowView *> Rows() const { return rows_; }

protected:
    void FormShow() override;

private:
    std::unique_ptr<TFilaFuncionarios> fila_;
    QVBoxLayout *rowsLayout_ = nullptr;
    QList<TUploadRowView *> rows_;
};

} // namespace tarvix
