// The C functions of libRecbridge.so over ClsBtrieve: the factory (with the vendor's Btrieve
// client bound by absolute path), the members, and no exception past the boundary.

#include <dlfcn.h>

#include <cstring>
#include <new>
#include <string>

#include "importers/core/btrieve/btrieve_status.h"
#include "plugins/include/tarvix_btrieve.h"
#include "plugins/recbridge/cls_btrieve.h"

// The handle the C caller holds, and also the context CallEntry gets back on each requester call,
// so it must stay at one address for its whole life. Recbridge_Create fills all three fields;
// Recbridge_CreateWithCall sets only the channels and leaves the library and entry null, which
// Recbridge_Release reads as nothing to unload.
struct RecbridgeObject {
    void *library = nullptr;          // the vendor's client, when bound by path
    TarvixBtrCallEntry entry = nullptr;
    // Owned here: created with the handle and deleted by Recbridge_Release before the library is
    // closed.
    recbridge::ClsBtrieve *channels = nullptr;
};

namespace {

// The vendor entry with its data length widened to a 32-bit cell (see tarvix_btrieve.h).
int16_t CallEntry(void *context, uint16_t operation, void *positionBlock, void *dataBuffer, uint16_t *dataLength,
                  void *keyBuffer, uint8_t keyLength, int8_t keyNumber)
{
    // Recbridge_Create passes the handle itself as context, with its entry already set, so one
    // static function can serve several objects bound to different libraries.
    auto *object = static_cast<RecbridgeObject *>(context);
    // The client gets a pointer to 32 bits here; handing it the caller's 16-bit cell would let it
    // read and write two bytes past it.
    uint32_t length = *dataLength;
    const int16_t status = object->entry(operation, positionBlock, dataBuffer, &length, keyBuffer, keyLength, keyNumber);
    *dataLength = uint16_t(length);
    return status;
}

// Runs one member call for an exported function. The code that fn returns goes out unchanged,
// while an exception of any kind becomes RECBRIDGE_E_INTERNAL, because the C caller has no way to
// catch it.
template <class Fn>
int32_t Guard(RecbridgeObject *object, Fn &&fn)
{
    // Checked before fn runs, so the lambdas can use the reference without testing it again.
    if (!object || !object->channels)
        return RECBRIDGE_E_ARGUMENT;
    try {
        return fn(*object->channels);
    } catch (const std::bad_alloc &) {
        return RECBRIDGE_E_INTERNAL;
    } catch (...) {
        return RECBRIDGE_E_INTERNAL;
    }
}

// Reads one value of the object into the caller's cell. The cell is written only after the getter
// has returned, so on a null handle or an exception it keeps what it held.
template <class T, class Fn>
int32_t Property(RecbridgeObject *object, T *value, Fn &&fn)
{
    if (!value)
        return RECBRIDGE_E_ARGUMENT;
    return Guard(object, [&](recbridge::ClsBtrieve &c) {
        *value = fn(c);
        return RECBRIDGE_OK;
    });
}

// Like Property, but for the segment values, where the member itself can refuse the index. Chave
// always answers in 32 bits, and T narrows that to the width of the exported cell: 16 bits for
// most values, 32 for TotalRegs.
template <class T>
int32_t Segment(RecbridgeObject *object, recbridge::ClsBtrieve::SegmentValue what, int16_t segment, T *value)
{
    if (!value)
        return RECBRIDGE_E_ARGUMENT;
    return Guard(object, [&](recbridge::ClsBtrieve &c) {
        int32_t v = 0;
        const int32_t result = c.Chave(what, segment, v);
        // On a refused segment the caller's cell stays as it was and only the code tells of the
        // failure.
        if (result == RECBRIDGE_OK)
            *value = T(v);
        return result;
    });
}

} // namespace

extern "C" {

// Builds an object over a requester function the caller supplies. The out cell is nulled first, so
// a failed create never leaves an old handle in it. The function and its context must stay usable
// until Recbridge_Release has returned, since closing the channels can still call them.
__attribute__((visibility("default"))) int32_t Recbridge_CreateWithCall(TarvixBtrCall call, void *context,
                                                                        RecbridgeObject **object)
{
    if (!object)
        return RECBRIDGE_E_ARGUMENT;
    *object = nullptr;
    try {
        auto *made = new RecbridgeObject;
        made->channels = new recbridge::ClsBtrieve(call, context);
        *object = made;
        return RECBRIDGE_OK;
    } catch (...) {
        return RECBRIDGE_E_INTERNAL;
    }
}

// Loads the vendor's client and builds the object over its BTRCALL entry. A bad path, a library
// that does not load and a missing symbol all give RECBRIDGE_E_NO_REQUESTER, and in the last case
// the library is closed again first.
__attribute__((visibility("default"))) int32_t Recbridge_Create(const char *requesterPath, RecbridgeObject **object)
{
    if (!object)
        return RECBRIDGE_E_ARGUMENT;
    *object = nullptr;
    // dlopen searches the system's library directories for a name without a slash; asking for a
    // leading '/' means a bare name such as client.so is refused instead of being looked up there.
    if (!requesterPath || requesterPath[0] != '/')
        return RECBRIDGE_E_NO_REQUESTER;
    // RTLD_NOW makes a client with unresolved symbols fail here and not in the middle of a later
    // operation; RTLD_LOCAL keeps its symbols from resolving those of libraries loaded afterwards.
    void *library = ::dlopen(requesterPath, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return RECBRIDGE_E_NO_REQUESTER;
    auto entry = reinterpret_cast<TarvixBtrCallEntry>(::dlsym(library, "BTRCALL"));
    if (!entry) {
        ::dlclose(library);
        return RECBRIDGE_E_NO_REQUESTER;
    }
    try {
        auto *made = new RecbridgeObject;
        made->library = library;
        // Set before the channels exist, because CallEntry goes through this field as soon as
        // ClsBtrieve makes a call.
        made->entry = entry;
        made->channels = new recbridge::ClsBtrieve(&CallEntry, made);
        *object = made;
        return RECBRIDGE_OK;
    } catch (...) {
        ::dlclose(library);
        return RECBRIDGE_E_INTERNAL;
    }
}

// Frees a handle from either create function; null is accepted. The order matters: deleting the
// channels may still call the client through CallEntry, which needs both the loaded library and
// this struct, so the library is closed second and the struct goes last.
__attribute__((visibility("default"))) void Recbridge_Release(RecbridgeObject *object)
{
    if (!object)
        return;
    try {
        delete object->channels; // closes or resets the channels
    } catch (...) {
    }
    if (object->library)
        ::dlclose(object->library);
    delete object;
}

// Text for a RECBRIDGE result code. The strings are literals, so the caller must not free them,
// and a code not listed here gets the internal error text.
__attribute__((visibility("default"))) const char *Recbridge_FailureText(int32_t result)
{
    switch (result) {
    case RECBRIDGE_OK: return "";
    case RECBRIDGE_E_ARGUMENT: return "Parâmetro inválido na chamada da conexão Btrieve.";
    // The 118 in the text is kSegmentCount - 1 and has to follow that constant if it changes.
    case RECBRIDGE_E_SUBSCRIPT: return "Índice de segmento de chave fora do intervalo (0 a 118).";
    case RECBRIDGE_E_OVERFLOW: return "Operação Btrieve fora do intervalo permitido (estouro).";
    case RECBRIDGE_E_RECORD_LENGTH: return "Tamanho de registro inválido para a leitura.";
    case RECBRIDGE_E_NO_REQUESTER: return "A biblioteca do cliente Btrieve não foi encontrada ou não exporta BTRCALL.";
    default: return "Erro interno da conexão Btrieve.";
    }
}

// Takes a Btrieve status, as Recbridge_ErrCode gives it, and not a RECBRIDGE result; those go to
// Recbridge_FailureText.
__attribute__((visibility("default"))) const char *Recbridge_StatusText(int32_t status)
{
    return tarvix::btrieve::StatusText(status);
}

// With no channel selected this and the other file properties still return RECBRIDGE_OK and put -1
// in the cell, so the caller has to test the value as well as the result.
__attribute__((visibility("default"))) int32_t Recbridge_TamanhoRegistro(RecbridgeObject *o, int16_t *v)
{
    return Property(o, v, [](recbridge::ClsBtrieve &c) { return c.TamanhoRegistro(); });
}
__attribute__((visibility("default"))) int32_t Recbridge_TamanhoPagina(RecbridgeObject *o, int16_t *v)
{
    return Property(o, v, [](recbridge::ClsBtrieve &c) { return c.TamanhoPagina(); });
}
__attribute__((visibility("default"))) int32_t Recbridge_NumeroIndices(RecbridgeObject *o, int16_t *v)
{
    return Property(o, v, [](recbridge::ClsBtrieve &c) { return c.NumeroIndices(); });
}
__attribute__((visibility("default"))) int32_t Recbridge_TotalRegistros(RecbridgeObject *o, int32_t *v)
{
    return Property(o, v, [](recbridge::ClsBtrieve &c) { return c.TotalRegistros(); });
}
__attribute__((visibility("default"))) int32_t Recbridge_FlagsArquivo(RecbridgeObject *o, int16_t *v)
{
    return Property(o, v, [](recbridge::ClsBtrieve &c) { return c.FlagsArquivo(); });
}
__attribute__((visibility("default"))) int32_t Recbridge_UnusedPagesArquivo(RecbridgeObject *o, int16_t *v)
{
    return Property(o, v, [](recbridge::ClsBtrieve &c) { return c.UnusedPagesArquivo(); });
}
// The index i picks a segment, not a key. Recbridge_ChaveNumero with the same i reads that
// segment's key number.
__attribute__((visibility("default"))) int32_t Recbridge_ChavePosicao(RecbridgeObject *o, int16_t i, int16_t *v)
{
    return Segment(o, recbridge::ClsBtrieve::SegmentValue::Posicao, i, v);
}
__attribute__((visibility("default"))) int32_t Recbridge_ChaveTamanho(RecbridgeObject *o, int16_t i, int16_t *v)
{
    return Segment(o, recbridge::ClsBtrieve::SegmentValue::Tamanho, i, v);
}
__attribute__((visibility("default"))) int32_t Recbridge_ChaveFlags(RecbridgeObject *o, int16_t i, int16_t *v)
{
    return Segment(o, recbridge::ClsBtrieve::SegmentValue::Flags, i, v);
}
// The one segment value with a 32-bit cell, so the number Chave gives is passed on without
// narrowing.
__attribute__((visibility("default"))) int32_t Recbridge_ChaveTotalRegs(RecbridgeObject *o, int16_t i, int32_t *v)
{
    return Segment(o, recbridge::ClsBtrieve::SegmentValue::TotalRegs, i, v);
}
__attribute__((visibility("default"))) int32_t Recbridge_ChaveNumero(RecbridgeObject *o, int16_t i, int16_t *v)
{
    return Segment(o, recbridge::ClsBtrieve::SegmentValue::Numero, i, v);
}
// The member returns nothing, so RECBRIDGE_OK here says that the call ran, not that the channel
// number was a usable one.
__attribute__((visibility("default"))) int32_t Recbridge_SetBSelect(RecbridgeObject *o, int16_t channel)
{
    return Guard(o, [&](recbridge::ClsBtrieve &c) {
        c.SetBSelect(channel);
        return RECBRIDGE_OK;
    });
}
__attribute__((visibility("default"))) int32_t Recbridge_BSelect(RecbridgeObject *o, int16_t *v)
{
    return Property(o, v, [](recbridge::ClsBtrieve &c) { return c.BSelect(); });
}
__attribute__((visibility("default"))) int32_t Recbridge_ErrCode(RecbridgeObject *o, int16_t *v)
{
    return Property(o, v, [](recbridge::ClsBtrieve &c) { return c.ErrCode(); });
}
// Copies the description with its terminating zero, or nothing at all: a text is never cut short
// to fit.
__attribute__((visibility("default"))) int32_t Recbridge_ErrDescription(RecbridgeObject *o, char *text, int32_t capacity)
{
    if (!text || capacity <= 0)
        return RECBRIDGE_E_ARGUMENT;
    return Guard(o, [&](recbridge::ClsBtrieve &c) {
        const std::string &description = c.ErrDescription();
        // The terminator counts: a description of 10 bytes needs a capacity of 11, and with 10 the
        // call is refused and the caller's buffer is untouched.
        if (description.size() + 1 > size_t(capacity))
            return RECBRIDGE_E_ARGUMENT;
        std::memcpy(text, description.c_str(), description.size() + 1);
        return RECBRIDGE_OK;
    });
}
// Gives the highest channel number, 63, and not the number of channels. The value is a constant,
// yet a valid handle is still required because Property goes through Guard.
__attribute__((visibility("default"))) int32_t Recbridge_NumeroMaximoCanais(RecbridgeObject *o, int16_t *v)
{
    return Property(o, v, [](recbridge::ClsBtrieve &) { return recbridge::ClsBtrieve::NumeroMaximoCanais(); });
}
__attribute__((visibility("default"))) int32_t Recbridge_SetAtivaBResetAoFechar(RecbridgeObject *o, int32_t value)
{
    return Guard(o, [&](recbridge::ClsBtrieve &c) {
        c.SetAtivaBResetAoFechar(value != 0);
        return RECBRIDGE_OK;
    });
}

// RECBRIDGE_OK is not yet an open file: the caller must look at Recbridge_ErrCode for the Btrieve
// status. A null owner is taken as an empty one, but a null file name is refused, since a
// std::string cannot be built from it.
__attribute__((visibility("default"))) int32_t Recbridge_BOpen(RecbridgeObject *o, const char *arquivo, int16_t canal,
                                                               const char *owner, int32_t modo)
{
    if (!arquivo)
        return RECBRIDGE_E_ARGUMENT;
    return Guard(o, [&](recbridge::ClsBtrieve &c) { return c.BOpen(arquivo, canal, owner ? owner : "", modo); });
}
__attribute__((visibility("default"))) int32_t Recbridge_BClose(RecbridgeObject *o, int16_t canal)
{
    return Guard(o, [&](recbridge::ClsBtrieve &c) { return c.BClose(canal); });
}
__attribute__((visibility("default"))) int32_t Recbridge_BUnlock(RecbridgeObject *o, int16_t canal)
{
    return Guard(o, [&](recbridge::ClsBtrieve &c) { return c.BUnlock(canal); });
}
__attribute__((visibility("default"))) int32_t Recbridge_BReset(RecbridgeObject *o)
{
    return Guard(o, [&](recbridge::ClsBtrieve &c) { return c.BReset(); });
}
// Buffer and key go in and come back through the same memory. The lengths state how many bytes go
// in, not how much room there is, and the copy back writes as many bytes as BGet left, so both
// areas must have room for the longest result.
__attribute__((visibility("default"))) int32_t Recbridge_BGet(RecbridgeObject *o, int32_t operacao, uint8_t *buffer,
                                                              int32_t *bufferLength, uint8_t *key, int32_t *keyLength,
                                                              int16_t numChave, int32_t wait)
{
    // Negative lengths have to be stopped here, because the casts to size_t below would turn them
    // into huge sizes.
    if (!buffer || !bufferLength || !key || !keyLength || *bufferLength < 0 || *keyLength < 0 ||
        *bufferLength > RECBRIDGE_DATA_SIZE || *keyLength > RECBRIDGE_KEY_SIZE)
        return RECBRIDGE_E_ARGUMENT;
    return Guard(o, [&](recbridge::ClsBtrieve &c) {
        // Built from pointer and length, so zero bytes inside a record or a binary key are kept
        // and do not end the string.
        std::string data(reinterpret_cast<const char *>(buffer), size_t(*bufferLength));
        std::string keyText(reinterpret_cast<const char *>(key), size_t(*keyLength));
        const int32_t result = c.BGet(operacao, data, keyText, numChave, wait);
        // Leaves the caller's two areas and both lengths as they were passed in.
        if (result != RECBRIDGE_OK)
            return result;
        std::memcpy(buffer, data.data(), data.size());
        *bufferLength = int32_t(data.size());
        std::memcpy(key, keyText.data(), keyText.size());
        *keyLength = int32_t(keyText.size());
        return RECBRIDGE_OK;
    });
}
__attribute__((visibility("default"))) int32_t Recbridge_BOwnerFile(RecbridgeObject *o, int32_t opc, const char *owner,
                                                                    int32_t modo)
{
    // As in Recbridge_BOpen, a null owner is passed on as an empty string.
    return Guard(o, [&](recbridge::ClsBtrieve &c) { return c.BOwnerFile(opc, owner ? owner : "", modo); });
}
__attribute__((visibility("default"))) int32_t Recbridge_BEstatistica(RecbridgeObject *o)
{
    return Guard(o, [&](recbridge::ClsBtrieve &c) { return c.BEstatistica(); });
}
__attribute__((visibility("default"))) int32_t Recbridge_ProximoCanalAberto(RecbridgeObject *o, int16_t *channel)
{
    return Property(o, channel, [](recbridge::ClsBtrieve &c) { return c.ProximoCanalAberto(); });
}

} // extern "C"
