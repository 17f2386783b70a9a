/* TARVIX.SQL 1.11: administrative processes */

set TERM ^ ;

/* Process types. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_PROC_ID')) then
    execute statement 'create generator GEN_PROC_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'PROC')) then
    execute statement 'create table PROC (
      ID integer not null,
      NOME varchar(80),
      constraint PK_PROC primary key (ID))';
end^

commit work^

create or alter trigger TG_PROC for PROC
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_PROC_ID, 1);
end^

commit work^

/* Processes of each client. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_PROCESSO_ID')) then
    execute statement 'create generator GEN_PROCESSO_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'PROCESSO')) then
    execute statement 'create table PROCESSO (
      ID integer not null,
      PROCID integer,
      CLIENTEID integer,
      CRIADOID integer,
      OBSERVACAO varchar(255),
      RESPONSAVELID integer,
      INICIO date,
      TERMINO date,
      ENCERRADO char(1),
      constraint PK_PROCESSO primary key (ID),
      constraint FK_PROCESSO_PROC foreign key (PROCID) references PROC (ID),
      constraint FK_PROCESSO_CLIENTE foreign key (CLIENTEID) references CLIENTE (ID),
      constraint FK_PROCESSO_CRIADO foreign key (CRIADOID) references USUARIO (ID),
      constraint FK_PROCESSO_RESPONSAVEL foreign key (RESPONSAVELID) references USUARIO (ID))';
end^

commit work^

create or alter trigger TG_PROCESSO for PROCESSO
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_PROCESSO_ID, 1);
end^

commit work^

/* Progress entries; removing an office user keeps the entries he wrote. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_PROCESSO_EVE_ID')) then
    execute statement 'create generator GEN_PROCESSO_EVE_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'PROCESSO_EVE')) then
    execute statement 'create table PROCESSO_EVE (
      ID integer not null,
      PROCESSOID integer,
      USUARIOID integer,
      DATA date,
      DESCRICAO varchar(255),
      TIPO_EVENTO integer,
      constraint PK_PROCESSO_EVE primary key (ID),
      constraint FK_PROCESSO_EVE_PROCESSO foreign key (PROCESSOID) references PROCESSO (ID) on update cascade on delete cascade,
      constraint FK_PROCESSO_EVE_USUARIO foreign key (USUARIOID) references USUARIO (ID) on update cascade on delete set null)';
end^

commit work^

create or alter trigger TG_PROCESSO_EVE for PROCESSO_EVE
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_PROCESSO_EVE_ID, 1);
end^

commit work^

/* Four process types to start with; the office renames or adds its own. */
execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.11')) then
    exit;
  insert into PROC (ID, NOME)
    select 1, 'Abertura de Empresa' from RDB$DATABASE
    where not exists (select 1 from PROC where ID = 1);
  insert into PROC (ID, NOME)
    select 2, 'Alteração Contratual' from RDB$DATABASE
    where not exists (select 1 from PROC where ID = 2);
  insert into PROC (ID, NOME)
    select 3, 'Encerramento de Empresa' from RDB$DATABASE
    where not exists (select 1 from PROC where ID = 3);
  insert into PROC (ID, NOME)
    select 4, 'Outros' from RDB$DATABASE
    where not exists (select 1 from PROC where ID = 4);
  if (gen_id(GEN_PROC_ID, 0) < 4) then
    execute statement 'set generator GEN_PROC_ID to 4';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.11' where ID = 8 and (NUMERO is null or NUMERO < '1.11');

commit work;
