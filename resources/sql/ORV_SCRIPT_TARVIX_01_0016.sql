/* TARVIX.SQL 1.16: portal users allowed to see a file */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'ARQUIVO' and RDB$FIELD_NAME = 'TUDO')) then
    execute statement 'alter table ARQUIVO add TUDO char(1)';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_ARQUIVO_USUARIO_ID')) then
    execute statement 'create generator GEN_ARQUIVO_USUARIO_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'ARQUIVO_USUARIO')) then
    execute statement 'create table ARQUIVO_USUARIO (
      ID integer not null,
      ARQUIVOID integer not null,
      TARVIX_USUARIOID integer not null,
      constraint PK_ARQUIVO_USUARIO primary key (ID),
      constraint FK_ARQUIVO_USUARIO_ARQUIVO foreign key (ARQUIVOID) references ARQUIVO (ID) on update cascade on delete cascade)';
end^

commit work^

create or alter trigger TG_ARQUIVO_USUARIO for ARQUIVO_USUARIO
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_ARQUIVO_USUARIO_ID, 1);
end^

commit work^

/* Files from before stay visible to every portal user of their client. */
execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.16')) then
    exit;
  update ARQUIVO set TUDO = 'S' where TUDO is null;
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.16' where ID = 8 and (NUMERO is null or NUMERO < '1.16');

commit work;
