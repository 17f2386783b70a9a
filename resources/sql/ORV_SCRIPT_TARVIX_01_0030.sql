/* TARVIX.SQL 1.30: boleto bank */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'ARQUIVO' and RDB$FIELD_NAME = 'FAT_BANCO')) then
    execute statement 'alter table ARQUIVO add FAT_BANCO varchar(60)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.30' where ID = 8 and (NUMERO is null or NUMERO < '1.30');

commit work;
