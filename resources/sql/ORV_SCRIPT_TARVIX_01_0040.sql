/* TARVIX.SQL 1.40: user who stored an attachment */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'ANEXO' and RDB$FIELD_NAME = 'USUARIOID')) then
    execute statement 'alter table ANEXO add USUARIOID integer';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'FK_ANEXO_USUARIO')) then
    execute statement 'alter table ANEXO add constraint FK_ANEXO_USUARIO foreign key (USUARIOID) references USUARIO (ID)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.40' where ID = 8 and (NUMERO is null or NUMERO < '1.40');

commit work;
