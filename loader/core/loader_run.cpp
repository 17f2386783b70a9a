/*
 * Brings the program folder up to date and then hands over to the main program. Run passes each
 * table entry to ExtrairArquivo, which compares versions, replaces the file through
 * WriteFileAtomically when due, and writes a log line. AfterSave and AfterCheck register the
 * channel library around that log line. The first file that cannot be written ends the start, so
 * the main program is not launched.
 */
#include "loader/core/loader_run.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "framework/ui/orvmessage.h"
#include "loader/core/atomic_write.h"
#include "loader/core/recbridge_registration.h"
#include "loader/core/version_stamp.h"

namespace tarvix::loader {

const QString TLoader::kMainProgram = QStringLiteral("TarvixCore");

TLoader::TLoader(TLoaderContext context, TPayload payload) : context_(std::move(context)), payload_(std::move(payload))
{
    // Paths are built by plain appending, so the folder must end in a slash.
    if (!context_.Place.ProgramFolder.endsWith(QLatin1Char('/')))
        context_.Place.ProgramFolder += QLatin1Char('/');
}

void TLoader::Log(const QString &text, const QString &fileName)
{
    RegistraInicio(context_.Place, context_.Now(), text, fileName);
}

bool TLoader::AfterSave(const TCarriedFile &file, const QString &target)
{
    // The result goes to AfterCheck as registeredNow. It reports an attempt, not a success.
    if (!file.RegistersRecbridge || !QFileInfo::exists(target))
        return false;
    RegistrarServidorCOM(target);
    return true;
}

// Also runs when the file was already current, so a library that has lost its registration is
// registered again without being rewritten.
void TLoader::AfterCheck(const TCarriedFile &file, const QString &target, bool registeredNow)
{
    // Once per start: a registration that just failed is not tried (and told) twice.
    if (file.RegistersRecbridge && !registeredNow && QFileInfo::exists(target) && !ServidorCOMRegistrado(target))
        RegistrarServidorCOM(target);
}

bool TLoader::ExtrairArquivo(const TCarriedFile &file)
{
    const TPayloadEntry *entry = payload_.Find(QString::fromLatin1(file.Resource));
    if (!entry)
        return true; // this build does not carry it
    const QString fileName = QString::fromUtf8(file.FileName);
    // cleanPath drops the trailing slash left by an empty subfolder: "/opt/t/" gives "/opt/t",
    // while "LibPostGreSQL" gives "/opt/t/LibPostGreSQL".
    const QString folder = QDir::cleanPath(context_.Place.ProgramFolder + QString::fromUtf8(file.SubFolder));
    QDir().mkpath(folder);
    const QString target = folder + QLatin1Char('/') + fileName;

    // Both texts must have the same padded form because ShouldWrite compares characters: "00010"
    // sorts after "00009", but "10" would sort before "9".
    const QString expected = FormatVersion(entry->Version, true);
    const QString present = FileVersionText(target, true);
    QString text = QStringLiteral(", Expectative version: ") + expected + QStringLiteral(", Orv File version: ") + present;
    // Taken before the write, since it decides both whether to write and which failure message
    // fits.
    const bool exists = QFileInfo::exists(target);
    text += exists ? QStringLiteral(", TargetFile exist") : QStringLiteral(", TargetFile not exist");

    bool registeredNow = false;
    if (ShouldWrite(file.Mode, exists, expected, present)) {
        // WriteFileAtomically turns an exception into plain text and its type is lost. The lambda
        // therefore notes a damaged payload here and rethrows, so that the temporary file is still
        // removed.
        QString damaged;
        const TAtomicWriteResult written = WriteFileAtomically(target, true, [&](QIODevice &out) {
            try {
                payload_.CopyTo(*entry, out);
            } catch (const EPayloadDamaged &e) {
                damaged = e.Message();
                throw;
            }
        });
        if (!written.Ok()) {
            if (!damaged.isEmpty()) {
                // the loader's own copy is bad: no right on the folder would help
                Log(text + QStringLiteral(", Carried file damaged"), fileName);
                OrvMessageFmt(QStringLiteral("O pacote de instalação do programa está danificado e o arquivo \"%s\" "
                                             "não pôde ser extraído.\n%s\n\nInstale o programa novamente."),
                              {fileName, damaged}, mkError);
            } else if (exists) {
                text += QStringLiteral(", Target Delete file fail");
                Log(text, fileName);
                OrvMessageFmt(QStringLiteral("Não foi possível atualizar o arquivo \"%s\"\nMensagem do Windows: "
                                             "\"%s\"\n\nCertifique-se de que o sistema não esteja rodando em "
                                             "outros terminais."),
                              {fileName, written.Error}, mkError);
            } else {
                OrvMessageFmt(QStringLiteral("Não foi possível criar o arquivo \"%s\" na pasta \"%s\".\n"
                                             "Mensagem do sistema: \"%s\"\n\nVerifique se a pasta existe e se "
                                             "o usuário pode gravar nela."),
                              {fileName, folder, written.Error}, mkError);
            }
            // Nothing after this file is examined; files written earlier in the same start stay in
            // place.
            return false;
        }
        // Reached only after the rename, so the registration sees the new library under its final
        // name.
        registeredNow = AfterSave(file, target);
        text += QStringLiteral(", Target file saved");
    }
    Log(text, fileName);
    AfterCheck(file, target, registeredNow);
    return true;
}

int TLoader::Run(const QStringList &arguments)
{
    // The table order puts the main program first, and a failing plug-in library also stops the
    // start.
    for (const TCarriedFile &file : CarriedFiles())
        if (!ExtrairArquivo(file))
            return 1;
    const QString program = context_.Place.ProgramFolder + kMainProgram;
    // Start has no default in TLoaderContext and must be set by the creator; calling an empty
    // std::function throws.
    if (!context_.Start(program, arguments, context_.WorkingFolder)) {
        OrvMessageFmt(QStringLiteral("Não foi possível iniciar o programa \"%s\"."), {program}, mkError);
        return 1;
    }
    return 0;
}

bool StartDetached(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    return QProcess::startDetached(program, arguments, workingFolder);
}

} // namespace tarvix::loader
