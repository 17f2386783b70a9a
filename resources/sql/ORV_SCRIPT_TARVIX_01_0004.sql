/* TARVIX.SQL 1.04: revenue codes of the system's taxes */

set TERM ^ ;

execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.04')) then
    exit;
  update IMPOSTO set CODIGO_RECEITA = '5123' where ID = 1;
  update IMPOSTO set CODIGO_RECEITA = '5123' where ID = 2;
  update IMPOSTO set CODIGO_RECEITA = '5123' where ID = 3;
  update IMPOSTO set CODIGO_RECEITA = '8109' where ID = 4;
  update IMPOSTO set CODIGO_RECEITA = '2172' where ID = 5;
  update IMPOSTO set CODIGO_RECEITA = '2089' where ID = 6;
  update IMPOSTO set CODIGO_RECEITA = '2372' where ID = 7;
  update IMPOSTO set CODIGO_RECEITA = '5993' where ID = 8;
  update IMPOSTO set CODIGO_RECEITA = '2484' where ID = 9;
  update IMPOSTO set CODIGO_RECEITA = '6106' where ID = 10;
  update IMPOSTO set CODIGO_RECEITA = '046-2' where ID = 11;
  update IMPOSTO set CODIGO_RECEITA = '5123' where ID = 12;
  update IMPOSTO set CODIGO_RECEITA = '' where ID = 13;
  update IMPOSTO set CODIGO_RECEITA = '' where ID = 14;
  update IMPOSTO set CODIGO_RECEITA = '5123' where ID = 15;
  update IMPOSTO set CODIGO_RECEITA = '5123' where ID = 16;
  update IMPOSTO set CODIGO_RECEITA = '6912' where ID = 17;
  update IMPOSTO set CODIGO_RECEITA = '5856' where ID = 18;
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.04' where ID = 8 and (NUMERO is null or NUMERO < '1.04');

commit work;
