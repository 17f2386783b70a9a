/* The C interface of the movement importer libraries (libImpordex.so, libVendrel.so).
 *
 * Plain C only: no C++ types, no exceptions and no ownership cross the boundary. The host
 * owns every text and buffer it passes; a library keeps nothing after the call returns.
 * Texts are UTF-8 and null-terminated. The host passes the connection parameters and any
 * source password already deciphered: a library never reads a secret from the database.
 */
#ifndef TARVIX_IMPORT_PLUGIN_H
#define TARVIX_IMPORT_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The start record of a movement import. */
typedef struct TarvixImportInfo {
    int32_t Mes;
    int32_t Ano;
    int32_t Escolha;               /* 1 first part, 2 second part, 3 whole month */
    uint8_t Individual;            /* one client (Codigo) or all */
    uint8_t InstituicaoFinanceira;
    const char *Codigo;            /* the client's code */
    const char *UF;
    const char *Cidade;
    int32_t Reservado;
} TarvixImportInfo;

/* One named value: the office connection and the source system's options. */
typedef struct TarvixImportOption {
    const char *Name;
    const char *Value;
} TarvixImportOption;

/* Progress: one line for the caller's log. */
typedef void (*TarvixImportLogLine)(void *context, const char *line);
/* Clears the caller's log (the importers start with an empty log). */
typedef void (*TarvixImportLogClear)(void *context);
/* One imported tax: `count` column names and their values as text. */
typedef void (*TarvixImportResultRow)(void *context, const char *const *names, const char *const *values,
                                      int32_t count);

typedef struct TarvixImportCall {
    int32_t StructSize;            /* sizeof(TarvixImportCall): the version of this layout */
    int32_t UsuarioID;
    int32_t ModuloID;
    TarvixImportInfo Info;
    /* "OFFICE_DATABASE", "OFFICE_USER", "OFFICE_PASSWORD" and the source system's options
       under their parameter names ("ALTERDATA_SERVER", "ALTERDATA_PASS", ...). */
    const TarvixImportOption *Options;
    int32_t OptionCount;
    void *Context;                 /* handed back to every callback */
    TarvixImportLogClear LogClear;
    TarvixImportLogLine LogLine;
    TarvixImportResultRow ResultRow; /* null: the caller wants no result rows */
    char *ErrorText;               /* filled on failure, null-terminated */
    int32_t ErrorTextSize;
} TarvixImportCall;

/* 0 when the import ran; any other value is a failure described in ErrorText. */
typedef int32_t (*TarvixImportMovementFunction)(const TarvixImportCall *call);

/* A client import (export "ImportarCliente"): Info is cleared; each client the library wrote
   is reported through ResultRow with the columns "CODIGO" and "NOME". 0 when the import ran. */
typedef int32_t (*TarvixImportClientsFunction)(const TarvixImportCall *call);

/* The exports. */
int32_t ImportaAsplan_Movimento(const TarvixImportCall *call);
int32_t ImportaAlterData_Movimento(const TarvixImportCall *call);
int32_t ImportarCliente(const TarvixImportCall *call);

#ifdef __cplusplus
}
#endif

#endif
