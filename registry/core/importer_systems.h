#pragma once
// The other accounting systems the office can import from, by the code the options store as
// DIR_SISTEMA: one table that the options window (its radio buttons and their dialogs), the
// client import's choice and the movement import's choice all read, so that a system is added
// or renamed in one place.

#include <QString>

#include <span>

namespace tarvix {

struct TImporterSystem {
    const char *Code;       // DIR_SISTEMA; "-1" is the options' "Nenhum"
    const char *Importer;   // the in-program importer's class, or nullptr (chosen apart: 2, 9)
    const char *SourceName; // the system as the import messages name it
    bool Clients;           // the importer reads the system's clients
    bool Movement;          // the importer reads the system's movement
    bool OwnedByMain;       // the movement importer is the main module's, not made per run
    const char *Radio;      // the options window's radio button
    const char *Caption;    // its caption
    const char *Dialog;     // the system's options dialog, or nullptr
    const char *OptionsName; // the system as its options dialog names it
    int SaveRank;           // where the dialog's options come when the options window saves
};

// Every system in the options window's order, "Nenhum" last.
std::span<const TImporterSystem> ImporterSystems();
// The row of a code, or nullptr.
const TImporterSystem *ImporterSystemByCode(const QString &code);

} // namespace tarvix
