/*
 * Plugs the layouts into the line-export base class through small overrides: Sistema names the
 * payroll system, and Escrever receives one event row with the growing list of lines and appends
 * to it. The classes add no fields of their own, so what a line holds comes from its row, the
 * client, the month and, for AlterData, the lines already in the list. TExportaMesAno is a layer
 * between that replaces the starting file name and leaves the other overrides to its subclasses.
 */
#pragma once
// The payroll systems that import one fixed-width line per event row, with no header: each
// writer lays out its line; the run, the folder and the name come from TExportacaoLinhas.

#include "payroll/writers/exportacao_linhas.h"

namespace tarvix {

class TExportaAsplan : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

protected:
    QString Sistema() const override { return QStringLiteral("Asplan"); }
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;
};

// A row whose LOCAL is not valid yields no line, so the file can have fewer lines than there are
// rows. TExportaAthenas3000 follows the same rule.
class TExportaProsoft : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

protected:
    QString Sistema() const override { return QStringLiteral("Prosoft"); }
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;
};

class TExportaIntSys : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

protected:
    QString Sistema() const override { return QStringLiteral("IntSys"); }
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;
};

// Lines carry a running number taken from the size of the list, so the list must hold nothing but
// this writer's lines, in their final order.
class TExportaAlterData : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

protected:
    QString Sistema() const override { return QStringLiteral("AlterData"); }
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;
};

class TExportaAthenas3000 : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

protected:
    QString Sistema() const override { return QStringLiteral("Athenas3000"); }
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;
};

class TExportaMastermaq : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

protected:
    QString Sistema() const override { return QStringLiteral("Mastermaq"); }
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;
};

class TExportaControllerPlus : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

protected:
    QString Sistema() const override { return QStringLiteral("ControllerPlus"); }
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;
};

class TExportaSCI : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

protected:
    QString Sistema() const override { return QStringLiteral("SCI"); }
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;
};

// The one layout here in which a row can yield several lines: a type-5 row gives one for each date
// in its value.
class TExportaSCIUnico : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

protected:
    QString Sistema() const override { return QStringLiteral("SCIUnico"); }
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;
};

class TExportaNasajon : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

protected:
    QString Sistema() const override { return QStringLiteral("Nasajon"); }
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;
};

class TExportaTotvs : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

protected:
    QString Sistema() const override { return QStringLiteral("Totvs"); }
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;
};

// The two whose file is named by the month alone ("mmyyyy.txt").
class TExportaMesAno : public TExportacaoLinhas {
public:
    using TExportacaoLinhas::TExportacaoLinhas;

protected:
    // The name holds neither the system nor the client, so files of the same month can be told
    // apart by their folder alone.
    QString NomeInicial() const override;
};

class TExportaDpComp : public TExportaMesAno {
public:
    using TExportaMesAno::TExportaMesAno;

protected:
    QString Sistema() const override { return QStringLiteral("DpComp"); }
    // Refuses a client code too long for its field. The check against a code of zeros is in
    // Escrever, because it looks at the formatted field.
    void Preparar() override;
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;
};

class TExportaPHSoft : public TExportaMesAno {
public:
    using TExportaMesAno::TExportaMesAno;

protected:
    QString Sistema() const override { return QStringLiteral("PhSoft"); }
    void Escrever(const TLinhaApontamento &linha, QStringList &linhas) override;
};

} // namespace tarvix
