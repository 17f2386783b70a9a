#pragma once
// Files for the start-up tests: program files that carry a fixed version block, optionally
// looking like Windows programs.

#include <functional>

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QString>

#include "startup/update/file_version.h"

namespace tarvix::test {

inline TFileVersion Version(const QString &text) { return DividirVersao(text); }

// A file with some bytes, then the version block on a 32-bit boundary. `windows` starts it
// with "MZ" as a Windows program does.
inline void WriteVersionedProgram(const QString &path, const QString &version, bool windows = true)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray data = windows ? QByteArray("MZ") : QByteArray("#!/bin/sh\nexit 0\n");
    while (data.size() % 4)
        data.append('\0');
    data.append(QByteArray(64, '\x11'));
    data.append(FixedVersionBlock(Version(version)));
    f.write(data);
}

// Runs the events until `done` holds or the time is up. Unlike a nested event loop this keeps
// working after some other test asked the application to quit.
inline bool WaitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

} // namespace tarvix::test
