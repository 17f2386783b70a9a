#pragma once
// "Exportar Funcionários/Eventos Cliente": the clients released for import, ticked ones queued
// for the employee upload (each once), and a grid that follows each queued upload.

#include <memory>

#include <QList>

#include "forms/base/hint_forms.h"
#include "payroll/upload/fila_funcionarios.h"
#include "registry/upload/upload_rows_area.h"

class QCheckBox;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace tarvix {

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
    TUploadRowsArea *gridUpload = nullptr;       // the rows under it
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
    QList<TUploadRowView *> rows_;
    QList<TLinhaFila> rowLines_; // the line each row shows
};

} // namespace tarvix
