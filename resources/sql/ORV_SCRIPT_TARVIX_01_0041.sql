/* TARVIX.SQL 1.41: boleto password kind and PIX code */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'ARQUIVO' and RDB$FIELD_NAME = 'FAT_TP_SENHA_BOLETO')) then
    execute statement 'alter table ARQUIVO add FAT_TP_SENHA_BOLETO integer';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'ARQUIVO' and RDB$FIELD_NAME = 'FAT_PIX_COPIA_COLA')) then
    execute statement 'alter table ARQUIVO add FAT_PIX_COPIA_COLA varchar(1024)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.41' where ID = 8 and (NUMERO is null or NUMERO < '1.41');

commit work;
