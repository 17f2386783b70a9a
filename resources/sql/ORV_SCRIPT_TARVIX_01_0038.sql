/* TARVIX.SQL 1.38: longer payroll values */

set TERM ^ ;

execute block as
begin
  if (exists(select 1 from RDB$RELATION_FIELDS RF join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
             where RF.RDB$RELATION_NAME = 'MOV_FOL' and RF.RDB$FIELD_NAME = 'VALOR' and F.RDB$CHARACTER_LENGTH < 512)) then
    execute statement 'alter table MOV_FOL alter VALOR type varchar(512)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.38' where ID = 8 and (NUMERO is null or NUMERO < '1.38');

commit work;
