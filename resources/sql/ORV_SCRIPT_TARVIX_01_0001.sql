/* TARVIX.SQL 1.01: tax INSS */

set TERM ^ ;

execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.01')) then
    exit;
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA)
    select 14, 'INSS', 1, 5, '' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 14);
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.01' where ID = 8 and (NUMERO is null or NUMERO < '1.01');

commit work;
