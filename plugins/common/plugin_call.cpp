/*
 * Carries one importer call between a host's C struct and Qt types. RunExport checks the struct,
 * wraps it in a TPluginCall and runs the body, turning what it throws into a return code and text.
 * Inside the body, options and the start record come in as QString copies, while log lines and
 * rows go out as UTF-8 through the host's optional callbacks. The wrapper only refers to the
 * struct, so it must not outlive the call.
 */
#include "plugins/common/plugin_call.h"

#include <cstring>
#include <exception>
#include <vector>

#include "platform/core/exception_message.h"

namespace tarvix::plugin {

QString TPluginCall::Option(const QString &name) const
{
    // The match is byte for byte, so case counts, and the first of duplicate names wins. An option
    // passed without a value reads as empty, just like a missing one; HasOption tells them apart.
    const QByteArray key = name.toUtf8();
    for (int i = 0; call_.Options && i < call_.OptionCount; ++i)
        if (call_.Options[i].Name && key == call_.Options[i].Name)
            return QString::fromUtf8(call_.Options[i].Value ? call_.Options[i].Value : "");
    return QString();
}

bool TPluginCall::HasOption(const QString &name) const
{
    const QByteArray key = name.toUtf8();
    for (int i = 0; call_.Options && i < call_.OptionCount; ++i)
        if (call_.Options[i].Name && key == call_.Options[i].Name)
            return true;
    return false;
}

TInfoImportMov TPluginCall::Info() const
{
    const auto text = [](const char *s) { return QString::fromUtf8(s ? s : ""); };
    TInfoImportMov info;
    info.Mes = call_.Info.Mes;
    info.Ano = call_.Info.Ano;
    info.Escolha = call_.Info.Escolha;
    info.Individual = call_.Info.Individual != 0;
    info.InstituicaoFinanceira = call_.Info.InstituicaoFinanceira != 0;
    info.Codigo = text(call_.Info.Codigo);
    info.UF = text(call_.Info.UF);
    info.Cidade = text(call_.Info.Cidade);
    info.Reservado = call_.Info.Reservado;
    return info;
}

void TPluginCall::LogClear() const
{
    if (call_.LogClear)
        call_.LogClear(call_.Context);
}

void TPluginCall::LogLine(const QString &line) const
{
    if (call_.LogLine)
        call_.LogLine(call_.Context, line.toUtf8().constData());
}

void TPluginCall::ResultRow(const QList<QPair<QString, QString>> &columns) const
{
    if (!call_.ResultRow)
        return;
    // Owns the bytes that the pointer arrays refer to, so it must last until the callback returns.
    // Two columns put four entries here and pass a count of 2.
    std::vector<QByteArray> keep;
    keep.reserve(size_t(columns.size()) * 2);
    std::vector<const char *> names, values;
    for (const auto &[name, value] : columns) {
        keep.push_back(name.toUtf8());
        names.push_back(keep.back().constData());
        keep.push_back(value.toUtf8());
        values.push_back(keep.back().constData());
    }
    call_.ResultRow(call_.Context, names.data(), values.data(), int32_t(names.size()));
}

namespace {

void WriteError(const TarvixImportCall *call, const QString &message)
{
    if (!call->ErrorText || call->ErrorTextSize <= 0)
        return;
    QByteArray text = message.toUtf8();
    int size = int(text.size());
    // One byte is kept for the terminator. With a 4-byte buffer, "ção" (5 bytes) starts at size 3;
    // byte 3 continues the "ã", so size drops to 2 and "ç" remains whole.
    if (size > call->ErrorTextSize - 1) {
        size = call->ErrorTextSize - 1;
        // never end inside a UTF-8 sequence
        while (size > 0 && (quint8(text[size]) & 0xC0) == 0x80)
            --size;
    }
    std::memcpy(call->ErrorText, text.constData(), size_t(size));
    call->ErrorText[size] = 0;
}

} // namespace

int32_t RunExport(const TarvixImportCall *call, const std::function<void(const TPluginCall &)> &body)
{
    // Without a call there is no buffer for a message, so the code alone reports it.
    if (!call)
        return 2;
    if (call->StructSize != int32_t(sizeof(TarvixImportCall))) {
        WriteError(call, QStringLiteral("A biblioteca de importação não é da mesma versão do Tarvix."));
        return 2;
    }
    try {
        body(TPluginCall(*call));
        return 0;
    } catch (const std::exception &error) {
        WriteError(call, ExceptionMessage(error));
    } catch (...) {
        WriteError(call, QStringLiteral("Erro desconhecido na biblioteca de importação."));
    }
    return 1;
}

} // namespace tarvix::plugin
