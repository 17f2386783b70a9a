/* COMMON.SQL 1.09: longer log texts and the log token */

set TERM ^ ;

execute block as
begin
  if (exists(select 1 from RDB$RELATION_FIELDS RF join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
             where RF.RDB$RELATION_NAME = 'USUARIO_LOG' and RF.RDB$FIELD_NAME = 'LOG' and F.RDB$CHARACTER_LENGTH < 2048)) then
    execute statement 'alter table USUARIO_LOG alter LOG type varchar(2048)';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'USUARIO_LOG' and RDB$FIELD_NAME = 'LOG_TOKEN')) then
    execute statement 'alter table USUARIO_LOG add LOG_TOKEN varchar(38)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.09' where ID = 1 and (NUMERO is null or NUMERO < '1.09');

commit work;
