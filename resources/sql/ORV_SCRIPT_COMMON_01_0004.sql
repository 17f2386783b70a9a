/* COMMON.SQL 1.04: bank account collection data and supplier code */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CONTA_CORRENTE' and RDB$FIELD_NAME = 'CODIGO_CEDENTE')) then
    execute statement 'alter table CONTA_CORRENTE add CODIGO_CEDENTE varchar(20)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CONTA_CORRENTE' and RDB$FIELD_NAME = 'CARTEIRA')) then
    execute statement 'alter table CONTA_CORRENTE add CARTEIRA varchar(5)';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'FORNECEDOR' and RDB$FIELD_NAME = 'CODIGO')) then
    execute statement 'alter table FORNECEDOR add CODIGO varchar(8)';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'FORNECEDOR_01')) then
    execute statement 'create index FORNECEDOR_01 on FORNECEDOR (CODIGO)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.04' where ID = 1 and (NUMERO is null or NUMERO < '1.04');

commit work;
