/* TARVIX.SQL 1.37: tax deactivation */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'IMPOSTO' and RDB$FIELD_NAME = 'DESATIVACAO_DATA')) then
    execute statement 'alter table IMPOSTO add DESATIVACAO_DATA date';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'IMPOSTO' and RDB$FIELD_NAME = 'DESATIVACAO_PORID')) then
    execute statement 'alter table IMPOSTO add DESATIVACAO_PORID integer';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.37' where ID = 8 and (NUMERO is null or NUMERO < '1.37');

commit work;
