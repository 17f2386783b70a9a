/*
 * Keeps one map from window class name to form class, which registration fills and the lookups
 * read; there is no lock around it.
 */
#include "forms/menu/feature_windows.h"

#include <map>

namespace tarvix {

namespace {
std::map<QString, TFormClass> &FeatureWindows()
{
    static std::map<QString, TFormClass> windows;
    return windows;
}
} // namespace

void RegisterFeatureWindow(const QString &className, const TFormClass &formClass)
{
    FeatureWindows()[className] = formClass;
}

TFormClass FeatureWindowClass(const QString &className)
{
    const auto it = FeatureWindows().find(className);
    // An unknown name and a name registered with an empty class give the same empty result, so
    // callers test only the returned value.
    return it == FeatureWindows().end() ? TFormClass() : it->second;
}

bool IsFeatureWindowRegistered(const QString &className)
{
    return static_cast<bool>(FeatureWindowClass(className));
}

QStringList RegisteredFeatureWindows()
{
    QStringList names;
    for (const auto &[name, formClass] : FeatureWindows())
        if (formClass)
            names.append(name);
    return names;
}

} // namespace tarvix
