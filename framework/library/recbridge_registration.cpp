/*
 * Reads and writes one registry string, the path of a library. The reader needs both the key and
 * the value to exist and otherwise returns an empty path; the writer turns a key that won't open
 * into an exception.
 */
#include "framework/library/recbridge_registration.h"

#include "platform/registry/registry.h"

namespace tarvix {

namespace {
const QString kRecbridgeServersKey = QStringLiteral("\\Software\\Dravemont\\Servers");
const QString kRecbridgeValue = QStringLiteral("RECBRIDGE.DLL");
} // namespace

QString RegisteredRecbridgePath()
{
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(kRecbridgeServersKey) || !reg.ValueExists(kRecbridgeValue))
        return {};
    return reg.ReadString(kRecbridgeValue);
}

void RecordRecbridgePath(const QString &path)
{
    TRegistry reg;
    if (!reg.OpenKey(kRecbridgeServersKey, true))
        throw ERegistryException(QStringLiteral("Não foi possível abrir a chave %1").arg(kRecbridgeServersKey));
    reg.WriteString(kRecbridgeValue, path);
}

} // namespace tarvix
