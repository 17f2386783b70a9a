/* TARVIX.SQL 1.29: boleto number and line */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'ARQUIVO' and RDB$FIELD_NAME = 'FAT_NOSSO_NUMERO')) then
    execute statement 'alter table ARQUIVO add FAT_NOSSO_NUMERO varchar(30)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'ARQUIVO' and RDB$FIELD_NAME = 'FAT_LINHA_DIGITAVEL')) then
    execute statement 'alter table ARQUIVO add FAT_LINHA_DIGITAVEL varchar(60)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.29' where ID = 8 and (NUMERO is null or NUMERO < '1.29');

commit work;
