/* TARVIX.SQL 1.33: one file for many clients */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_ARQUIVO_EMP_ID')) then
    execute statement 'create generator GEN_ARQUIVO_EMP_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'ARQUIVO_EMP')) then
    execute statement 'create table ARQUIVO_EMP (
      ID integer not null,
      CATEGORIAID integer,
      ANEXOID integer,
      DATAREF date,
      DESCRICAO varchar(255),
      constraint PK_ARQUIVO_EMP primary key (ID))';
end^

commit work^

create or alter trigger TG_ARQUIVO_EMP for ARQUIVO_EMP
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_ARQUIVO_EMP_ID, 1);
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.33' where ID = 8 and (NUMERO is null or NUMERO < '1.33');

commit work;
