/* TARVIX.SQL 1.28: folder tree and viewer address */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CATEGORIA' and RDB$FIELD_NAME = 'DONOID')) then
    execute statement 'alter table CATEGORIA add DONOID integer';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CATEGORIA' and RDB$FIELD_NAME = 'NIVEL')) then
    execute statement 'alter table CATEGORIA add NIVEL integer';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'ANEXO' and RDB$FIELD_NAME = 'LAST_VIEW_IP_USER')) then
    execute statement 'alter table ANEXO add LAST_VIEW_IP_USER varchar(16)';
end^

commit work^

/* Folders from before sit under the root. */
execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.28')) then
    exit;
  update CATEGORIA set DONOID = 0, NIVEL = 0 where DONOID is null and NIVEL is null;
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.28' where ID = 8 and (NUMERO is null or NUMERO < '1.28');

commit work;
