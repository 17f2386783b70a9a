/* TARVIX.SQL 1.42: captured documents */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'ANEXO' and RDB$FIELD_NAME = 'HASH_CAPTURA')) then
    execute statement 'alter table ANEXO add HASH_CAPTURA varchar(64)';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'IDX_ANX_HASH_CAPTURA')) then
    execute statement 'create index IDX_ANX_HASH_CAPTURA on ANEXO (HASH_CAPTURA)';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'ARQUIVO' and RDB$FIELD_NAME = 'CAPTURA_ENVIADO')) then
    execute statement 'alter table ARQUIVO add CAPTURA_ENVIADO char(1)';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'IMPOSTO_DISPONIVEL' and RDB$FIELD_NAME = 'CAPTURA_ENVIADO')) then
    execute statement 'alter table IMPOSTO_DISPONIVEL add CAPTURA_ENVIADO char(1)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.42' where ID = 8 and (NUMERO is null or NUMERO < '1.42');

commit work;
