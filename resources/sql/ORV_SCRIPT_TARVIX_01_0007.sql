/* TARVIX.SQL 1.07: authorisation groups */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_GRUPO_AUT_ID')) then
    execute statement 'create generator GEN_GRUPO_AUT_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'GRUPO_AUT')) then
    execute statement 'create table GRUPO_AUT (
      ID integer not null,
      CODIGO varchar(8),
      NOME varchar(60),
      constraint PK_GRUPO_AUT primary key (ID))';
end^

commit work^

create or alter trigger TG_GRUPO_AUT for GRUPO_AUT
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_GRUPO_AUT_ID, 1);
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_GRUPO_AUT_IMP_ID')) then
    execute statement 'create generator GEN_GRUPO_AUT_IMP_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'GRUPO_AUT_IMP')) then
    execute statement 'create table GRUPO_AUT_IMP (
      ID integer not null,
      GRUPO_AUTID integer,
      IMPOSTOID integer,
      constraint PK_GRUPO_AUT_IMP primary key (ID))';
end^

commit work^

create or alter trigger TG_GRUPO_AUT_IMP for GRUPO_AUT_IMP
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_GRUPO_AUT_IMP_ID, 1);
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_GRUPO_AUT_USU_ID')) then
    execute statement 'create generator GEN_GRUPO_AUT_USU_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'GRUPO_AUT_USU')) then
    execute statement 'create table GRUPO_AUT_USU (
      ID integer not null,
      GRUPO_AUTID integer,
      USUARIOID integer,
      constraint PK_GRUPO_AUT_USU primary key (ID))';
end^

commit work^

create or alter trigger TG_GRUPO_AUT_USU for GRUPO_AUT_USU
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_GRUPO_AUT_USU_ID, 1);
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.07' where ID = 8 and (NUMERO is null or NUMERO < '1.07');

commit work;
