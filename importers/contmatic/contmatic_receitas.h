#pragma once
// The revenue preparation of a Contmatic company: month by month over the run's year, the
// revenue and adjustment figures on which the profit taxes, PIS, COFINS, CSLL and the Simples
// rest, and the PIS, COFINS and CSLL withheld from the company's revenue. The head office's
// preparation starts from zero; each consolidated branch's preparation adds to it.
//
// Amounts are Currency. FLOAT fields of the Contmatic records are taken at four decimals,
// halves away from zero (Currency::FromDouble); the readers round from there.

#include <array>

#include <QString>

#include "platform/core/currency.h"

namespace tarvix {

class TContmaticArquivos;
class TBtrieveTable;

// The figures of one month.
struct TReceitasMes {
    bool RecMesFonte = false; // the revenue came from the fiscal books, not from LANCREC
    bool MarcaRTDJ = false;   // the withheld PIS/COFINS were taken from the RTDJ row
    Currency Rec16, Rec8, Serv8, Serv16, Serv32, IRFonteMes, ReceitaIsenta, OutrasReceitasORC;
    Currency PisNaoCumulativo, CofinsNaoCumulativo, PisCumulativo, CofinsCumulativo;
    Currency DevolucoesX4, EfdClasse1, EfdClasse2;
    Currency RendaVariavel, ReceitaFinanceira, GanhoCapital, CSocCompensar;
    Currency DeducaoAtivCultural, DeducaoPAT, DeducaoVT, IRFonteFinanceira, DeducaoAudiovisual, IRCompensar;
    Currency LucroInflacionario, AliqLucroInflacionario, DeducaoFundoCrianca;
    Currency PisRetido, CofinsRetido, CsllRetido;
};

// "GIA0" + "03" ...: a month with two digits.
QString MesDoisDigitos(int mes);
// G5GENANO's Txt01 amount: "," dropped, "." read as the decimal comma; 0 when unreadable.
Currency TextoG5ParaValor(const QString &texto);

class TReceitasContmatic {
public:
    explicit TReceitasContmatic(TContmaticArquivos &arquivos);

    // The run's year and month, and the code of the run's current client (the head office).
    int Ano = 0;
    int Mes = 0;
    QString CodigoCliente;

    std::array<TReceitasMes, 13> Meses; // 1..12
    Currency ResiduoPIS0, ResiduoCOFINS0; // period 0 of the PIS and COFINS records

    void Limpa();
    // The preparation of `codigo` with its files open; branch adds to what is there.
    void PreparaReceitas(const QString &codigo, bool filial);
    void LeReceitasMes(const QString &codigo, bool filial, int mes);
    void LeRetencoes(const QString &codigo, bool filial);

    // The dated company setting of `tipo` as of day 31 of the run's month: I1, or X2Extra read
    // as an integer (2 when it is not one); 0 without a row. CADGWSLD must be open.
    int ConfiguracaoEmpresa(const QString &tipo, const QString &campo);
    bool RegimeCaixa() { return ConfiguracaoEmpresa(QStringLiteral("TPJ"), QStringLiteral("X2Extra")) == 1; }
    int RegimeTributario() { return ConfiguracaoEmpresa(QStringLiteral("TPJ"), QStringLiteral("I1")); }
    int RegimeSimples() { return ConfiguracaoEmpresa(QStringLiteral("SFM"), QStringLiteral("I1")); }
    int RegimeRetencao() { return ConfiguracaoEmpresa(QStringLiteral("SPD"), QStringLiteral("I1")); }

    // FISCSLD on key 0, range cancelled, positioned on `chave`: true when that row exists.
    bool LocalizaFiscsld(const QString &chave);
    // RESIDANO's float `campo` of `ano`; 0 when RESIDANO is closed or has no such row.
    Currency Residuo(const QString &campo, int ano);

private:
    Currency Fiscsld(const char *field);
    void SomaRetencoesCronte(TBtrieveTable &cronte);

    TContmaticArquivos &arquivos_;
};

} // namespace tarvix
