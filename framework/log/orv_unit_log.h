#pragma once
// One source file's way into the trace log, its unit name given once.

#include <QString>
#include <QtGlobal>

namespace tarvix {

class TOrvUnitLog {
public:
    explicit TOrvUnitLog(QString unit) : unit_(std::move(unit)) {}
    // Never throws: the trace log never decides an outcome.
    void Write(quint8 level, const QString &name, const QString &text) const;

private:
    QString unit_;
};

} // namespace tarvix
