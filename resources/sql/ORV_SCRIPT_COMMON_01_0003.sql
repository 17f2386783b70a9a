/* COMMON.SQL 1.03: office logo and user e-mail */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'DADOS_EMPRESA' and RDB$FIELD_NAME = 'BINARIO')) then
    execute statement 'alter table DADOS_EMPRESA add BINARIO blob sub_type 0 segment size 80';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'DADOS_EMPRESA' and RDB$FIELD_NAME = 'BINARIO_EXT')) then
    execute statement 'alter table DADOS_EMPRESA add BINARIO_EXT varchar(5)';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'USUARIO' and RDB$FIELD_NAME = 'EMAIL')) then
    execute statement 'alter table USUARIO add EMAIL varchar(128)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.03' where ID = 1 and (NUMERO is null or NUMERO < '1.03');

commit work;
