/*
 * Keeps one process-wide hook behind a mutex and hands it each SQL text with its parameter texts.
 * An atomic flag mirrors whether a hook is set, so TraceHookInstalled answers without locking;
 * CallTraceHook takes the hook under the lock and masks password literals before the call.
 */
#include "platform/fb/fb_trace.h"

#include <QMutex>
#include <QRegularExpression>
#include <atomic>
#include <memory>

#include "platform/fb/fb_trace_p.h"

namespace tarvix {
namespace {

QMutex hookMutex;
std::shared_ptr<const FbTraceHook> currentHook;
std::atomic<bool> hookInstalled{false};

} // namespace

void SetFbTraceHook(FbTraceHook hook)
{
    QMutexLocker lock(&hookMutex);
    if (hook)
        currentHook = std::make_shared<const FbTraceHook>(std::move(hook));
    else
        currentHook.reset();
    hookInstalled = bool(currentHook);
}

bool IsSecretParamName(const QString &name)
{
    static const char *const kWords[] = {"SENHA", "PASSWORD", "SECRET", "CHAVE"};
    for (const char *word : kWords)
        if (name.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

QString MaskSecretsInSql(const QString &sql)
{
    // A doubled quote belongs to the literal, so PASSWORD 'a''b' becomes PASSWORD '*****' with no
    // tail left behind.
    static const QRegularExpression re(QStringLiteral("(PASSWORD\\s*)'(?:[^']|'')*'"),
                                       QRegularExpression::CaseInsensitiveOption);
    QString out = sql;
    out.replace(re, QStringLiteral("\\1'*****'"));
    return out;
}

namespace fb {

bool TraceHookInstalled()
{
    return hookInstalled.load(std::memory_order_relaxed);
}

void CallTraceHook(const QString &sql, const QStringList &paramTexts)
{
    // This copy keeps the hook alive through the call even when SetFbTraceHook replaces it
    // meanwhile.
    std::shared_ptr<const FbTraceHook> hook;
    {
        QMutexLocker lock(&hookMutex);
        hook = currentHook;
    }
    // Called outside the lock: a hook may take its time or even replace itself.
    if (hook)
        (*hook)(MaskSecretsInSql(sql), paramTexts);
}

} // namespace fb
} // namespace tarvix
