#!/usr/bin/env python3
"""The guarded-connection check (scripts/check-guarded-connections) on one-file source trees: each
case a connection, a single-shot timer, a queued call or a posted event of product code, bare or
guarded, in the shapes the program writes them (over several lines, with a lambda holding
parentheses, commas and quotes, a connection type, a member function)."""
import importlib.machinery
import importlib.util
import os
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                       "check-guarded-connections")
_loader = importlib.machinery.SourceFileLoader("check_guarded_connections", CHECKER)
checker = importlib.util.module_from_spec(importlib.util.spec_from_loader(_loader.name, _loader))
_loader.exec_module(checker)

# (what, source, bare expected)
CASES = [
    ("a click's lambda", "connect(button, &QPushButton::clicked, this, [this] { Save(); });", True),
    ("typing", "connect(edtData, &QLineEdit::textChanged, this, [this] { Recarrega(); });", True),
    ("a tick over several lines",
     "QObject::connect(\n    chbTodos, &QCheckBox::toggled, this,\n    [this](bool on) {\n        Marcar(on);\n    });", True),
    ("a date with a member function", "connect(edtDataRef, &QDateEdit::dateChanged, this, &TfrmX::SetReferenceDate);",
     True),
    ("a row change, queued", "connect(Tree, &QTreeWidget::currentItemChanged, this, [this] { NodeChanged(); },\n"
     "        Qt::QueuedConnection);", True),
    ("a timer without a context", "QObject::connect(&timer_, &QTimer::timeout, [this] { Flush(); });", True),
    ("a worker's signal", "connect(core_.get(), &TUploadCenterCore::ItemsQueued, this, &TfrmUploadCenter::RowsQueued);",
     True),
    ("a lambda whose texts hold parentheses and commas",
     "connect(edt, &QLineEdit::textChanged, this, [this] { Say(QStringLiteral(\"a, (b\")); Say(')'); });", True),
    ("a single-shot timer", "QTimer::singleShot(0, this, [this] { Abrir(); });", True),
    ("a single-shot timer without a context", "QTimer::singleShot(100, [] { Fechar(); });", True),
    ("a queued call of a lambda", "QMetaObject::invokeMethod(this, [this] { Recarrega(); }, Qt::QueuedConnection);",
     True),
    ("a queued call of a member function over several lines",
     "QMetaObject::invokeMethod(\n    window->data(), &TfrmX::ItemChanged,\n    Qt::QueuedConnection);", True),
    ("a call of a lambda with no connection type", "QMetaObject::invokeMethod(qApp, [] { Fechar(); });", True),
    ("a queued call by the method's name", "QMetaObject::invokeMethod(combo, \"ToggleDropDown\", Qt::QueuedConnection);",
     True),
    ("a posted event", "QCoreApplication::postEvent(window, new QEvent(QEvent::User));", True),
    ("a call by the method's name, there and then", "QMetaObject::invokeMethod(active, \"ToggleDropDown\");", False),
    ("a guarded queued call", "InvokeGuarded(this, [this] { Recarrega(); });", False),
    ("a queued call of the toolkit's own slot",
     "QMetaObject::invokeMethod(thread, &QThread::quit, Qt::QueuedConnection);", False),
    ("a sent event", "QCoreApplication::sendEvent(window, &e);", False),
    ("a guarded click", "ConnectClick(button, this, [this] { Save(); });", False),
    ("a guarded tick", "ConnectGuarded(chbTodos, &QCheckBox::toggled, this, [this](bool on) { Marcar(on); });", False),
    ("a guarded single-shot timer", "SingleShotGuarded(0, this, [this] { Abrir(); });", False),
    ("the toolkit's own slot", "connect(btnEsconder, &QPushButton::clicked, this, &QWidget::close);", False),
    ("the toolkit's own slot, queued", "QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater,\n"
     "                 Qt::QueuedConnection);", False),
    ("a signal passed on to the toolkit's signal",
     "connect(pkCliente, &TLookUpPicker::Chosen, edtApelido, &QLineEdit::editingFinished);", False),
    ("a single-shot timer on the toolkit's slot", "QTimer::singleShot(0, qApp, &QCoreApplication::quit);", False),
    ("a disconnection", "disconnect(edt, &QLineEdit::textChanged, this, nullptr);", False),
    # The toolkit connects the handler for us: a menu's item, a shortcut, a timer's own timeout.
    ("a menu item with its lambda", "menu->addAction(QStringLiteral(\"Alterar Cor\"), this, [this] { Cor(); });", True),
    ("a menu item of a menu held by value, a member function over two lines",
     "menu.addAction(QStringLiteral(\"Cancelar envios\"), this,\n               &TProtocolUploadList::CancelarEnvios);", True),
    ("a menu item with an icon, its lambda on the next line",
     "CmPopupMenu->addAction(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral(\"Remover Anexo\"), this,\n"
     "                       [this] { RemoverAnexo1Click(); });", True),
    ("a menu item assigned, without a context", "QAction *a = menu->addAction(tr(\"Sair\"), [this] { Sair(); });", True),
    ("a widget's own item with a slot by its name", "addAction(QStringLiteral(\"X\"), this, SLOT(Sair()));", True),
    ("a tool bar's item with a shortcut after its handler",
     "toolbar->addAction(icon, text, this, &TfrmX::Imprimir, QKeySequence::Print);", True),
    ("a shortcut with its lambda", "new QShortcut(QKeySequence(Qt::Key_F10), this, [this] { Menu(); });", True),
    ("a shortcut held by value with a context and a member function",
     "QShortcut f5(QKeySequence(Qt::Key_F5), this, this, &TfrmX::Atualizar, Qt::WindowShortcut);", True),
    ("a shortcut in braces", "auto *s = new QShortcut{QKeySequence::Find, this, [this] { Pesquisar(); }};", True),
    ("a timer's own timeout", "timer_->callOnTimeout(this, [this] { Flush(); });", True),
    ("a timer's own timeout without a context", "timer.callOnTimeout([this] { Flush(); });", True),
    ("a menu item without a handler, connected guarded",
     "ConnectTrigger(menu->addAction(QStringLiteral(\"Sair\")), this, [this] { Sair(); });", False),
    ("a menu item with an icon and a text only", "menu->addAction(icon, QStringLiteral(\"Sair\"));", False),
    ("an action added to a widget", "Grid->addAction(action);", False),
    ("a menu item on the toolkit's own slot", "menu->addAction(tr(\"Fechar\"), this, &QWidget::close);", False),
    ("a shortcut without a handler", "auto *f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);", False),
    ("a timer's timeout on the toolkit's own slot", "timer->callOnTimeout(&loop, &QEventLoop::quit);", False),
    ("a connection in a comment", "// connect(edt, &QLineEdit::textChanged, this, [this] { X(); });", False),
    ("a connection in a text", "const char *help = \"connect(a, &A::b, this, [this] { X(); })\";", False),
]


class CheckGuardedConnectionsTest(unittest.TestCase):
    # What the check finds in a tree holding the one file.
    def bare(self, source, folder="registry", name="frm_x.cpp"):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, folder))
            with open(os.path.join(root, folder, name), "w", encoding="utf-8") as f:
                f.write("namespace tarvix {\nvoid TfrmX::FormCreate()\n{\n" + source + "\n}\n}\n")
            return checker.findings(root)

    def test_cases(self):
        for what, source, bare in CASES:
            with self.subTest(what):
                found = self.bare(source)
                self.assertEqual(len(found), 1 if bare else 0, found)

    def test_names_the_file_and_line_of_the_bare_connection(self):
        found = self.bare("int a;\nconnect(edt, &QLineEdit::textChanged, this, [this] { X(); });",
                          folder="portal/files", name="frm_anexos.cpp")
        self.assertEqual(len(found), 1)
        self.assertTrue(found[0].startswith("portal/files/frm_anexos.cpp:5: bare connection"), found)

    def test_every_product_folder_is_read_and_the_allowed_list_holds_only_its_file(self):
        for folder in ("platform/report", "framework/app", "controls/simple", "startup/app", "payroll/employees"):
            with self.subTest(folder):
                self.assertEqual(len(self.bare("connect(action, &QAction::triggered, this, slot);", folder=folder)), 1)
        self.assertEqual(self.bare("connect(action, &QAction::triggered, this, slot);", folder="platform/report",
                                   name="qr_preview.cpp"), [])
        # The window messages' file posts them; their handlers run guarded.
        posting = "QCoreApplication::postEvent(receiver, new TWindowMessageEvent(msg, wParam, lParam));"
        self.assertEqual(self.bare(posting, folder="framework/ui", name="window_messages.cpp"), [])
        self.assertEqual(len(self.bare(posting, folder="framework/ui", name="other_messages.cpp")), 1)


if __name__ == "__main__":
    unittest.main()
