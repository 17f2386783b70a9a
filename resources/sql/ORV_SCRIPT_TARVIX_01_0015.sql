/* TARVIX.SQL 1.15: portal rights: protocols, users and routines */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'PROTOCOLO' and RDB$FIELD_NAME = 'TUDO')) then
    execute statement 'alter table PROTOCOLO add TUDO char(1)';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'TARVIX_USUARIO' and RDB$FIELD_NAME = 'TUDO')) then
    execute statement 'alter table TARVIX_USUARIO add TUDO char(1)';
end^

commit work^

/* Portal users allowed to sign an e-Protocol. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_PROTOCOLO_USUARIO_ID')) then
    execute statement 'create generator GEN_PROTOCOLO_USUARIO_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'PROTOCOLO_USUARIO')) then
    execute statement 'create table PROTOCOLO_USUARIO (
      ID integer not null,
      CLIENTEID integer,
      PROTOCOLOID integer,
      TARVIX_USUARIOID integer,
      ANOREFERENCIA integer,
      MESREFERENCIA integer,
      constraint PK_PROTOCOLO_USUARIO primary key (ID))';
end^

commit work^

create or alter trigger TG_PROTOCOLO_USUARIO for PROTOCOLO_USUARIO
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_PROTOCOLO_USUARIO_ID, 1);
end^

commit work^

/* Routines of the portal. */
execute block as
begin
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'TARVIX_ROTINA')) then
    execute statement 'create table TARVIX_ROTINA (
      ID integer not null,
      CTRL_INDEX integer,
      CTRL_INDEX_OWNER integer,
      NOME varchar(255),
      ATIVO integer,
      STATUS integer,
      constraint PK_TARVIX_ROTINA primary key (ID))';
end^

commit work^

/* Rights of the portal users. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_TARVIX_USUARIO_ROTINA_ID')) then
    execute statement 'create generator GEN_TARVIX_USUARIO_ROTINA_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'TARVIX_USUARIO_ROTINA')) then
    execute statement 'create table TARVIX_USUARIO_ROTINA (
      ID integer not null,
      TARVIX_USUARIOID integer,
      TARVIX_ROTINAID integer,
      STATUS integer,
      constraint PK_TARVIX_USUARIO_ROTINA primary key (ID))';
end^

commit work^

create or alter trigger TG_TARVIX_USUARIO_ROTINA for TARVIX_USUARIO_ROTINA
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_TARVIX_USUARIO_ROTINA_ID, 1);
end^

commit work^

/* Protocols and portal users from before keep the access they had. */
execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.15')) then
    exit;
  update PROTOCOLO set TUDO = 'S' where TUDO is null;
  update TARVIX_USUARIO set TUDO = 'S' where TUDO is null;
  insert into TARVIX_ROTINA (ID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 1, 1, 0, 'Impostos', 1 from RDB$DATABASE
    where not exists (select 1 from TARVIX_ROTINA where ID = 1);
  insert into TARVIX_ROTINA (ID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 2, 2, 0, 'Arquivos', 1 from RDB$DATABASE
    where not exists (select 1 from TARVIX_ROTINA where ID = 2);
  insert into TARVIX_ROTINA (ID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 3, 3, 0, 'Processos', 1 from RDB$DATABASE
    where not exists (select 1 from TARVIX_ROTINA where ID = 3);
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.15' where ID = 8 and (NUMERO is null or NUMERO < '1.15');

commit work;
