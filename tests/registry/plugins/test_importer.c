/* An importer library for the dispatcher's tests: it logs what it was given, sends two result
   rows when asked, and fails when the client code is "FALHA". */
#include <stdio.h>
#include <string.h>

#include "plugins/include/tarvix_import_plugin.h"

static const char *Option(const TarvixImportCall *call, const char *name)
{
    for (int i = 0; i < call->OptionCount; ++i)
        if (strcmp(call->Options[i].Name, name) == 0)
            return call->Options[i].Value;
    return "";
}

int32_t ImportaAsplan_Movimento(const TarvixImportCall *call)
{
    char line[512];
    if (call->StructSize != (int32_t)sizeof(TarvixImportCall))
        return 2;
    call->LogClear(call->Context);
    snprintf(line, sizeof line, "mes=%d ano=%d escolha=%d cliente=%s usuario=%d modulo=%d dir=%s", call->Info.Mes,
             call->Info.Ano, call->Info.Escolha, call->Info.Codigo, call->UsuarioID, call->ModuloID,
             Option(call, "DIR_ASPLAN"));
    call->LogLine(call->Context, line);
    if (strcmp(call->Info.Codigo, "FALHA") == 0) {
        snprintf(call->ErrorText, (size_t)call->ErrorTextSize, "%s", "tabela de movimento não encontrada");
        return 1;
    }
    if (call->ResultRow) {
        const char *names[] = {"CODIGO", "VALOR"};
        const char *first[] = {"PIS", "10,50"};
        const char *second[] = {"COFINS", "48,00"};
        call->ResultRow(call->Context, names, first, 2);
        call->ResultRow(call->Context, names, second, 2);
    }
    return 0;
}
