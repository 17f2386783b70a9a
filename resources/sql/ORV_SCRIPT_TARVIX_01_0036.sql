/* TARVIX.SQL 1.36: portal users' mobile phones */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'TARVIX_USUARIO' and RDB$FIELD_NAME = 'SMS_COD_PAIS_1')) then
    execute statement 'alter table TARVIX_USUARIO add SMS_COD_PAIS_1 varchar(6)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'TARVIX_USUARIO' and RDB$FIELD_NAME = 'SMS_DDD_1')) then
    execute statement 'alter table TARVIX_USUARIO add SMS_DDD_1 varchar(3)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'TARVIX_USUARIO' and RDB$FIELD_NAME = 'SMS_TEL_1')) then
    execute statement 'alter table TARVIX_USUARIO add SMS_TEL_1 varchar(10)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'TARVIX_USUARIO' and RDB$FIELD_NAME = 'SMS_COD_PAIS_2')) then
    execute statement 'alter table TARVIX_USUARIO add SMS_COD_PAIS_2 varchar(6)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'TARVIX_USUARIO' and RDB$FIELD_NAME = 'SMS_DDD_2')) then
    execute statement 'alter table TARVIX_USUARIO add SMS_DDD_2 varchar(3)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'TARVIX_USUARIO' and RDB$FIELD_NAME = 'SMS_TEL_2')) then
    execute statement 'alter table TARVIX_USUARIO add SMS_TEL_2 varchar(10)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.36' where ID = 8 and (NUMERO is null or NUMERO < '1.36');

commit work;
