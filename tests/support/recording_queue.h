#pragma once
// An upload queue that records what windows queue (installed with SetCurrentUploadQueue):
// register uploads, e-Protocols and employees; employee items are real TUpload objects that a
// test can move through their states.

#include <QList>
#include <QStringList>

#include <memory>
#include <vector>

#include "registry/core/upload_queue.h"

namespace tarvix::test {

class RecordingQueue : public IUploadQueue {
public:
    QList<bool> cadastros;                // SomenteAlterados of each register upload
    QList<TUploadProtocolo> protocols;
    std::vector<std::unique_ptr<TUpload>> items;  // employee uploads
    QStringList queued;                   // company codes of the employee uploads
    QString refusedPrefix;                // employee uploads of codes starting with it answer -1
    int cancelled = 0;
    int shown = 0;

    int AdicionaCadastro(bool somenteAlterados) override
    {
        cadastros.append(somenteAlterados);
        return int(cadastros.size()) - 1;
    }
    int AdicionaProtocolo(const QString &referencia, const QString &codigo, int protocoloId, int clienteId,
                          const QString &nome) override
    {
        protocols.append({codigo, clienteId, protocoloId, nome, referencia});
        return int(protocols.size()) - 1;
    }
    int AdicionaFuncionarios(const QString &codigo, const QString &nome, int clienteId) override
    {
        if (!refusedPrefix.isEmpty() && codigo.startsWith(refusedPrefix))
            return -1;
        auto item = std::make_unique<TUpload>(TUploadKind::Funcionarios);
        item->Funcionario = {codigo, clienteId, nome};
        item->Indice = int(items.size());
        items.push_back(std::move(item));
        queued << codigo;
        return int(items.size()) - 1;
    }
    // With acceptFiles, file uploads (one client, many clients) become items too.
    bool acceptFiles = false;
    int AdicionaArquivo(const QString &empresa, const QString &descricao, int loteId, int anexoId,
                        int arquivoId) override
    {
        if (!acceptFiles)
            return -1;
        auto item = std::make_unique<TUpload>(TUploadKind::Arquivo);
        item->Arquivo = {arquivoId, anexoId, loteId, empresa, descricao};
        return addItem(std::move(item));
    }
    int AdicionaArquivos(const QString &descricao, int arquivoEmpId, const QString &clientes, int anexoId) override
    {
        if (!acceptFiles)
            return -1;
        auto item = std::make_unique<TUpload>(TUploadKind::Arquivos);
        item->Arquivos = {arquivoEmpId, anexoId, descricao, clientes};
        return addItem(std::move(item));
    }
    int addItem(std::unique_ptr<TUpload> item)
    {
        item->Indice = int(items.size());
        items.push_back(std::move(item));
        return int(items.size()) - 1;
    }
    TUpload *UploadItem(int index) override
    {
        return index >= 0 && index < int(items.size()) ? items[size_t(index)].get() : nullptr;
    }
    void CancelaPendentes() override { ++cancelled; }
    bool pendentes = false;  // an unfinished upload somewhere in the queue
    bool HaPendentes() override { return pendentes; }
    bool HaFalhas() override { return false; }
    bool HaCadastroConcluido() override { return false; }
    void RecarregaOpcoes() override {}
    void MostraJanela() override { ++shown; }
};

} // namespace tarvix::test
