/* TARVIX.SQL 1.09: client revenue codes and attachment views */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE_IMPOSTO' and RDB$FIELD_NAME = 'COD_REC_NOVO')) then
    execute statement 'alter table CLIENTE_IMPOSTO add COD_REC_NOVO varchar(10)';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'ANEXO' and RDB$FIELD_NAME = 'QTD')) then
    execute statement 'alter table ANEXO add QTD integer';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'ANEXO' and RDB$FIELD_NAME = 'LAST_TARVIX_USUARIOID')) then
    execute statement 'alter table ANEXO add LAST_TARVIX_USUARIOID integer';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'ANEXO' and RDB$FIELD_NAME = 'LAST_VIEW_DATE')) then
    execute statement 'alter table ANEXO add LAST_VIEW_DATE date';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'ANEXO' and RDB$FIELD_NAME = 'LAST_VIEW_TIME')) then
    execute statement 'alter table ANEXO add LAST_VIEW_TIME time';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'ANEXO' and RDB$FIELD_NAME = 'ENVIO_DATA')) then
    execute statement 'alter table ANEXO add ENVIO_DATA date';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.09' where ID = 8 and (NUMERO is null or NUMERO < '1.09');

commit work;
