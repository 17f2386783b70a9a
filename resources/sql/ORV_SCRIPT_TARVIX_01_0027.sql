/* TARVIX.SQL 1.27: ICMS ST group, work places, payroll values and routines */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'CODIGO_GRUPO_ICMS_ST')) then
    execute statement 'alter table CLIENTE add CODIGO_GRUPO_ICMS_ST integer';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'FK_CLIENTE_GRUPO_ICMS_ST')) then
    execute statement 'alter table CLIENTE add constraint FK_CLIENTE_GRUPO_ICMS_ST foreign key (CODIGO_GRUPO_ICMS_ST) references GRUPO_CAE (CODIGO_GRUPO_CAE) on update cascade';
end^

commit work^

/* A client's work places. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_LOCAL_ID')) then
    execute statement 'create generator GEN_LOCAL_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'LOCAL')) then
    execute statement 'create table LOCAL (
      ID integer not null,
      CLIENTEID integer,
      CODIGO varchar(20),
      LOCAL varchar(80),
      DESATIVADO char(1),
      constraint PK_LOCAL primary key (ID),
      constraint FK_LOCAL_CLI foreign key (CLIENTEID) references CLIENTE (ID) on update cascade)';
end^

commit work^

create or alter trigger TG_LOCAL for LOCAL
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_LOCAL_ID, 1);
end^

commit work^

/* Payroll months and values downloaded from the portal, keyed by the portal's own ids. */
execute block as
begin
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'MOV_FOL_CLIENTE')) then
    execute statement 'create table MOV_FOL_CLIENTE (
      ID integer,
      CLIENTEID integer,
      COMPETENCIA date,
      OBSERVACAO blob sub_type text segment size 80,
      ENVIO_POR_ID integer,
      ENVIO_DATA date,
      ENVIO_HORA time,
      ENVIO_IP varchar(16),
      DOWN_CONFIRMADO char(1),
      constraint FK_MOV_FOL_CLIENTE foreign key (CLIENTEID) references CLIENTE (ID) on update cascade)';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'MOV_FOL')) then
    execute statement 'create table MOV_FOL (
      ID integer,
      CLIENTEID integer,
      FUNCIONARIOID integer,
      EVENTO_FOLHAID integer,
      TARVIX_USUARIOID integer,
      COMPETENCIA date,
      LOCAL varchar(20),
      VALOR varchar(40),
      constraint FK_MOV_FOL_CLI foreign key (CLIENTEID) references CLIENTE (ID) on update cascade,
      constraint FK_MOV_FOL_FUNC foreign key (FUNCIONARIOID) references FUNCIONARIO (ID) on update cascade on delete cascade)';
end^

commit work^

/* Event codes move to the export code (empty until the office fills them in). */
execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.27')) then
    exit;
  update EVENTO_FOLHA  set CODIGO = CODIGO_EXPORT;
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 34, 13, 'Alterar Dados Empresa', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 34);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 35, 0, 'Ferramentas', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 35);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 36, 35, 'Opções', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 36);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 37, 0, 'ZO Zerure', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 37);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 38, 37, 'Adiciona, Edita, Exclui e Imprime Eventos Folha', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 38);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 39, 37, 'Importa Funcionários', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 39);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 40, 37, 'Edita Funcionários', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 40);
  insert into ROTINA (MODULOID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 8, 41, 37, 'Apontamento Folha', 1 from RDB$DATABASE
    where not exists (select 1 from ROTINA where MODULOID = 8 and CTRL_INDEX = 41);
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.27' where ID = 8 and (NUMERO is null or NUMERO < '1.27');

commit work;
