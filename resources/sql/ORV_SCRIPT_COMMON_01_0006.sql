/* COMMON.SQL 1.06: client postal address */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'PST_ENDERECO')) then
    execute statement 'alter table CLIENTE add PST_ENDERECO varchar(40)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'PST_NUMERO')) then
    execute statement 'alter table CLIENTE add PST_NUMERO varchar(10)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'PST_COMPLEMENTO')) then
    execute statement 'alter table CLIENTE add PST_COMPLEMENTO varchar(30)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'PST_BAIRRO')) then
    execute statement 'alter table CLIENTE add PST_BAIRRO varchar(40)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'PST_CIDADE')) then
    execute statement 'alter table CLIENTE add PST_CIDADE varchar(40)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'PST_UF')) then
    execute statement 'alter table CLIENTE add PST_UF varchar(2)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'PST_CEP')) then
    execute statement 'alter table CLIENTE add PST_CEP varchar(9)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.06' where ID = 1 and (NUMERO is null or NUMERO < '1.06');

commit work;
