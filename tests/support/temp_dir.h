#pragma once
// A private folder removed when the test ends.
#include <QDir>
#include <QTemporaryDir>
#include <QString>

namespace tarvix::test {

class TempDir {
public:
    TempDir() : dir_(QDir::tempPath() + QStringLiteral("/tarvix-test-XXXXXX")) {}
    QString Path() const { return dir_.path(); }
    QString File(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

} // namespace tarvix::test
