#pragma once
// One client's month for the event-file writers: client 00000012 (a company) in March 2024,
// employees 15 (PIS 123.45678.90-1, category 01), 16 (no PIS, category 06) and 17 (PIS
// 98765432100, category 13, self-employed), and six rows covering the five kinds of value:
//   15  101 (export code "N", "HORA EXTRA 50%")  hours       1:30
//   15  102                                       amount      1.234,56
//   16  103 (export code "7", "FALTAS")           quantity    3
//   16  1040 ("COMISSAO")                         percentage  12,50
//   16  105 ("FERIAS")                            dates       20240305;20240312
//   17  102                                       amount      500,00

#include <QFile>

#include <memory>

#include "payroll/apontamento/sistemas_exportacao.h"
#include "payroll/writers/exportacao_apontamento.h"
#include "payroll_fixture.h"

namespace tarvix::test {

class WritersTest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        Exec(QStringList{
            "update CLIENTE set TIPOPESSOA = 2, CNPJ_CPF = '12345678000195' where ID = 12",
            "update FUNCIONARIO set PIS_PASEP = '123.45678.90-1', CATEGORIA_TRAB = '01' where ID = 33",
            "update FUNCIONARIO set CATEGORIA_TRAB = '06' where ID = 34",
            "insert into FUNCIONARIO (ID, CLIENTEID, MATRICULA, NOME, PIS_PASEP, CATEGORIA_TRAB) "
            "values (35, 12, '17', 'CAIO', '98765432100', '13')",
            "insert into EVENTO_FOLHA (ID, CODIGO, CODIGO_EXPORT, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO) "
            "values (901, '101', 'N', 'HORA EXTRA 50%', 'P', 2)",
            "insert into EVENTO_FOLHA (ID, CODIGO, CODIGO_EXPORT, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO) "
            "values (902, '102', null, 'SALARIO', 'P', 1)",
            "insert into EVENTO_FOLHA (ID, CODIGO, CODIGO_EXPORT, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO) "
            "values (903, '103', '7', 'FALTAS', 'D', 3)",
            "insert into EVENTO_FOLHA (ID, CODIGO, CODIGO_EXPORT, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO) "
            "values (904, '1040', null, 'COMISSAO', 'P', 4)",
            "insert into EVENTO_FOLHA (ID, CODIGO, CODIGO_EXPORT, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO) "
            "values (905, '105', null, 'FERIAS', 'P', 5)",
        });
        int id = 0;
        for (const auto &[employee, event, value] :
             {std::tuple{33, 901, "1:30"}, {33, 902, "1.234,56"}, {34, 903, "3"}, {34, 904, "12,50"},
              {34, 905, "20240305;20240312"}, {35, 902, "500,00"}})
            Exec(QStringLiteral("insert into MOV_FOL (ID, CLIENTEID, FUNCIONARIOID, EVENTO_FOLHAID, COMPETENCIA, "
                                "LOCAL, VALOR) values (%1, 12, %2, %3, '2024-03-01', '0', '%4')")
                     .arg(++id)
                     .arg(employee)
                     .arg(event)
                     .arg(QLatin1String(value)));
    }

    // Runs the writer of `tag` for client 12 in March 2024 (or the month of `month`) under the
    // temporary folder and returns the files it wrote.
    QStringList Export(int tag, const QDate &month = QDate(2024, 3, 20))
    {
        std::unique_ptr<TExportacaoApontamento> writer = CriarExportacao(tag, 12, month);
        writer->PastaRaiz = dir_.Path();
        writer->Executar();
        return writer->ArquivosGravados();
    }

    static QByteArray Read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray Lines(const QStringList &lines)
    {
        QByteArray bytes;
        for (const QString &line : lines)
            bytes += line.toLatin1() + "\r\n";
        return bytes;
    }
};

} // namespace tarvix::test
