/*
 * Runs the main window's background checks and turns their results into notices and pages.
 * FormShow reads the options once and starts the bounce, update and protocol checks; results come
 * back as window messages, which WindowMessage turns into pop-ups or changes to the upload queue.
 * A click on a pop-up then opens a portal page or the protocol search. Most links to the rest of
 * the program are optional hooks, tested before they are called. The update check works on its own
 * thread, with copied settings and one shared atomic flag.
 */
#include "startup/background/main_background.h"

#include <limits>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QIcon>
#include <QRegularExpression>
#include <QUrl>
#include <QWidget>

#include "framework/app/guarded_slots.h"
#include "framework/log/orv_log.h"
#include "framework/log/orv_unit_log.h"
#include "framework/util/orvutils.h"
#include "forms/core/form.h"
#include "startup/pdfprinter/companion_programs.h"
#include "startup/popup/cm_msn_popup.h"
#include "startup/update/auto_update.h"
#include "framework/http/http_client.h"

namespace tarvix {

namespace {

// These captions are also the button's state: SpeedButtonUpClick compares the text with kMostrar
// to decide what to ask for, so a caption changed elsewhere changes what the click does.
const QString kMostrar = QStringLiteral("[Mostrar]");
const QString kEsconder = QStringLiteral("[Esconder]");

const TOrvUnitLog backgroundLog(QStringLiteral("main_background"));

// Both pop-ups of the main window share these settings.
void SetUpPopup(TCmMSNPopUp *popup, const QString &name)
{
    popup->setObjectName(name);
    popup->TimeOut = 40;
    popup->Width = 148;
    popup->Height = 148;
    popup->GradientColor1 = Qt::white;
    popup->GradientColor2 = ColorFromTColor(16764057);
    popup->SetScrollSpeed(9);
    popup->IconLeft = 2;
    popup->IconTop = 2;
    popup->Options = msnCascadePopups | msnAllowScroll;
    popup->TextAlignment = Qt::AlignHCenter;
    popup->PopupMarge = 2;
    popup->PopupStartX = 16;
    popup->PopupStartY = 2;
    popup->DefaultMonitor = TMSNMonitor::mdDesktop;
    // With no application icon the pop-up keeps the bitmap it already has.
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        popup->IconBitmap = icon.pixmap(32, 32);
}

// The main window's notices as they stand once slid in, each with its message at the widest
// count a reply can give.
[[maybe_unused]] const bool noticeKindsRecorded =
    (RecordWindowKinds(&TfrmMSNPopUp::staticMetaObject,
                       [](const std::function<void(QWidget *)> &each) {
                           QWidget mainWindow;
                           // Declared after its parent, so it is destroyed first and leaves the
                           // parent's child list; in the other order the parent would delete an
                           // object living on the stack.
                           TMainBackground background(&mainWindow);
                           // The largest qint32, 2147483647, puts ten digits into the message.
                           background.WindowMessage(TWindowMessageEvent(WindowMessage::BouncedEmails,
                                                                        std::numeric_limits<qint32>::max()));
                           // This text carries no number, so 1 is enough: anything above zero
                           // raises the same notice.
                           background.WindowMessage(TWindowMessageEvent(WindowMessage::UnsentProtocols, 1));
                           for (const TCmMSNPopUp *popup : {background.MSNPopup(), background.MSNPopUpNotEmailProtocolo()})
                               for (TfrmMSNPopUp *notice : popup->Windows()) {
                                   // Moves the slide on by hand to its end, so the notice is
                                   // recorded in its final position without waiting for a timer.
                                   while (notice->Scrolling())
                                       notice->ScrollTick();
                                   each(notice);
                               }
                       }),
     true);

THttpProxySettings ToHttpProxy(const TBackgroundProxy &p)
{
    THttpProxySettings proxy;
    proxy.Use = p.Use;
    proxy.BasicAuth = p.BasicAuth;
    proxy.Server = p.Server;
    proxy.Port = p.Port;
    proxy.User = p.User;
    proxy.Password = p.Password;
    return proxy;
}

// What the update thread needs, copied on the user-interface thread.
struct TUpdateWork {
    QString Address;
    int Module = 8;
    TBackgroundProxy Proxy;
    // Shared ownership keeps the flag alive for the thread even if the TMainBackground object goes
    // first.
    std::shared_ptr<std::atomic<bool>> UpdateStarted;
};

// Each companion step has its own try block, so a failure in the first still lets the second run.
// An exception from CheckForUpdate itself passes to the caller.
void RunAvisoAtualizacao(const TUpdateWork &work)
{
    // The companion steps are Windows matters; none of them may keep the update check from running.
    try {
        VerificarPelorin();
    } catch (const std::exception &e) {
        TOrvLogSingleton::GetInstance()->LogError(kLogWarning, QStringLiteral("VerificarPelorin"), e);
    }
    try {
        DesligarAtualizacaoPDFCreator();
    } catch (const std::exception &e) {
        TOrvLogSingleton::GetInstance()->LogError(kLogWarning, QStringLiteral("DesligarAtualizacaoPDFCreator"), e);
    }
    TCmAutoUpdateWarning warning;
    warning.UpdateAddress = work.Address;
    warning.Module = work.Module;
    // When the proxy is not in use, the warning object keeps its own default proxy settings.
    if (work.Proxy.Use)
        warning.Proxy = ToHttpProxy(work.Proxy);
    warning.UpdateStarted = work.UpdateStarted;
    warning.CheckForUpdate();
}

} // namespace

QString TMainBackground::DefaultUpdateServiceAddress() { return QStringLiteral("https://atualizacao.dravemont.com.br"); }
QString TMainBackground::DefaultSuggestionPage() { return QStringLiteral("https://www.dravemont.com.br/sugestao.php"); }

// Each value is percent-encoded, so a character such as & cannot start a new parameter: the name
// "A & B" becomes "A%20%26%20B". The encoded bytes are plain ASCII, which makes fromLatin1
// lossless.
QString SuggestionQuery(const TOfficeContact &c)
{
    auto enc = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    return QStringLiteral("?empresa=") + enc(c.RazaoSocial) + QStringLiteral("&email=") + enc(c.Email) +
           QStringLiteral("&telefone=") + enc(c.Telefone) + QStringLiteral("&documento=") + enc(c.Cnpj);
}

TMainBackground::TMainBackground(QWidget *mainWindow)
    : QObject(mainWindow), mainWindow_(mainWindow), updateServiceAddress_(DefaultUpdateServiceAddress()),
      suggestionPage_(DefaultSuggestionPage())
{
    setObjectName(QStringLiteral("MainBackground"));
    msnPopup_ = new TCmMSNPopUp(mainWindow);
    SetUpPopup(msnPopup_, QStringLiteral("MSNPopup"));
    msnPopup_->OnClick = [this](QObject *) { AbrirListaBounce(); };
    msnPopupProtocolo_ = new TCmMSNPopUp(mainWindow);
    SetUpPopup(msnPopupProtocolo_, QStringLiteral("MSNPopUpNotEmailProtocolo"));
    msnPopupProtocolo_->OnClick = [this](QObject *) { ProtocolPopupClick(); };
}

TMainBackground::~TMainBackground() = default;

// A button without text gets "[Mostrar]", so its first click asks to show the queue; a text
// already set is kept. Null is accepted, and the queue messages then change no caption.
void TMainBackground::SetUploadButton(QAbstractButton *button)
{
    uploadButton_ = button;
    if (button && button->text().isEmpty())
        button->setText(kMostrar);
}

void TMainBackground::FormShow()
{
    if (shown_)
        return;
    // Set before the hooks run, so a show event raised by one of them, or any later one, does not
    // start the checks again.
    shown_ = true;
    // These options serve the later update checks and the bounce list too; a change in the
    // settings after this point does not reach them.
    options_ = ReadOptions ? ReadOptions() : TBackgroundOptions();
    if (StartBounceCheck)
        StartBounceCheck(options_);
    if (updateCheckEnabled_)
        StartUpdateCheck();
    if (StartProtocolSignatureCheck)
        StartProtocolSignatureCheck(options_);
}

void TMainBackground::StartUpdateCheck()
{
    TUpdateWork work;
    work.Address = UpdateAddressFor(updateServiceAddress_, QDateTime::currentDateTime());
    work.Module = ModuleId ? ModuleId() : 8;
    work.Proxy = options_.Proxy;
    work.UpdateStarted = updateStarted_;
    // The lambda holds its own copy of the work, because the local one is gone when this method
    // returns and the thread must not read members that belong to the user-interface thread.
    auto *thread = new TThreadAutoUpdate(updateStarted_, [work] { RunAvisoAtualizacao(work); }, TerminateProgram);
    ConnectGuarded(thread, &TThreadAutoUpdate::Done, this, &TMainBackground::UpdateCheckFinished);
}

// Does the same work as StartUpdateCheck but on the calling thread, so it returns only when the
// check is over.
void TMainBackground::AvisoAtualizacao()
{
    TUpdateWork work;
    work.Address = UpdateAddressFor(updateServiceAddress_, QDateTime::currentDateTime());
    work.Module = ModuleId ? ModuleId() : 8;
    work.Proxy = options_.Proxy;
    work.UpdateStarted = updateStarted_;
    RunAvisoAtualizacao(work);
}

// True means that the message is one of the three kinds handled here, even if nothing was shown,
// as with a count of 0.
bool TMainBackground::WindowMessage(const TWindowMessageEvent &message)
{
    switch (message.Msg()) {
    case WindowMessage::UploadQueue:
        // 1 shows the queue and 0 closes it, and other values change nothing. The caption then
        // offers the opposite action.
        if (message.WParam() == 1) {
            if (ShowUploadQueue)
                ShowUploadQueue();
            if (uploadButton_)
                uploadButton_->setText(kEsconder);
        } else if (message.WParam() == 0) {
            if (CloseUploadQueue)
                CloseUploadQueue();
            if (uploadButton_)
                uploadButton_->setText(kMostrar);
        }
        return true;
    case WindowMessage::BouncedEmails: {
        const qintptr count = message.WParam();
        if (count > 0) {
            msnPopup_->Title = QStringLiteral("Emails \rbloqueados\rna Nuvem");
            msnPopup_->Text = QStringLiteral("\rVocê possui (") + QString::number(count) +
                              QStringLiteral(") email(s) bloqueado(s) na nuvem.") + QStringLiteral("\r") +
                              QStringLiteral("\r") + QStringLiteral("Clique aqui para visualizar os emails bloqueados...");
            msnPopup_->ShowPopUp();
        }
        return true;
    }
    case WindowMessage::UnsentProtocols:
        // No notice is raised while the protocol search is already open, since a click would only
        // lead there.
        if (message.WParam() > 0 && !(IsProtocolSearchOpen && IsProtocolSearchOpen())) {
            msnPopupProtocolo_->Title = QStringLiteral("Existem\re-Protocolos\rnão notificados\rna Nuvem");
            msnPopupProtocolo_->Text = QStringLiteral("\rClique aqui para visualizá-los...");
            msnPopupProtocolo_->ShowPopUp();
        }
        return true;
    default:
        return false;
    }
}

// Only posts the request; the caption changes when WindowMessage handles it. A button reading
// "[Esconder]" posts 0, which closes the queue and brings back "[Mostrar]". Without a button the
// request is to show.
void TMainBackground::SpeedButtonUpClick()
{
    const bool showing = !uploadButton_ || uploadButton_->text() == kMostrar;
    PostWindowMessage(mainWindow_, WindowMessage::UploadQueue, showing ? 1 : 0);
}

void TMainBackground::AbrirListaBounce()
{
    if (options_.PortalAddress.isEmpty())
        return;
    const QString url = options_.PortalAddress + QStringLiteral("/tvx_lista_bounce.php");
    // The OpenPage hook, when set, takes the place of OpenURL; the other page-opening methods here
    // do the same.
    OpenPage ? OpenPage(url) : OpenURL(url);
}

void TMainBackground::ProtocolPopupClick()
{
    // Asked again at the click, because the search may have been opened after the notice appeared.
    if (IsProtocolSearchOpen && IsProtocolSearchOpen())
        return;
    if (CheckUserPermission && !CheckUserPermission(4))
        return;
    if (OpenProtocolSearch)
        OpenProtocolSearch();
}

// Works in two steps: a form post with method "getkey" obtains a key from the page, then the same
// page is opened with that key and method "list". Nothing opens without a key.
void TMainBackground::AbrirMensagensCelular()
{
    // Read afresh, unlike in AbrirListaBounce, so a portal address changed since FormShow counts
    // here; the stored options serve only when there is no hook.
    const TBackgroundOptions options = ReadOptions ? ReadOptions() : options_;
    if (options.PortalAddress.isEmpty())
        return;
    const QString page = options.PortalAddress + QStringLiteral("/tvx_lista_mensagens_cel.php");
    const QList<QPair<QString, QString>> fields = {
        {QStringLiteral("method"), QStringLiteral("getkey")},
        {QStringLiteral("chave"), options.PortalAddress},
        {QStringLiteral("usuarioid"), QString::number(UserId ? UserId() : 0)},
    };
    QString key;
    try {
        QByteArray reply;
        if (PostForm) {
            reply = PostForm(page, fields);
        } else {
            THttpRequestOptions request;
            request.Proxy = ToHttpProxy(options.Proxy);
            // The request is made on the calling thread, which waits for the reply, so this limit
            // of 30 seconds matters to the user.
            request.TimeoutMs = 30000;
            const THttpResult result = HttpPostForm(page, fields, request);
            // A failed request is only logged here; whatever body it has still goes to
            // ExtractPortalKey, and an empty key ends the method below.
            if (!result.Ok)
                backgroundLog.Write(kLogWarning, QStringLiteral("AbrirMensagensCelular"), result.Error);
            reply = result.Body;
        }
        key = ExtractPortalKey(QString::fromUtf8(reply));
    } catch (const std::exception &e) {
        TOrvLogSingleton::GetInstance()->LogError(kLogWarning, QStringLiteral("AbrirMensagensCelular"), e);
        key.clear();
    }
    if (key.isEmpty())
        return;
    // Encoded because a key may hold characters with a meaning in a query: "a+b" is sent as
    // "a%2Bb".
    const QString url = page + QStringLiteral("?key=") + QString::fromLatin1(QUrl::toPercentEncoding(key)) +
                        QStringLiteral("&method=list");
    OpenPage ? OpenPage(url) : OpenURL(url);
}

void TMainBackground::EnviarSugestao()
{
    // Without the hook the page still opens, with the default contact's values in the query.
    const TOfficeContact contact = ReadOfficeContact ? ReadOfficeContact() : TOfficeContact();
    const QString url = suggestionPage_ + SuggestionQuery(contact);
    OpenPage ? OpenPage(url) : OpenURL(url);
}

} // namespace tarvix
