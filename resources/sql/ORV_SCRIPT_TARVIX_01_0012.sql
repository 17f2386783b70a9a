/* TARVIX.SQL 1.12: branch consolidation and holidays */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'CONSOLIDAR_MAT_FIL')) then
    execute statement 'alter table CLIENTE add CONSOLIDAR_MAT_FIL char(1)';
end^

commit work^

/* The office's own state and city holidays; the national ones are known by the program. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_FERIADO_ID')) then
    execute statement 'create generator GEN_FERIADO_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'FERIADO')) then
    execute statement 'create table FERIADO (
      ID integer not null,
      DATA date,
      DESCRICAO varchar(255),
      TIPO integer,
      UF varchar(2),
      CIDADE varchar(40),
      constraint PK_FERIADO primary key (ID))';
end^

commit work^

create or alter trigger TG_FERIADO for FERIADO
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_FERIADO_ID, 1);
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.12' where ID = 8 and (NUMERO is null or NUMERO < '1.12');

commit work;
