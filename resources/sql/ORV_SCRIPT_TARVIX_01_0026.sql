/* TARVIX.SQL 1.26: time of the last synchronisation */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'SINC')) then
    execute statement 'create table SINC (
      TYPE_SINC integer,
      LAST_SINC_DATE date,
      LAST_SINC_TIME time)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.26' where ID = 8 and (NUMERO is null or NUMERO < '1.26');

commit work;
