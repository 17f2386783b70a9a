/* TARVIX.SQL 1.19: deactivated portal users and calculation flags */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'TARVIX_USUARIO' and RDB$FIELD_NAME = 'DESATIVADO')) then
    execute statement 'alter table TARVIX_USUARIO add DESATIVADO char(1)';
end^

commit work^

execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.19')) then
    exit;
  update IMPOSTO set AUTORIZA_CALCULO = 'S' where ID in (1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 14, 15, 16, 17, 18, 21, 22, 23, 24);
  update IMPOSTO set AUTORIZA_CALCULO = 'N' where ID in (8, 9, 13, 19, 20);
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.19' where ID = 8 and (NUMERO is null or NUMERO < '1.19');

commit work;
