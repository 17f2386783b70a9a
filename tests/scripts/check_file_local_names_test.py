#!/usr/bin/env python3
"""The file-local name check (scripts/check-file-local-names) on small source trees: two files
of one target, each case a pair that a unity batch holding both would or would not compile."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                       "check-file-local-names")

# (what, first file, second file, clash expected)
CASES = [
    ("two helpers of one name", "namespace { int Width() { return 1; } }",
     "namespace { int Width() { return 2; } }", True),
    ("static functions of one name", "static int Width() { return 1; }",
     "static int Width() { return 2; }", True),
    ("helpers in different namespaces", "namespace a { namespace { int Width() { return 1; } } }",
     "namespace b { namespace { int Width() { return 2; } } }", False),
    ("an enumerator and a constant", "namespace tarvix { namespace { enum Column { kName, kCode }; } }",
     "namespace tarvix { namespace { constexpr int kCode = 3; } }", True),
    ("enumerators of two enums", "namespace { enum Column { kName = 0, kCode = 1 << 2 }; }",
     "namespace { enum Kind : int { kCode, kOther }; }", True),
    ("an enumerator with an initialiser", "namespace { enum { kFirst = Size(1, 2), kSecond }; }",
     "namespace { const int kSecond = 2; }", True),
    ("enumerators of scoped enums", "namespace { enum class Column { Name, Code }; }",
     "namespace { enum class Kind { Code }; }", False),
    ("an enumerator and a class member", "namespace { enum Column { kCode }; }",
     "namespace { struct Row { int kCode; }; }", False),
    ("one #define in both", "#define SIDE 4\nint A() { return SIDE; }",
     "#define SIDE 5\nint B() { return SIDE; }", True),
    ("a #define and a name", "#define Width 4\nint A() { return Width; }",
     "namespace tarvix { int Width(int column); }", True),
    ("a #define and a member's name", "#define Reset() clear()\n",
     "void Use(Thing &t) { t.Reset(); }", True),
    ("a #define undone at the end", "#define Width 4\nint A() { return Width; }\n#undef Width\n",
     "int Width(int column);", False),
    ("a #define and the name in words only", "#define Width 4\n",
     "// Width of the column\nconst char *Label() { return \"Width\"; }", False),
]


class CheckFileLocalNamesTest(unittest.TestCase):
    def run_checker(self, first, second, second_target="platform"):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "platform"))
            os.makedirs(os.path.join(root, second_target), exist_ok=True)
            with open(os.path.join(root, "platform", "a.cpp"), "w", encoding="utf-8") as f:
                f.write(first + "\n")
            with open(os.path.join(root, second_target, "b.cpp"), "w", encoding="utf-8") as f:
                f.write(second + "\n")
            return subprocess.run([sys.executable, CHECKER, root], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)

    def test_cases(self):
        for what, first, second, clash in CASES:
            with self.subTest(what):
                run = self.run_checker(first, second)
                self.assertEqual(run.returncode, 1 if clash else 0, run.stdout + run.stderr)
                if clash:
                    self.assertIn("a.cpp", run.stdout)
                    self.assertIn("b.cpp", run.stdout)

    def test_files_of_different_targets_never_clash(self):
        run = self.run_checker("#define Width 4\nnamespace { enum { kCode }; }",
                               "namespace { int kCode = 1; int Width(); }", second_target="framework")
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)


if __name__ == "__main__":
    unittest.main()
