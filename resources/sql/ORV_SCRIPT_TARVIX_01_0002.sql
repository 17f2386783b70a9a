/* TARVIX.SQL 1.02: signatures of portal users not yet known here */

set TERM ^ ;

/* The portal reports signatures by its own user ids, which need not exist here yet. */
execute block as
begin
  if (exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'FK_PROTOCOLO_TARVIX_USUARIO')) then
    execute statement 'alter table PROTOCOLO drop constraint FK_PROTOCOLO_TARVIX_USUARIO';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.02' where ID = 8 and (NUMERO is null or NUMERO < '1.02');

commit work;
