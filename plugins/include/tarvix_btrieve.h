/* The C interface of libRecbridge.so: the Btrieve channel object "clsBtrieve".
 *
 * One object keeps up to 64 open Btrieve files, each on a numbered channel (0 to 63) that owns
 * a position block. A caller opens a file on a channel (which selects it), reads records from
 * the selected channel with the get operations and closes the channel. A Btrieve status never
 * fails a call: it is left in ErrCode and its Portuguese text in ErrDescription.
 *
 * Plain C only: no C++ types and no exceptions cross the boundary. Every function returns
 * RECBRIDGE_OK or a failure code (the calls that the COM form of the class failed with an
 * error result); Recbridge_FailureText gives the failure's Portuguese text. The caller owns
 * every buffer it passes; the library writes into them up to the capacity given. An object is
 * made by a factory and released with Recbridge_Release, which closes its files.
 *
 * Record and key buffers are bytes (the caller converts text to and from its code page).
 * Texts returned by the library are UTF-8, null-terminated.
 */
#ifndef TARVIX_BTRIEVE_H
#define TARVIX_BTRIEVE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The Btrieve call: operation, position block (128 bytes), data buffer, data length (in and
   out), key buffer, key length, key number; returns the Btrieve status. `context` is the value
   given to Recbridge_CreateWithCall. */
typedef int16_t (*TarvixBtrCall)(void *context, uint16_t operation, void *positionBlock, void *dataBuffer,
                                 uint16_t *dataLength, void *keyBuffer, uint8_t keyLength, int8_t keyNumber);

/* The entry a vendor's Btrieve client library for Linux exports as "BTRCALL". The data length
   is passed as a 32-bit cell whose low 16 bits carry the value, so a client that reads and
   writes it as 16 bits and one that uses 32 bits both see the same number. */
typedef int16_t (*TarvixBtrCallEntry)(uint16_t operation, void *positionBlock, void *dataBuffer,
                                      uint32_t *dataLength, void *keyBuffer, uint8_t keyLength, int8_t keyNumber);

typedef struct RecbridgeObject RecbridgeObject;

/* Results of the functions. */
#define RECBRIDGE_OK 0
#define RECBRIDGE_E_ARGUMENT (-1)        /* a null pointer or a buffer without room */
#define RECBRIDGE_E_SUBSCRIPT (-2)       /* a key segment outside 0 to 118 */
#define RECBRIDGE_E_OVERFLOW (-3)        /* operation + lock bias beyond 16 bits */
#define RECBRIDGE_E_RECORD_LENGTH (-4)   /* a record length that cannot cut the data */
#define RECBRIDGE_E_NO_REQUESTER (-5)    /* no Btrieve client library, or no BTRCALL in it */
#define RECBRIDGE_E_INTERNAL (-6)

/* The object's own ErrCode values besides the requester's statuses. */
#define RECBRIDGE_ERR_CHANNEL 9006       /* channel outside 0 to 63, or none selected */
#define RECBRIDGE_ERR_OWNER 9010         /* empty owner name */

/* Read operations (BtrReadOperation). */
enum {
    RecbridgeGetEqual = 5, RecbridgeGetNext = 6, RecbridgeGetPrevious = 7, RecbridgeGetGreater = 8,
    RecbridgeGetGreaterOrEqual = 9, RecbridgeGetLess = 10, RecbridgeGetLessOrEqual = 11,
    RecbridgeGetFirst = 12, RecbridgeGetLast = 13, RecbridgeGetPosition = 22, RecbridgeGetDirect = 23,
    RecbridgeStepNext = 24, RecbridgeStepFirst = 33, RecbridgeStepLast = 34, RecbridgeStepPrevious = 35,
    RecbridgeGetNextExtended = 36, RecbridgeGetPreviousExtended = 37, RecbridgeStepNextExtended = 38,
    RecbridgeStepPreviousExtended = 39, RecbridgeGetKey = 50
};
/* Lock biases (BtrLock), added to the operation. */
enum { RecbridgeNoLock = 0, RecbridgeSingleWait = 100, RecbridgeSingleNoWait = 200,
       RecbridgeMultipleWait = 300, RecbridgeMultipleNoWait = 400 };
/* Open modes (BtrOpenMode). */
enum { RecbridgeOpenNormal = 0, RecbridgeOpenAccelerated = -1, RecbridgeOpenReadOnly = -2,
       RecbridgeOpenVerify = -3, RecbridgeOpenExclusive = -4 };
/* Owner operations (BtrOwnerOperation) and access kinds (BtrTypeAccess). */
enum { RecbridgeSetOwner = 29, RecbridgeClearOwner = 30 };
enum { RecbridgeReadWriteNoEncrypt = 0, RecbridgeWriteNoEncrypt = 1, RecbridgeReadWriteEncrypt = 2,
       RecbridgeWriteEncrypt = 3 };

/* Sizes of the buffers the object works with. */
#define RECBRIDGE_KEY_SIZE 255
#define RECBRIDGE_DATA_SIZE 4096
#define RECBRIDGE_MAX_CHANNEL 63

/* ---- factories */
/* An object over the Btrieve client library at `requesterPath` (an absolute path; the host
   reads it from its settings). A path that is not absolute, a library that cannot be loaded
   or one without BTRCALL gives RECBRIDGE_E_NO_REQUESTER and no object. */
int32_t Recbridge_Create(const char *requesterPath, RecbridgeObject **object);
/* An object over a requester given as a function (tests, or a host that binds it itself).
   With a null `call` every operation that needs the requester returns
   RECBRIDGE_E_NO_REQUESTER. */
int32_t Recbridge_CreateWithCall(TarvixBtrCall call, void *context, RecbridgeObject **object);
/* Ends the object: BReset when AtivaBResetAoFechar is set, else BClose of channels 0 to 63;
   errors of that end are ignored. */
void Recbridge_Release(RecbridgeObject *object);
/* The Portuguese text of a function result (a static text). */
const char *Recbridge_FailureText(int32_t result);
/* The Portuguese text of a Btrieve status (a static text); "Mensagem de erro não mapeada" for
   a code without one. */
const char *Recbridge_StatusText(int32_t status);

/* ---- properties of the selected channel (-1 when none is selected) */
int32_t Recbridge_TamanhoRegistro(RecbridgeObject *object, int16_t *value);
int32_t Recbridge_TamanhoPagina(RecbridgeObject *object, int16_t *value);
int32_t Recbridge_NumeroIndices(RecbridgeObject *object, int16_t *value);
int32_t Recbridge_TotalRegistros(RecbridgeObject *object, int32_t *value);
int32_t Recbridge_FlagsArquivo(RecbridgeObject *object, int16_t *value);
int32_t Recbridge_UnusedPagesArquivo(RecbridgeObject *object, int16_t *value);
/* Of the key segment iNrChave (0 to 118; any other fails with RECBRIDGE_E_SUBSCRIPT). */
int32_t Recbridge_ChavePosicao(RecbridgeObject *object, int16_t iNrChave, int16_t *value);
int32_t Recbridge_ChaveTamanho(RecbridgeObject *object, int16_t iNrChave, int16_t *value);
int32_t Recbridge_ChaveFlags(RecbridgeObject *object, int16_t iNrChave, int16_t *value);
int32_t Recbridge_ChaveTotalRegs(RecbridgeObject *object, int16_t iNrChave, int32_t *value);
int32_t Recbridge_ChaveNumero(RecbridgeObject *object, int16_t iNrChave, int16_t *value);
int32_t Recbridge_SetBSelect(RecbridgeObject *object, int16_t channel);
int32_t Recbridge_BSelect(RecbridgeObject *object, int16_t *value);
int32_t Recbridge_ErrCode(RecbridgeObject *object, int16_t *value);
/* UTF-8 into `text` (at most `capacity` bytes with the terminating zero). */
int32_t Recbridge_ErrDescription(RecbridgeObject *object, char *text, int32_t capacity);
int32_t Recbridge_NumeroMaximoCanais(RecbridgeObject *object, int16_t *value);
int32_t Recbridge_SetAtivaBResetAoFechar(RecbridgeObject *object, int32_t value);

/* ---- methods */
/* `owner` may be null or "" (no owner name). */
int32_t Recbridge_BOpen(RecbridgeObject *object, const char *arquivo, int16_t canal, const char *owner,
                        int32_t modo);
int32_t Recbridge_BClose(RecbridgeObject *object, int16_t canal);
int32_t Recbridge_BUnlock(RecbridgeObject *object, int16_t canal);
int32_t Recbridge_BReset(RecbridgeObject *object);
/* `buffer` holds *bufferLength bytes in and the record out (its length in *bufferLength; 0 on
   a status other than 0); it must have room for RECBRIDGE_DATA_SIZE bytes. `key` holds
   *keyLength bytes in and the whole returned key buffer (255 bytes) out on status 0, unchanged
   otherwise; it must have room for RECBRIDGE_KEY_SIZE bytes. */
int32_t Recbridge_BGet(RecbridgeObject *object, int32_t operacao, uint8_t *buffer, int32_t *bufferLength,
                       uint8_t *key, int32_t *keyLength, int16_t numChave, int32_t wait);
int32_t Recbridge_BOwnerFile(RecbridgeObject *object, int32_t opc, const char *owner, int32_t modo);
int32_t Recbridge_BEstatistica(RecbridgeObject *object);
int32_t Recbridge_ProximoCanalAberto(RecbridgeObject *object, int16_t *channel);

#ifdef __cplusplus
}
#endif

#endif
