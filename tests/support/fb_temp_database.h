#pragma once
// An embedded database in a private temp folder, attached for the test and dropped at its end.

#include <QString>
#include <QStringList>
#include <memory>

#include "platform/fb/fb_attachment.h"
#include "support/temp_dir.h"

namespace tarvix::test {

class TempDatabase {
public:
    explicit TempDatabase(const QString &fileName = QStringLiteral("test.fdb"));
    ~TempDatabase();

    QString Path() const { return path_; }
    QString Folder() const { return dir_.Path(); }
    FbAttachment &Attachment() { return attachment_; }
    // Parameters that open another attachment to the same database.
    QStringList Params() const;

    // Runs each statement in a transaction of its own, committed at once (DDL and fixture rows).
    void Execute(const QStringList &statements);
    void Execute(const QString &statement) { Execute(QStringList{statement}); }

private:
    TempDir dir_;
    QString path_;
    FbAttachment attachment_;
};

} // namespace tarvix::test
