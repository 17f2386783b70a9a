/* COMMON.SQL 1.01: CLIENTE.SIMPLES */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'SIMPLES')) then
    execute statement 'alter table CLIENTE add SIMPLES char(1)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.01' where ID = 1 and (NUMERO is null or NUMERO < '1.01');

commit work;
