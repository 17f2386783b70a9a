#pragma once
// "Exportar Funcionários/Eventos Cliente": the clients released for import, ticked ones queued
// for the employee upload (each once), and a grid that follows each queued upload.

#include <memory>

#include "forms/base/hint_forms.h"

class QCheckBox;
class QMenu;
class QPushButton;
class QTableWidget;
class QTreeWidget;

namespace tarvix {

class TFilaFuncionarios;

class TfrmExportarFuncionarioFila : public TClsCustomDialog {
    Q_OBJECT
public:
    explicit TfrmExportarFuncionarioFila(QWidget *owner = nullptr);
    ~TfrmExportarFuncionarioFila() override;

    QTreeWidget *ListEmpresas = nullptr;
    QCheckBox *chbMarcarTodos = nullptr;
    QPushButton *btnExportarWeb = nullptr;
    QTableWidget *gridUpload = nullptr;
    QMenu *mnuUpload = nullptr;

    void CarregarEmpresas();
    void EnfileirarSelecionados();
    void AtualizarGrade();
    TFilaFuncionarios &Fila() { return *fila_; }

protected:
    void FormShow() override;

private:
    std::unique_ptr<TFilaFuncionarios> fila_;
};

} // namespace tarvix
