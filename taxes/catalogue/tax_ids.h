#pragma once
// The ids of the tax catalogue (IMPOSTO.ID) as the upgrade scripts create them. Code that
// picks a tax by what it is (a reader that writes the PIS item, a due-date rule) names it
// here instead of writing its number; the title is the catalogue's own.

namespace tarvix::ImpostoID {

constexpr int IPIDecendio1 = 1;                  // "IPI 1o DECENDIO"
constexpr int IPIDecendio2 = 2;                  // "IPI 2o DECENDIO"
constexpr int IPIDecendio3 = 3;                  // "IPI 3o DECENDIO"
constexpr int PIS = 4;                           // "PIS"
constexpr int COFINS = 5;                        // "COFINS"
constexpr int IRPJ = 6;                          // "IRPJ"
constexpr int CSLL = 7;                          // "Contribuicao Social"
constexpr int IRPJLucroReal = 8;                 // "IRPJ - Lucro Real"
constexpr int CSLLLucroReal = 9;                 // "Contribuicao Social - Lucro Real"
constexpr int Simples = 10;                      // "Simples"
constexpr int ICMS = 11;                         // "GARE - ICMS"
constexpr int IPIMensal = 12;                    // "IPI Mensal"
constexpr int ISS = 13;                          // "ISS"
constexpr int INSS = 14;                         // "INSS"
constexpr int IPIQuinzena1 = 15;                 // "IPI 1o Quinzena"
constexpr int IPIQuinzena2 = 16;                 // "IPI 2o Quinzena"
constexpr int PISNaoCumulativo = 17;             // "PIS - Não-Cumulativo"
constexpr int COFINSNaoCumulativo = 18;          // "COFINS - Não-Cumulativo"
constexpr int TLIF = 19;                         // "TLIF"
constexpr int TFA = 20;                          // "TFA"
constexpr int IRPJAntecipado = 21;               // "IRPJ - Antecipado"
constexpr int CSLLAntecipado = 22;               // "Contribuição Social - Antecipado"
constexpr int IRRFSalario = 23;                  // "IRRF S/ SALÁRIO"
constexpr int IRRFProLabore = 24;                // "IRRF S/ PRO-LABORE"
constexpr int ReceitaBrutaServicos = 25;         // "Contr. Prev. S/Rec. Bruta Serviços"
constexpr int ReceitaBrutaIndustria = 26;        // "Contr. Prev. S/Rec. Bruta Indústria"
constexpr int ICMSSubstituicao = 27;             // "ICMS Substituição Tributária"
constexpr int DARFConsolidado = 28;              // "DARF CONSOLIDADO"
constexpr int IRRF = 29;                         // "IRRF" (revenue code 1708)
constexpr int PCC = 30;                          // "PCC" (revenue code 5952)

} // namespace tarvix::ImpostoID
