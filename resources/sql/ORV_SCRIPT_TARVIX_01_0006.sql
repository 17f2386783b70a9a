/* TARVIX.SQL 1.06: IRPJ/CSLL quotas and longer service codes */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'IMPOSTO_DISPONIVEL' and RDB$FIELD_NAME = 'QUOTA')) then
    execute statement 'alter table IMPOSTO_DISPONIVEL add QUOTA char(1)';
end^

commit work^

execute block as
begin
  if (exists(select 1 from RDB$RELATION_FIELDS RF join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
             where RF.RDB$RELATION_NAME = 'IMPOSTO_DISPONIVEL' and RF.RDB$FIELD_NAME = 'CODIGO_SERVICO' and F.RDB$CHARACTER_LENGTH < 20)) then
    execute statement 'alter table IMPOSTO_DISPONIVEL alter CODIGO_SERVICO type varchar(20)';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'UTILIZA_QUOTA')) then
    execute statement 'alter table CLIENTE add UTILIZA_QUOTA char(1)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.06' where ID = 8 and (NUMERO is null or NUMERO < '1.06');

commit work;
