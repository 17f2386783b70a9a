/* COMMON.SQL 1.07: account holder, whole-module rights and routines */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CONTA_CORRENTE' and RDB$FIELD_NAME = 'TITULAR_NOME')) then
    execute statement 'alter table CONTA_CORRENTE add TITULAR_NOME varchar(50)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CONTA_CORRENTE' and RDB$FIELD_NAME = 'TITULAR_CNPJ_CPF')) then
    execute statement 'alter table CONTA_CORRENTE add TITULAR_CNPJ_CPF varchar(15)';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'USUARIO_MODULO' and RDB$FIELD_NAME = 'TUDO')) then
    execute statement 'alter table USUARIO_MODULO add TUDO char(1)';
end^

commit work^

/* Module rows that existed before routines keep every right. */
execute block as
begin
  if (exists(select 1 from VERSAO where ID = 1 and NUMERO >= '1.07')) then
    exit;
  update USUARIO_MODULO set TUDO = 'S';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_ROTINA_ID')) then
    execute statement 'create generator GEN_ROTINA_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'ROTINA')) then
    execute statement 'create table ROTINA (
      ID integer not null,
      MODULOID integer,
      CTRL_INDEX integer,
      CTRL_INDEX_OWNER integer,
      NOME varchar(255),
      ATIVO integer,
      STATUS integer,
      constraint PK_ROTINA primary key (ID))';
end^

commit work^

create or alter trigger TG_ROTINA for ROTINA
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_ROTINA_ID, 1);
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_USUARIO_ROTINA_ID')) then
    execute statement 'create generator GEN_USUARIO_ROTINA_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'USUARIO_ROTINA')) then
    execute statement 'create table USUARIO_ROTINA (
      ID integer not null,
      USUARIOID integer,
      ROTINAID integer,
      STATUS integer,
      constraint PK_USUARIO_ROTINA primary key (ID))';
end^

commit work^

create or alter trigger TG_USUARIO_ROTINA for USUARIO_ROTINA
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_USUARIO_ROTINA_ID, 1);
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.07' where ID = 1 and (NUMERO is null or NUMERO < '1.07');

commit work;
