/* COMMON.SQL 1.08: client deactivation and the log index */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'DESATIVACAO_DATA')) then
    execute statement 'alter table CLIENTE add DESATIVACAO_DATA date';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'DESATIVACAO_PORID')) then
    execute statement 'alter table CLIENTE add DESATIVACAO_PORID integer';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'FK_CLIENTE_DESATIVACAO_PORID')) then
    execute statement 'alter table CLIENTE add constraint FK_CLIENTE_DESATIVACAO_PORID foreign key (DESATIVACAO_PORID) references USUARIO (ID) on update cascade';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'IXC_USUARIO_LOG_01')) then
    execute statement 'create index IXC_USUARIO_LOG_01 on USUARIO_LOG (FORMNAME, TABLEID, DATA, HORA)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.08' where ID = 1 and (NUMERO is null or NUMERO < '1.08');

commit work;
