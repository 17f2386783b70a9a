#pragma once
// The writers whose files carry a header or separated fields: GlanData (800-character records
// with a header and a company record), Senior (";" with a header, after its dialog), Super
// Soft and EBS ("|"), Questor (";") and NetSpeed (a header and lines classified by the event's
// description).

#include "payroll/writers/exportacao_linhas.h"

namespace tarvix {

class TExportaGlanData : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

protected:
    QString Sistema() const override { return QStringLiteral("GlanData"); }
    QStringList Cabecalho() override;
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;
};

class TExportaSenior : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

protected:
    QString Sistema() const override { return QStringLiteral("Senior"); }
    void Preparar() override;
    QStringList Cabecalho() override { return {QStringLiteral("00;FP-EVENTOS;;;;;;;")}; }
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;

private:
    QString empresa_;
    QString calculo_;
};

class TExportaSuperSoft : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

protected:
    QString Sistema() const override { return QStringLiteral("SuperSoft"); }
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;
};

class TExportaQuestor : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

protected:
    QString Sistema() const override { return QStringLiteral("Questor"); }
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;
};

class TExportaEBS : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

protected:
    QString Sistema() const override { return QStringLiteral("EBS"); }
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;
};

// One NetSpeed line after the employee.
struct TNetSpeedData {
    QString Tipo;
    QString Percentual;
    QString Valor;
    QString Data;
};

class TExportaNetSpeed : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

    // The kind and percentage of an hours event, found in its description.
    static TNetSpeedData ClassificarHoras(const QString &descricao);

protected:
    QString Sistema() const override { return QStringLiteral("NetSpeed"); }
    QStringList Cabecalho() override;
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;
};

} // namespace tarvix
