#pragma once
// The Contmatic files of one import run, read in place under the office's Contmatic folder
// (option DIR_EXEC):
//   shared            <base>/geral                     the company register and common files
//   company, undated  <base>/empresas/<code>/0         payroll, residues, guides
//   company, year     <base>/empresas/<code>/<year>    the fiscal files of one year
// Folder and file names match without regard to case (the data comes from Windows shares); a
// DIR_EXEC written with backslashes is read with slashes. Every file is a TBtrieveTable decoded
// by its Contmatic layout and read through the installed Btrieve requester.

#include <array>
#include <memory>

#include <QString>

#include "importers/core/btrieve/btrieve_table.h"


namespace tarvix {

class TRunLog;

class TContmaticArquivos {
public:
    enum Id {
        CADGW, CADGWSLD, EMPFOLHA, CIDSPL, HISTFPAS, // shared
        RESIDANO, FISCSLD, LANCREC, ISS, G5GENANO, CRONTE, CPREV, NOTACOMP, PGGUIAS, FUNC, BASEFUN, BASE13P1,
        BASE13P2, BASEADTO, BASERES, PERAUX, FERIAFUN, BASEFER, RECEMPTI, EFDCOMP2, // per company
        AUTONOMO, // per company, read only by the payroll's employee import (not by the import run)
        TabelaCount
    };

    TContmaticArquivos();
    ~TContmaticArquivos();

    // The Contmatic folder (DIR_EXEC as stored).
    void SetBase(const QString &dirExec);
    QString Base() const { return base_; }
    QString PastaGeral() const;
    // Raises for a code that cannot be one folder name ("..", separators).
    QString PastaEmpresa(const QString &codigo, int ano) const; // ano 0: the undated folder

    TBtrieveTable &Tabela(Id t) { return *tables_[size_t(t)]; }
    static QString NomeArquivo(Id t); // "fiscsld.btr"
    // Whether the table's file exists in `folder`.
    static bool ArquivoExiste(const QString &folder, Id t);

    // Opens CADGW (a failure writes the advice lines to `log` and raises again), then the shared
    // files that exist, then reads the three policy files.
    void AbreArquivosGerais(TRunLog *log);
    void FechaArquivosGerais();
    // Points the import run's company tables (RESIDANO to EFDCOMP2) at the company's folders of
    // `ano` and opens those whose file exists; a file that exists and cannot be opened raises.
    void AbreArquivosEmpresa(const QString &codigo, int ano);
    void FechaArquivosEmpresa();
    // The same for one company table: false (the table closed) when its file is missing.
    bool AbreArquivoEmpresa(Id t, const QString &codigo, int ano);
    // The advice lines for a table that failed to open.
    void MensagemFalhaAbertura(Id t, const QString &dica, TRunLog *log) const;

    // Policy flags of the shared folder.
    bool UsaPol5458 = false;
    bool UsaPolSPLEF = false;
    bool UsaPolCsll9 = false;
    // The first line of a policy text file; false when the file is missing or empty.
    static bool PrimeiraLinha(const QString &path, QString &line);

private:
    void OpenWithKey(Id t, const QString &folder);

    QString base_;
    std::array<std::unique_ptr<TBtrieveTable>, TabelaCount> tables_;
};

// `path` with each folder matched without regard to case where the exact one is missing.
QString ResolveFolder(const QString &path);

} // namespace tarvix
