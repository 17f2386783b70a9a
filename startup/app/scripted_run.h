#pragma once
// A run of TarvixCore driven by a script in place of a user, for the whole-program tests. It is
// off unless the environment variable TARVIX_ROTEIRO names a readable script file; without it
// nothing here is installed and the program behaves as always.
//
// The script has one step per line ('#' starts a comment):
//   login USER PASSWORD  the login dialog gets the user and password and "Login" is clicked; a
//                        user without a password gets PASSWORD twice in "Cadastrar Senha Usuário"
//   pronto               writes "roteiro: pronto" and waits (for a signal); as the first step it
//                        waits with the login dialog open
//   cancelar             (as the first step, without login) "Cancelar" on the login dialog
//   janelas              clicks every tool-bar button and triggers every menu item that opens a
//                        window, closing each window it opened before the next
//   abrir CLASSE         triggers the menu item of that window class and leaves the window open
//   clicar BOTÃO         clicks the button of that object name on the window opened last; what
//                        the click runs (an import, queueing an upload) runs before the next step
//   acionar BOTÃO        as "clicar", but the next steps run while what the click started still
//                        waits in an event loop of its own (a CNPJ look-up behind its dialog)
//   segurar PONTO        the first time a run reaches that hold point ("importação": an import
//                        half-way, framework/app/hold_point.h; "sincronização": a portal
//                        synchronisation's script after its first statement; "checagem": the
//                        bounce check with the portal's reply read) it writes "roteiro: pronto"
//                        and waits there until a signal arrives (on a worker thread: until the
//                        worker is asked to stop). Armed from the start of the run.
//   travar PONTO         as "segurar", but a worker thread that reaches the point never comes
//                        back, even when asked to stop (a call into a driver that never answers)
//   aguardar PONTO       waits until a run holds at that point
//   esperar ARQUIVO      once the window's reaction to the last change has run, writes
//                        "roteiro: esperando ARQUIVO" and waits until that file exists (made by
//                        whoever drives the run, once it acted from outside: a server
//                        restarted), then removes it
//   checar emails        the main window's bounce check runs now (not a minute after the start)
//   incluir              clicks "Incluir" on the window opened last, when a user can (shown
//                        and enabled)
//   digitar NOME TEXTO   the control NOME of that window takes the focus and gets TEXT typed
//   sair                 Cadastros › Sair
//   fechar               closes the main window as its close box does
//   esconder             hides the main window and shows it again, as a window manager may
// A close that a running portal synchronisation refuses is tried again each second; one that a
// window with unsaved work refuses is not.
// While a script runs, message boxes are answered with their default button and modal windows
// other than the login's are closed at once as if cancelled; each is written to standard output
// ("roteiro: caixa ...", "roteiro: modal ...", the consistency window with the rules a save
// broke on the lines after it), as every step is. During "janelas" an item that
// opens no window, and in any step a box or window that reports an error (an error caption or
// icon, or an exception that reached the application) or shows a warning, are written as
// "roteiro: falha: ... em <step or walked item>".

namespace tarvix {

class TfrmMainMenu;

// Reads the script named by TARVIX_ROTEIRO and installs its answers; false (nothing installed)
// when the variable is not set or the file cannot be read.
bool InstallScriptedRun();
// Runs the steps that follow the login on the main window, from the message loop.
void StartScriptedRun(TfrmMainMenu *main);

} // namespace tarvix
