/*
 * Turns an ODBC connection string into six edit fields and back. The parser yields key and value
 * pairs in text order; the dialog spreads the six known keys over its edits and holds the rest in
 * others_. On OK the pairs are gathered again, known keys first, and joined by the builder, which
 * adds the braces that the parser takes off. EditConnectionString runs the whole round trip for a
 * caller's line edit.
 */
#include "registry/options/frm_linha_conexao.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

#include "controls/buttons/cm_button.h"
#include "controls/labels/cm_panel.h"
#include "framework/app/guarded_slots.h"

namespace tarvix {

namespace {

// Index k here must match the edit arrays in the constructor, SetConnectionString and
// ConnectionString. The texts are also the key spellings written out and the ends of the edits'
// object names.
const char *const kFields[] = {"Driver", "Server", "Port", "Database", "UID", "PWD"};

} // namespace

QList<QPair<QString, QString>> ParseOdbcConnectionString(const QString &text)
{
    QList<QPair<QString, QString>> pairs;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const int eq = text.indexOf(QLatin1Char('='), i);
        const int semi = text.indexOf(QLatin1Char(';'), i);
        // For "abc;Port=1" the first ';' (3) lies before the '=' (8), so reading goes on at 4.
        if (eq < 0 || (semi >= 0 && semi < eq)) { // a piece without "=": skipped
            if (semi < 0)
                break;
            i = semi + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && text.at(i) == QLatin1Char(' '))
            ++i;
        QString value;
        // A braced value may hold ';' or '='. "PWD={a;b}}c};Port=1" gives "a;b}c": the doubled
        // brace adds one '}' and the single one ends the value. With no closing brace the value
        // runs to the end of the text.
        if (i < n && text.at(i) == QLatin1Char('{')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('}')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text.at(i++);
            }
            // Text between the closing brace and the next ';' is dropped.
            const int end = text.indexOf(QLatin1Char(';'), i);
            i = end < 0 ? n : end + 1;
        } else {
            const int end = text.indexOf(QLatin1Char(';'), i);
            value = text.mid(i, (end < 0 ? n : end) - i).trimmed();
            i = end < 0 ? n : end + 1;
        }
        if (!key.isEmpty())
            pairs.append({key, value});
    }
    return pairs;
}

QString BuildOdbcConnectionString(const QList<QPair<QString, QString>> &pairs)
{
    QStringList parts;
    for (const auto &[key, value] : pairs) {
        // Besides leaving the key out, this keeps front() and back() below from being called on an
        // empty string.
        if (value.isEmpty())
            continue;
        const bool quote = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) ||
                           value.contains(QLatin1Char('}')) || value.contains(QLatin1Char('=')) ||
                           value.front().isSpace() || value.back().isSpace();
        if (quote) {
            // "a}b" becomes "{a}}b}", which the parser reads back as "a}b".
            QString inner = value;
            inner.replace(QLatin1String("}"), QLatin1String("}}"));
            parts << key + QStringLiteral("={") + inner + QLatin1Char('}');
        } else {
            parts << key + QLatin1Char('=') + value;
        }
    }
    return parts.join(QLatin1Char(';'));
}

TfrmLinhaConexao::TfrmLinhaConexao(QWidget *owner)
    : TClsCustomDialog(owner)
{
    setObjectName(QStringLiteral("frmLinhaConexao"));
    SetCaption(QStringLiteral("Linha de conexão"));
    auto *form = new QFormLayout(pnArea);
    QLineEdit **edits[] = {&edtDriver, &edtServer, &edtPort, &edtDatabase, &edtUID, &edtPWD};
    const char *const labels[] = {"Driver ODBC", "Servidor", "Porta", "Banco de dados", "Usuário", "Senha"};
    for (int k = 0; k < 6; ++k) {
        auto *edit = new QLineEdit(pnArea);
        edit->setObjectName(QStringLiteral("edt") + QLatin1String(kFields[k]));
        form->addRow(QString::fromUtf8(labels[k]), edit);
        *edits[k] = edit;
    }
    edtPWD->setEchoMode(QLineEdit::Password);
    ConnectGuarded(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    ConnectGuarded(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

void TfrmLinhaConexao::SetConnectionString(const QString &text)
{
    QLineEdit *edits[] = {edtDriver, edtServer, edtPort, edtDatabase, edtUID, edtPWD};
    for (QLineEdit *e : edits)
        e->clear();
    others_.clear();
    for (const auto &pair : ParseOdbcConnectionString(text)) {
        bool known = false;
        for (int k = 0; k < 6; ++k)
            if (pair.first.compare(QLatin1String(kFields[k]), Qt::CaseInsensitive) == 0) {
                // Keys match in any case, and a key given twice leaves its last value in the edit.
                edits[k]->setText(pair.second);
                known = true;
            }
        if (!known)
            others_.append(pair);
    }
}

QString TfrmLinhaConexao::ConnectionString() const
{
    QList<QPair<QString, QString>> pairs;
    const QLineEdit *edits[] = {edtDriver, edtServer, edtPort, edtDatabase, edtUID, edtPWD};
    // A field left blank gives an empty value, which the builder drops together with its key.
    for (int k = 0; k < 6; ++k)
        pairs.append({QLatin1String(kFields[k]), edits[k]->text().trimmed()});
    pairs.append(others_);
    return BuildOdbcConnectionString(pairs);
}

bool EditConnectionString(QWidget *parent, QLineEdit *edit)
{
    TFormPtr<TfrmLinhaConexao> dialog(CreateForm<TfrmLinhaConexao>(parent));
    dialog->SetConnectionString(edit->text());
    // On any result but OK the caller's edit keeps its text.
    if (dialog->ShowModal() != mrOk)
        return false;
    edit->setText(dialog->ConnectionString());
    return true;
}

} // namespace tarvix
