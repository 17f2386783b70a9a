/*
 * Maps a numeric status to a fixed Portuguese text by searching a constant table. Both public
 * functions go through the same lookup, so they agree on which codes are known: one turns a miss
 * into the fallback text, the other into false. Nothing here changes at run time, so calls need no
 * order or locking, and the returned pointers refer to string literals that live as long as the
 * program and must not be freed.
 */
#include "importers/core/btrieve/btrieve_status.h"

namespace tarvix::btrieve {

namespace {

// One table entry. It holds only an integer and a pointer to a literal, which lets the whole table
// be constexpr and need no start-up code or Qt types.
struct StatusRow {
    // Wider than the 16-bit status a requester returns, so any such value, negative ones included,
    // reaches the comparison unchanged.
    int code;
    const char *text;
};

// One row per status the requester or the engine may return; codes without a row get the
// fallback text.
constexpr StatusRow kStatusRows[] = {
    {0, ""},
    {1, "A operação solicitada é inválida"},
    {2, "Ocorreu um erro de E/S no arquivo, ele deve estar danificado"},
    {3, "O arquivo não está aberto"},
    {4, "A chave de pesquisa não pode ser encontrada"},
    {5, "O valor da chave está duplicado"},
    {6, "O número da chave de leitura é inválido"},
    {7, "O número da chave foi alterado entre operações seguidas"},
    {8, "O posicionamento atual é inválido para esta operação"},
    {9, "Fim de arquivo"},
    {10, "O campo da chave não pode ser modificado"},
    {11, "O nome do arquivo especificado é inválido"},
    {12, "O arquivo especificado não existe"},
    {13, "Ocorreu um erro no arquivo de extensão"},
    {14, "Não foi possível abrir o arquivo de pré-imagem"},
    {15, "Ocorreu um erro de E/S no arquivo de pré-imagem"},
    {16, "Não foi possível expandir o arquivo"},
    {18, "O disco está cheio"},
    {19, "Ocorreu um erro irrecuperável"},
    {20, "O MicroKernel ou o 'Btrieve Requester' está inativo, ative o banco de dados"},
    {21, "O tamanho do buffer da chave é muito curto"},
    {22, "O tamanho do buffer de dados é muito curto"},
    {23, "O tamanho do bloco de posição é inválido"},
    {24, "O tamanho da página é inválido"},
    {25, "Ocorreu um erro de E/S ao criar o arquivo"},
    {26, "O número de chaves é inválido"},
    {27, "A posição da chave é inválida"},
    {28, "O tamanho do registro é inválido"},
    {29, "O tamanho da chave é inválido"},
    {30, "O arquivo especificado não é um arquivo Btrieve"},
    {31, "O arquivo já foi estendido"},
    {32, "Ocorreu um erro de E/S ao estender o arquivo"},
    {33, "O Btrieve não pode ser descarregado"},
    {34, "O nome do arquivo de extensão é inválido"},
    {35, "Ocorreu um erro de diretório"},
    {36, "Ocorreu um erro de transação"},
    {37, "Já existe uma transação ativa"},
    {38, "Ocorreu um erro de E/S no arquivo de controle de transações"},
    {39, "Não há transação iniciada para encerrar ou cancelar"},
    {40, "O número máximo de arquivos em uma transação foi excedido"},
    {41, "A operação não é permitida"},
    {42, "O acesso acelerado está incompleto"},
    {43, "O endereço do registro é inválido"},
    {44, "O caminho da chave é nulo"},
    {45, "Os sinalizadores da chave são inconsistentes"},
    {46, "O acesso ao arquivo especificado é inválido"},
    {47, "O número máximo de arquivos abertos foi excedido"},
    {48, "A definição da sequência alternativa de ordenação é inválida"},
    {49, "O tipo estendido da chave é inválido"},
    {50, "O dono do arquivo já foi definido"},
    {51, "O nome do dono é inválido"},
    {52, "Ocorreu um erro ao gravar o cache"},
    {53, "A interface de comunicação é inválida"},
    {54, "Não foi possível ler a parte variável do registro"},
    {55, "Ocorreu um erro no atributo de autoincremento"},
    {56, "O índice está incompleto"},
    {57, "Ocorreu um erro de memória expandida"},
    {58, "O buffer de compressão é muito curto"},
    {59, "O arquivo especificado já existe"},
    {60, "O número máximo de rejeições foi alcançado"},
    {61, "A área de trabalho é muito pequena"},
    {62, "O descritor é incorreto"},
    {63, "O buffer de inserção estendida é inválido"},
    {64, "O limite do filtro foi alcançado"},
    {65, "O deslocamento do campo é incorreto"},
    {66, "O número máximo de bancos de dados abertos foi excedido"},
    {67, "Não foi possível abrir o dicionário de dados SQL"},
    {68, "Não foi possível executar a exclusão em cascata da integridade referencial"},
    {69, "A operação em cascata envolve arquivos demais"},
    {71, "As regras de integridade referencial foram violadas"},
    {72, "O arquivo referenciado pela integridade referencial não pode ser aberto"},
    {73, "A definição de integridade referencial está fora de sincronia"},
    {74, "O MicroKernel cancelou a transação"},
    {76, "Há um conflito no arquivo referenciado"},
    {77, "A aplicação encontrou um erro de espera"},
    {78, "O MicroKernel detectou um impasse (deadlock)"},
    {79, "Ocorreu um erro de programação"},
    {80, "O registro foi alterado por outro usuário"},
    {81, "Ocorreu um erro de travamento"},
    {82, "O MicroKernel perdeu o posicionamento"},
    {83, "O registro a alterar ou excluir foi lido fora da transação"},
    {84, "O registro ou a página está travada"},
    {85, "O arquivo está travado"},
    {86, "A tabela de arquivos está cheia"},
    {87, "A tabela de identificadores está cheia"},
    {88, "O modo de abertura é incompatível"},
    {89, "Ocorreu um erro de nome de dispositivo"},
    {90, "A tabela de dispositivos redirecionados está cheia"},
    {91, "Ocorreu um erro no servidor"},
    {92, "A tabela de transações está cheia"},
    {93, "Os tipos de trava de registro são incompatíveis"},
    {94, "A aplicação encontrou um erro de permissão"},
    {95, "A sessão não é mais válida"},
    {96, "Ocorreu um erro no ambiente de comunicação"},
    {97, "A mensagem de dados é muito pequena"},
    {98, "Ocorreu um erro interno de transação"},
    {99, "O 'Btrieve Requester' não consegue acessar o roteador do MicroKernel"},
    {100, "Não há buffers de cache disponíveis"},
    {101, "Não há memória suficiente no sistema operacional"},
    {102, "Não há espaço de pilha suficiente"},
    {103, "O deslocamento do bloco (chunk) é grande demais"},
    {104, "O MicroKernel não reconhece a localidade"},
    {105, "O arquivo não pode ser criado com tabelas de alocação variável"},
    {106, "Não foi possível ler o próximo bloco (chunk)"},
    {107, "A operação em blocos não é permitida em arquivos anteriores à versão 6.0"},
    {109, "Ocorreu um erro desconhecido ao criar ou acessar um semáforo"},
    {110, "Não foi possível acessar o arquivo de log de arquivamento"},
    {111, "Ocorreu um erro no log de arquivamento"},
    {112, "O arquivo está em uso por outro cliente"},
    {113, "O arquivo de log de arquivamento não foi encontrado"},
    {114, "O arquivo não pode ser usado nesta operação"},
    {115, "O arquivo especificado não pode ser acessado"},
    {116, "O arquivo pertence a outro MicroKernel"},
    {130, "O MicroKernel esgotou as travas do sistema"},
    {132, "O arquivo alcançou o tamanho máximo"},
    {133, "O número máximo de usuários simultâneos do arquivo foi excedido"},
    {134, "Não foi possível ler a regra internacional de ordenação"},
    {135, "A tabela de regra internacional de ordenação está danificada ou é inválida"},
    {136, "A sequência alternativa de ordenação não foi encontrada no arquivo"},
    {138, "A posição do indicador de nulo é inválida"},
    {139, "O valor do número da chave é inaceitável"},
    {140, "O arquivo exige uma tabela de regra internacional de ordenação"},
    {143, "O acesso não autorizado a um banco de dados protegido foi recusado"},
    {146, "A chave de sistema está duplicada"},
    {147, "O segmento de log está ausente"},
    {148, "Ocorreu um erro ao reaplicar o log (roll forward)"},
    {149, "Ocorreu um erro em um gatilho SQL"},
    {160, "O parâmetro informado é inválido"},
    {161, "O número máximo de licenças de usuário foi alcançado"},
    {162, "A tabela de clientes está cheia"},
    {163, "O indicador de nulo não pode ser o último segmento da chave"},
    {169, "O protocolo de comunicação não é suportado"},
};

// Kept out of the table on purpose of the lookup: a row for it would need a code, and that code
// would then count as known in HasStatusText. It is a real string rather than null, so callers can
// pass the result of StatusText straight to a UTF-8 conversion, as TBtrieveTable::Fail does.
constexpr const char *kUnmappedText = "Mensagem de erro não mapeada";

// Returns a pointer into the static table, or null when no row has the code. The null stays inside
// this file, because both callers turn it into something else before returning. Status 84 gives
// the row of the locked record or page; 17, 70 and -1 give null.
const StatusRow *FindStatusRow(int status)
{
    // The search compares codes instead of using the status as an index, because the numbering has
    // gaps: 17 has no row, so the row for 18 sits at index 17 and later rows drift further. It
    // also means a negative or very large status cannot read outside the table. The rows are in
    // ascending order for the reader, but the search does not depend on it, so a new row works at
    // any place.
    for (const StatusRow &row : kStatusRows) {
        // The first match wins. Codes are listed once each; a second row with the same code would
        // never be reached.
        if (row.code == status)
            return &row;
    }
    // Reached only after the whole table was compared, so a miss costs one pass over all rows.
    // That is a short scan on what is normally an error path.
    return nullptr;
}

} // namespace

// Does not return null, whatever the status. An empty result means status 0 and not an unknown
// code, so a caller that wants to show a message should test the status itself first.
const char *StatusText(int status)
{
    const StatusRow *row = FindStatusRow(status);
    // The test is on the row and not on its text: status 0 has a row, so its empty text is
    // returned as it is and does not become the fallback.
    return row ? row->text : kUnmappedText;
}

// Lets a caller tell a known code from the fallback without comparing texts. It is true for 0 as
// well, although that text is empty, and false for a gap such as 108.
bool HasStatusText(int status)
{
    // Uses the same search as StatusText, so a row added to the table changes both answers
    // together.
    return FindStatusRow(status) != nullptr;
}

} // namespace tarvix::btrieve
