/* TARVIX.SQL 1.14: protected folders, e-Protocol cancellation, process check lists and routines */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CATEGORIA' and RDB$FIELD_NAME = 'ROTINAID')) then
    execute statement 'alter table CATEGORIA add ROTINAID integer';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'PROTOCOLO' and RDB$FIELD_NAME = 'CANCELADOPOR')) then
    execute statement 'alter table PROTOCOLO add CANCELADOPOR integer';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'PROTOCOLO' and RDB$FIELD_NAME = 'CANCELADOEM')) then
    execute statement 'alter table PROTOCOLO add CANCELADOEM date';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'PROTOCOLO' and RDB$FIELD_NAME = 'CANCELADOMOTIVO')) then
    execute statement 'alter table PROTOCOLO add CANCELADOMOTIVO varchar(255)';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'PROCESSO_EVE' and RDB$FIELD_NAME = 'ENVIAR_WEB')) then
    execute statement 'alter table PROCESSO_EVE add ENVIAR_WEB char(1)';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'PROCESSO' and RDB$FIELD_NAME = 'ENVIAR_WEB')) then
    execute statement 'alter table PROCESSO add ENVIAR_WEB char(1)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'PROCESSO' and RDB$FIELD_NAME = 'OBSERVACAO_CLIENTE')) then
    execute statement 'alter table PROCESSO add OBSERVACAO_CLIENTE varchar(255)';
end^

commit work^

/* Taxes taken out of an e-Protocol. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_IMPOSTO_CANCELADO_ID')) then
    execute statement 'create generator GEN_IMPOSTO_CANCELADO_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'IMPOSTO_CANCELADO')) then
    execute statement 'create table IMPOSTO_CANCELADO (
      ID integer not null,
      PROTOCOLOID integer,
      IMPOSTOID integer,
      REFERENCIA date,
      VENCIMENTO date,
      VALOR double precision,
      constraint PK_IMPOSTO_CANCELADO primary key (ID))';
end^

commit work^

create or alter trigger TG_IMPOSTO_CANCELADO for IMPOSTO_CANCELADO
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_IMPOSTO_CANCELADO_ID, 1);
end^

commit work^

/* Check-list items of a process type. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_PROC_SCRIPT_ID')) then
    execute statement 'create generator GEN_PROC_SCRIPT_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'PROC_SCRIPT')) then
    execute statement 'create table PROC_SCRIPT (
      ID integer not null,
      PROCID integer not null,
      TITULO varchar(128),
      PRIORIDADE integer,
      DESCRICAO_AUTOMATICO char(1),
      DESCRICAO_ANDAMENTO varchar(255),
      DESCRICAO_TP_ANDAMENTO integer,
      constraint PK_PROC_SCRIPT primary key (ID),
      constraint FK_PROC_SCRIPT_PROC foreign key (PROCID) references PROC (ID) on update cascade on delete cascade)';
end^

commit work^

create or alter trigger TG_PROC_SCRIPT for PROC_SCRIPT
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_PROC_SCRIPT_ID, 1);
end^

commit work^

/* Ticked check-list items of a process. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_PROCESSO_SCRIPT_ID')) then
    execute statement 'create generator GEN_PROCESSO_SCRIPT_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'PROCESSO_SCRIPT')) then
    execute statement 'create table PROCESSO_SCRIPT (
      ID integer not null,
      PROC_SCRIPTID integer not null,
      PROCESSOID integer not null,
      USUARIOID integer not null,
      PROCESSO_EVEID integer,
      constraint PK_PROCESSO_SCRIPT primary key (ID),
      constraint FK_PROCESSO_SCRIPT_PROC_SCRIPT foreign key (PROC_SCRIPTID) references PROC_SCRIPT (ID) on update cascade on delete cascade,
      constraint FK_PROCESSO_SCRIPT_PROCESSO foreign key (PROCESSOID) references PROCESSO (ID) on update cascade on delete cascade,
      constraint FK_PROCESSO_SCRIPT_USUARIO foreign key (USUARIOID) references USUARIO (ID) on update cascade,
      constraint FK_PROCESSO_SCRIPT_EVE foreign key (PROCESSO_EVEID) references PROCESSO_EVE (ID) on update cascade on delete cascade)';
end^

commit work^

/* Ticking an automatic item writes its progress entry; created only when missing, a later script replaces it. */
execute block as
begin
  if (not exists(select 1 from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'TG_PROCESSO_SCRIPT')) then
    execute statement 'create trigger TG_PROCESSO_SCRIPT for PROCESSO_SCRIPT
  active before insert position 0
  as
  declare variable AUTOMATICO char(1);
  declare variable ANDAMENTO varchar(255);
  declare variable TP_ANDAMENTO integer;
  begin
    if (new.ID is null) then
      new.ID = gen_id(GEN_PROCESSO_SCRIPT_ID, 1);
    select PS.DESCRICAO_AUTOMATICO, PS.DESCRICAO_ANDAMENTO, PS.DESCRICAO_TP_ANDAMENTO
      from PROC_SCRIPT PS
      where PS.ID = new.PROC_SCRIPTID
      into :AUTOMATICO, :ANDAMENTO, :TP_ANDAMENTO;
    if (AUTOMATICO = ''S'') then
    begin
      new.PROCESSO_EVEID = gen_id(GEN_PROCESSO_EVE_ID, 1);
      insert into PROCESSO_EVE (ID, PROCESSOID, USUARIOID, DATA, DESCRICAO, TIPO_EVENTO, ENVIAR_WEB)
        values (new.PROCESSO_EVEID, new.PROCESSOID, new.USUARIOID, current_date, :ANDAMENTO, :TP_ANDAMENTO, ''S'');
    end
  end';
end^

commit work^

/* Unticking removes the entry the tick wrote. */
create or alter trigger TG_PROCESSO_SCRIPT_AD for PROCESSO_SCRIPT
active after delete position 0
as
begin
  if (old.PROCESSO_EVEID is not null) then
    delete from PROCESSO_EVE where ID = old.PROCESSO_EVEID;
end^

commit work^

/* Routines of this module for the permission check. */
execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.14')) then
    exit;
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 1, 0, 'Impostos', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 1);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 2, 1, 'Lança Impostos e Gera e-Protocolos', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 2);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 3, 1, 'Cancela e-Protocolos', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 3);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 4, 1, 'Pesquisa e-Protocolos', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 4);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 5, 0, 'Arquivos', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 5);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 6, 5, 'Adiciona, Edita e Exclui Pastas', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 6);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 7, 5, 'Adiciona, Edita, Exclui, Envia e Restaura Arquivos', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 7);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 8, 7, 'Todas as pastas', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 8);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 9, 0, 'Processos', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 9);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 10, 9, 'Adiciona, Edita, Reabre/Encerra Processos', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 10);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 11, 9, 'Adiciona, Edita, Exclui Andamentos e Encerra Processos', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 11);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 12, 9, 'Pesquisa Processos', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 12);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 13, 0, 'Cadastros', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 13);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 14, 13, 'Clientes', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 14);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 15, 14, 'Importa Clientes', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 15);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 16, 14, 'Adiciona, Edita e Exclui Clientes', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 16);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 17, 14, 'Configuração Clientes', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 17);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 18, 1, 'Gera e-Protocolos', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 18);
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.14' where ID = 8 and (NUMERO is null or NUMERO < '1.14');

commit work;
