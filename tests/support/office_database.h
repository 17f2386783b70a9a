#pragma once
// The office database built by the program's own scripts (every set, ADMIN in module 8), for
// tests that need the real schema. Building it takes long and ctest runs each case in a
// process of its own, so the database is built once per digest of the scripts the program loads into
// the system temp folder (under a file lock, so parallel test processes never race) and each
// test works on a copy of it.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "support/temp_dir.h"

namespace tarvix {
class TOrvDBVersionCommon;
}

namespace tarvix::test {

class OfficeDatabase {
public:
    // A fresh copy in a private folder, removed with the object.
    OfficeDatabase();

    QString Path() const { return path_; }
    QString Folder() const { return dir_.Path(); }
    // Parameters that attach to the copy (the embedded engine's SYSDBA).
    static QStringList Params();

    // Copies the template to "<folder>/<name>", owner read/write, and returns the path.
    static QString CopyTo(const QString &folder, const QString &name = QStringLiteral("office.fdb"));
    // The cached template itself (built when missing); never open it for writing.
    static QString TemplatePath();
    // Hex digest of the scripts the program loads to build an office (each set's count and every
    // script's text): a change to any of them makes a new template.
    static QString ScriptsDigest();
    // The same for the scripts `version` loads.
    static QString ScriptsDigestOf(const TOrvDBVersionCommon &version);

private:
    TempDir dir_;
    QString path_;
};

} // namespace tarvix::test
