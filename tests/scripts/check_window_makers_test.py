#!/usr/bin/env python3
"""The window-maker check (scripts/check-window-makers) on one-file source trees: each case a window
of the program made bare or through the recorded route, in the shapes the program writes them."""
import importlib.machinery
import importlib.util
import os
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-window-makers")
_loader = importlib.machinery.SourceFileLoader("check_window_makers", CHECKER)
checker = importlib.util.module_from_spec(importlib.util.spec_from_loader(_loader.name, _loader))
_loader.exec_module(checker)

CLASSES = """
class TForm : public QWidget { Q_OBJECT };
class TClsCustomDialog : public TForm { Q_OBJECT };
class TfrmOpcoesSistema : public TClsCustomDialog { Q_OBJECT };
class TClsErrorHandler final : public TClsForm, public IErrors { Q_OBJECT };
class TClsForm : public TForm { Q_OBJECT };
class TfrmMSNPopUp : public QWidget { Q_OBJECT };
class TfrmUploadCenter : public QWidget, public IUploadQueue { Q_OBJECT };
class TCmListView : public QTreeWidget { Q_OBJECT };
class TfrmHelper : public QObject { Q_OBJECT };
"""

# (what, source, found expected)
CASES = [
    ("a form of a form base, bare", "auto *d = new TfrmOpcoesSistema(this, name, system);", True),
    ("a form through two bases, bare, qualified", "auto *e = new tarvix::TClsErrorHandler(nullptr, errors);", True),
    ("a form in a smart pointer", "auto e = std::make_unique<TClsErrorHandler>(nullptr, errors);", True),
    ("a window that is no form, bare", "auto *w = new TfrmMSNPopUp(this, owner, edge, work, 0);", True),
    ("a window of two bases, shared", "auto q = std::make_shared<TfrmUploadCenter>(loader);", True),
    ("a form with no arguments", "TForm *f = new TClsForm;", True),
    ("a form through the route", "auto *d = CreateForm<TfrmOpcoesSistema>(this, name, system);", False),
    ("a window through the route", "auto *w = MakeWindow<TfrmMSNPopUp>(this, owner, edge, work, 0);", False),
    ("a control", "auto *list = new TCmListView(this);", False),
    ("an object named like a window that is none", "auto *h = new TfrmHelper(this);", False),
    ("the toolkit's dialog", "auto *box = new QDialog(this);", False),
    ("a form named in a comment", "// not new TfrmOpcoesSistema(this) any more", False),
    ("a form named in a text", "Log(QStringLiteral(\"new TfrmMSNPopUp(\"));", False),
]


class WindowMakers(unittest.TestCase):
    def test_cases(self):
        for what, source, expected in CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as root:
                os.makedirs(os.path.join(root, "registry"))
                with open(os.path.join(root, "registry", "classes.h"), "w", encoding="utf-8") as f:
                    f.write(CLASSES)
                with open(os.path.join(root, "registry", "window.cpp"), "w", encoding="utf-8") as f:
                    f.write("void Make()\n{\n    " + source + "\n}\n")
                found = [line for line in checker.findings(root) if line.startswith("registry/window.cpp")]
                self.assertEqual(bool(found), expected, found)

    def test_the_route_itself_is_not_read(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "forms", "core"))
            with open(os.path.join(root, "forms", "core", "form.h"), "w", encoding="utf-8") as f:
                f.write(CLASSES + "T *Make() { return new TClsForm(owner); }\n")
            self.assertEqual(checker.findings(root), [])


if __name__ == "__main__":
    unittest.main()
