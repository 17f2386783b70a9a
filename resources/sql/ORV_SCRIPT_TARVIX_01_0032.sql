/* TARVIX.SQL 1.32: user log routine */

set TERM ^ ;

execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.32')) then
    exit;
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 42, 35, 'Log Usuário', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 42);
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.32' where ID = 8 and (NUMERO is null or NUMERO < '1.32');

commit work;
