#pragma once
// "Informações sobre atualizações": the improvements and adjustments of each release, compiled
// into the program (":/text/release_notes.txt"). The user filters the list by product, reads an
// entry's full description beside the list, and copies the listed entries to the clipboard as
// an HTML list with Ctrl+Shift+C.

#include <QDate>
#include <QList>
#include <QString>

#include "forms/base/cls_form.h"

namespace tarvix {

class TCmButton;
class TCmCheckBox;
class TCmDBGrid;
class TCmDBMemo;
class TDataSource;
class TOrvMemoryData;

// One note as the notes file gives it.
struct TReleaseNote {
    QString Produto;
    QDate Data;
    int Tipo = 0;       // 1 Melhoria, 2 Ajuste
    QString Modulo;     // this system's module code, or the other product's module text
    QString Titulo;
    QString Descricao;
};

// The notes of the file text (tab-separated; "#" lines are comments; "\n" breaks a line).
// Lines that do not have six fields or a valid date are skipped.
QList<TReleaseNote> ParseReleaseNotes(const QString &text);
// The kind code as text: "Melhoria", "Ajuste", else empty.
QString TipoAtualizacaoText(int code);
// This system's module code as text ("Tarvix", "Impostos", ...), else empty.
QString ModuloTarvixText(int code);

class TfrmInfoUpdate : public TClsForm {
    Q_OBJECT
public:
    static inline const QString kProdutoTarvix = QStringLiteral("Tarvix");
    static inline const QString kProdutoTodos = QStringLiteral("Todos");

    explicit TfrmInfoUpdate(QWidget *owner = nullptr);
    ~TfrmInfoUpdate() override;

    TOrvMemoryData *ATUALIZACAO = nullptr;
    TDataSource *dsATUALIZACAO = nullptr;
    TCmCheckBox *chkTvx = nullptr;
    TCmCheckBox *chkTodos = nullptr;
    // One box per other product found in the notes, named after it.
    QList<TCmCheckBox *> chkOutros;
    TCmDBGrid *CmDBGrid = nullptr;
    TCmDBMemo *CmDBMemo1 = nullptr;
    TCmButton *btnCancel = nullptr;

    void AdicionarNota(const QString &produto, const QString &tipo, const QString &descricao, const QString &titulo,
                       const QString &modulo, const QDate &data);
    // The adders of this system's notes and of all products' notes: codes become texts.
    void AdicionarNotaTarvix(int tipo, int modulo, const QString &titulo, const QString &descricao, const QDate &data);
    void AdicionarNotaTodos(int tipo, const QString &titulo, const QString &descricao, const QDate &data);

    // Empties the table, adds every note, then filters and orders (newest first).
    void RebuildList();
    void ApplyFilterAndOrder();
    // The listed notes as an HTML list, also put on the clipboard.
    QString CopiarComoHtml();

    // The notes shown; the compiled-in notes by default.
    void SetNotes(const QList<TReleaseNote> &notes);

protected:
    void FormCreate() override;
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool Listed(const QString &produto) const;
    TCmCheckBox *AddProductBox(const QString &name, const QString &caption);

    QList<TReleaseNote> notes_;
    class QHBoxLayout *filterLayout_ = nullptr;
};

} // namespace tarvix
