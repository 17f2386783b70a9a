/* TARVIX.SQL 1.20: financial institutions */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'INSTITUICAO_FINANCEIRA')) then
    execute statement 'alter table CLIENTE add INSTITUICAO_FINANCEIRA char(1)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.20' where ID = 8 and (NUMERO is null or NUMERO < '1.20');

commit work;
