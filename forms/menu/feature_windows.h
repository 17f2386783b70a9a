#pragma once
// The table of feature windows the main menu opens, keyed by window class name
// ("TfrmCadCliente"). The menu decides whether an item can be used when it is shown or
// clicked, so a window registered at any time before that is reachable.
//
// Registration seam: every feature library (registry, taxes, portal, importers, payroll)
// offers one function, declared in "<library>/<library>_windows.h" and named after the library
// (RegisterRegistryWindows, RegisterTaxesWindows, RegisterPortalWindows,
// RegisterImportersWindows, RegisterPayrollWindows), that calls RegisterFeatureWindow for each
// window it builds. app/TarvixCore.cpp calls each of them before the main window is built;
// the start-up code never includes a feature header.

#include <QString>
#include <QStringList>

#include "forms/core/form.h"

namespace tarvix {

// Makes the feature window named `className` available to the menu (replaces an earlier one).
void RegisterFeatureWindow(const QString &className, const TFormClass &formClass);
// The registered class, or an empty one.
TFormClass FeatureWindowClass(const QString &className);
bool IsFeatureWindowRegistered(const QString &className);
// The class names of every window registered, sorted: the windows the menu and its windows open.
QStringList RegisteredFeatureWindows();

} // namespace tarvix
