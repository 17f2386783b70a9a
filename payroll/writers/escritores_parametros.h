#pragma once
// The writers that ask the user before each client (through the dialogs of the event exports)
// and shape the file by the answer: Contmatic, Domínio (with a second file for self-employed
// work), Folhamatic, Advanced, Datamace and Cuca Fresca.

#include "payroll/writers/exportacao_linhas.h"

namespace tarvix {

class TExportaContmatic : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

protected:
    QString Sistema() const override { return QStringLiteral("Contmatic"); }
    void Preparar() override;
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;
    // The Contmatic program's own import folder of the client and month.
    QString Pasta() override;

private:
    bool centesimal_ = true;
};

class TExportaDominioSistemas : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

protected:
    QString Sistema() const override { return QStringLiteral("DominioSistemas"); }
    void Preparar() override;
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;
    // The main file and, when there are self-employed rows, the RPA file beside it.
    void Gravar(const QStringList &linhas) override;

private:
    bool centesimal_ = true;
    QString descricaoRPA_;
    QStringList rpa_;
};

class TExportaFolhamatic : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

protected:
    QString Sistema() const override { return QStringLiteral("Folhamatic"); }
    void Preparar() override;
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;

private:
    bool centesimal_ = true;
};

class TExportaAdvanced : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

protected:
    QString Sistema() const override { return QStringLiteral("Advanced"); }
    void Preparar() override;
    QString NomeInicial() const override;
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;
    // Under the company code instead of the client code.
    QString Pasta() override;

private:
    QString empresa_;
};

class TExportaDatamace : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

protected:
    QString Sistema() const override { return QStringLiteral("Datamace"); }
    void Preparar() override;
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;

private:
    QString empresa_;
};

class TExportaCucaFresca : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

protected:
    QString Sistema() const override { return QStringLiteral("CucaFresca"); }
    void Preparar() override;
    QString NomeInicial() const override;
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;
    // The import folder chosen in the dialog, as it is.
    QString Pasta() override { return pasta_; }

private:
    QString pasta_;
};

} // namespace tarvix
