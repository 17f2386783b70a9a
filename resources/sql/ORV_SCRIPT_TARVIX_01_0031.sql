/* TARVIX.SQL 1.31: shared attachment content */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'ANEXO' and RDB$FIELD_NAME = 'PAI_ANEXOID')) then
    execute statement 'alter table ANEXO add PAI_ANEXOID integer';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.31' where ID = 8 and (NUMERO is null or NUMERO < '1.31');

commit work;
