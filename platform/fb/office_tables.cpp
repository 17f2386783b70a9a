/*
 * Gives a readable Portuguese title for a database table name. A lookup table built on first use
 * holds the pairs, and OfficeTableTitle normalises the caller's name before searching it. A table
 * without an entry yields an empty string, not an error.
 */
#include "platform/fb/office_tables.h"

#include <QHash>

namespace tarvix {

namespace {

// Hands out a reference to the one shared table, so a lookup copies no entries. The reference
// stays good because the table is a function-local static that lives until the program ends.
const QHash<QString, QString> &OfficeTableTitles()
{
    // Built the first time the function is called; C++ makes that safe even when two threads
    // arrive together. Keys must be written in capitals without surrounding blanks, because
    // OfficeTableTitle searches in that form and a key such as "Cliente" would never be found.
    // Each key should appear once: with a repeated key, QHash keeps only the later title.
    static const QHash<QString, QString> titles{
        {QStringLiteral("ANEXO"), QStringLiteral("Anexos")},
        {QStringLiteral("ARQUIVO"), QStringLiteral("Arquivos do Gerenciador de Arquivos")},
        {QStringLiteral("ARQUIVO_EMP"), QStringLiteral("Arquivos enviados a vários clientes")},
        {QStringLiteral("ARQUIVO_USUARIO"), QStringLiteral("Usuários dos arquivos")},
        {QStringLiteral("BANCO"), QStringLiteral("Bancos")},
        {QStringLiteral("CATEGORIA"), QStringLiteral("Pastas do Gerenciador de Arquivos")},
        {QStringLiteral("CIDADE_IBGE"), QStringLiteral("Cidades do IBGE")},
        {QStringLiteral("CLIENTE"), QStringLiteral("Clientes")},
        {QStringLiteral("CLIENTE_EVENTO"), QStringLiteral("Eventos dos clientes")},
        {QStringLiteral("CLIENTE_IMPOSTO"), QStringLiteral("Impostos dos clientes")},
        {QStringLiteral("CONTA_CORRENTE"), QStringLiteral("Contas correntes")},
        {QStringLiteral("CUSTOM_RETENCAO"), QStringLiteral("Retenções das notas de serviço")},
        {QStringLiteral("DADOS_EMPRESA"), QStringLiteral("Dados da Empresa")},
        {QStringLiteral("EVENTO_FOLHA"), QStringLiteral("Eventos da folha")},
        {QStringLiteral("FERIADO"), QStringLiteral("Feriados")},
        {QStringLiteral("FORNECEDOR"), QStringLiteral("Fornecedores")},
        {QStringLiteral("FUNCIONARIO"), QStringLiteral("Funcionários")},
        {QStringLiteral("GRUPO_AUT"), QStringLiteral("Grupos de Autorização")},
        {QStringLiteral("GRUPO_AUT_IMP"), QStringLiteral("Impostos dos Grupos de Autorização")},
        {QStringLiteral("GRUPO_AUT_USU"), QStringLiteral("Usuários dos Grupos de Autorização")},
        {QStringLiteral("GRUPO_CAE"), QStringLiteral("Grupos CAE")},
        {QStringLiteral("GRUPO_ISS"), QStringLiteral("Grupos ISS")},
        {QStringLiteral("IMPOSTO"), QStringLiteral("Impostos do cadastro")},
        {QStringLiteral("IMPOSTO_CANCELADO"), QStringLiteral("Impostos cancelados de e-Protocolos")},
        {QStringLiteral("IMPOSTO_DISPONIVEL"), QStringLiteral("Impostos lançados")},
        {QStringLiteral("LOCAL"), QStringLiteral("Locais de trabalho")},
        {QStringLiteral("MODULO"), QStringLiteral("Módulos")},
        {QStringLiteral("MOV_FOL"), QStringLiteral("Valores do Apontamento Folha")},
        {QStringLiteral("MOV_FOL_CLIENTE"), QStringLiteral("Meses do Apontamento Folha")},
        {QStringLiteral("PARAMETROS"), QStringLiteral("Parâmetros")},
        {QStringLiteral("PROC"), QStringLiteral("Tipos de processo")},
        {QStringLiteral("PROCESSO"), QStringLiteral("Processos")},
        {QStringLiteral("PROCESSO_EVE"), QStringLiteral("Andamentos de processos")},
        {QStringLiteral("PROCESSO_SCRIPT"), QStringLiteral("Itens do check-list dos processos")},
        {QStringLiteral("PROC_SCRIPT"), QStringLiteral("Itens do check-list dos tipos de processo")},
        {QStringLiteral("PRODUTO"), QStringLiteral("Produtos")},
        {QStringLiteral("PROTOCOLO"), QStringLiteral("e-Protocolos")},
        {QStringLiteral("PROTOCOLO_USUARIO"), QStringLiteral("Usuários dos e-Protocolos")},
        {QStringLiteral("ROTINA"), QStringLiteral("Rotinas")},
        {QStringLiteral("SINC"), QStringLiteral("Sincronizações")},
        {QStringLiteral("TARVIX_ROTINA"), QStringLiteral("Rotinas do portal")},
        {QStringLiteral("TARVIX_USUARIO"), QStringLiteral("Usuários do portal")},
        {QStringLiteral("TARVIX_USUARIO_ROTINA"), QStringLiteral("Direitos dos usuários do portal")},
        {QStringLiteral("UNIDADE"), QStringLiteral("Unidades")},
        {QStringLiteral("USUARIO"), QStringLiteral("Usuários")},
        {QStringLiteral("USUARIO_LOG"), QStringLiteral("Linhas do log de usuários")},
        {QStringLiteral("USUARIO_MODULO"), QStringLiteral("Módulos dos usuários")},
        {QStringLiteral("USUARIO_ROTINA"), QStringLiteral("Permissões dos usuários")},
        {QStringLiteral("VENCIMENTO"), QStringLiteral("Vencimentos")},
        {QStringLiteral("VENCIMENTO_CAE"), QStringLiteral("Vencimentos dos Grupos CAE")},
        {QStringLiteral("VENCIMENTO_ISS"), QStringLiteral("Vencimentos dos Grupos ISS")},
        {QStringLiteral("VERSAO"), QStringLiteral("Versões do banco de dados")},
    };
    return titles;
}

} // namespace

// Matches the whole name, never a part of it: "PROC" gives "Tipos de processo" while "PROCESSO"
// gives "Processos". Callers that must show something for a table not listed have to test for an
// empty result and fall back on their own text, for example the table name.
QString OfficeTableTitle(const QString &table)
{
    // Blanks and case do not matter: " cliente " is trimmed and raised to "CLIENTE", which gives
    // "Clientes". Blanks inside a name are kept, so "GRUPO ISS" does not find "GRUPO_ISS". An
    // empty name matches no key and comes back as an empty string too.
    return OfficeTableTitles().value(table.trimmed().toUpper());
}

} // namespace tarvix
