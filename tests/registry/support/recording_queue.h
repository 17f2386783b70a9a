/*
 * Stands in for the upload queue and keeps the flag of each register upload in the order it was
 * asked for, so a test can read cadastros after driving a window. Nothing is uploaded: the other
 * kinds of upload are turned away, the state queries answer that the queue is idle, and requests
 * to show the window are only counted.
 */
#pragma once
// An upload queue that records the register uploads a window queues (installed with
// SetCurrentUploadQueue).

#include <QList>

#include "registry/core/upload_queue.h"

namespace tarvix::test {

class RecordingQueue : public IUploadQueue {
public:
    QList<bool> cadastros;
    int AdicionaCadastro(bool somenteAlterados) override
    {
        cadastros.append(somenteAlterados);
        // The size after the append less one is the new entry's index: the first upload gives 0,
        // the second 1. The refused kinds answer -1, which can never be one of these indexes.
        return int(cadastros.size()) - 1;
    }
    int AdicionaProtocolo(const QString &, const QString &, int, int, const QString &) override { return -1; }
    int AdicionaArquivo(const QString &, const QString &, int, int, int) override { return -1; }
    int AdicionaFuncionarios(const QString &, const QString &, int) override { return -1; }
    int AdicionaArquivos(const QString &, int, const QString &, int) override { return -1; }
    // Null even for an index that AdicionaCadastro has just returned, so code under test that
    // looks an item up must cope with having none.
    TUpload *UploadItem(int) override { return nullptr; }
    void CancelaPendentes() override {}
    bool HaPendentes() override { return false; }
    bool HaFalhas() override { return false; }
    bool HaCadastroConcluido() override { return false; }
    void RecarregaOpcoes() override {}
    void MostraJanela() override { ++shown; }
    int shown = 0;
};

} // namespace tarvix::test
