/*
 * Prepares the settings, texts and locale that the rest of the start relies on, and tells the user
 * when the start has to stop. The translation step needs the application object to exist, since
 * the translator becomes its child.
 */
#include "startup/app/startup_config.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "framework/config/orv_config.h"
#include "framework/log/orv_log.h"
#include "framework/ui/orvmessage.h"
#include "platform/core/exceptions.h"

namespace tarvix {

// An Exception's message is passed on as it is, while other standard exceptions get a Portuguese
// introduction. The error pointer is written without a check, so it must not be null.
bool LoadStartupConfiguration(QString *error)
{
    try {
        // Registered before GetInstance is called, so that the class is known when the instance is
        // asked for.
        TOrvConfigSingleton::RegisterConfigClass<TOrvConfigTarvix>();
        auto config = TOrvConfigSingleton::GetInstance();
        config->SetFileName(QStringLiteral("connection.ini"));
        config->Initialize();
        return true;
    } catch (const Exception &e) {
        *error = e.Message();
    } catch (const std::exception &e) {
        *error = QStringLiteral("Não foi possível ler a configuração do programa: ") + QString::fromUtf8(e.what());
    }
    return false;
}

bool InstallQtTranslations()
{
    // Set only after a successful install: later calls then return true at once, while a failed
    // call can be repeated.
    static QTranslator *translator = nullptr;
    if (translator)
        return true;
    auto *candidate = new QTranslator(QCoreApplication::instance());
    if (!candidate->load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete candidate;
        TOrvLogSingleton::GetInstance()->LogText(QStringLiteral("tarvix_core"), QStringLiteral("RunTarvixCore"),
                                                 kLogWarning,
                                                 QStringLiteral("Traduções do Qt (qtbase_pt_BR) não encontradas."));
        return false;
    }
    QCoreApplication::installTranslator(candidate);
    translator = candidate;
    return true;
}

void InstallBrazilianLocale()
{
    // Affects QLocale objects default-constructed from now on, so it has to run before widgets are
    // made.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

void ReportStartupFailure(const QString &reason)
{
    try {
        TOrvLogSingleton::GetInstance()->LogText(QStringLiteral("tarvix_core"), QStringLiteral("RunTarvixCore"),
                                                 kLogError, QStringLiteral("Início interrompido: ") + reason);
    } catch (...) {
        // The box below still tells the user.
    }
    // Qt returns the application name while no display name is set, so an early failure is
    // captioned "TarvixCore"; the fallback below serves only when both are empty.
    QString caption = QGuiApplication::applicationDisplayName();
    if (caption.isEmpty())
        caption = QStringLiteral("Tarvix");
    ShowMessageBox(caption, reason, BoxIcon::Error, BoxButtons::Ok);
}

} // namespace tarvix
