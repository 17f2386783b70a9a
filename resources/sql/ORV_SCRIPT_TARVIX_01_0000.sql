/* TARVIX.SQL 1.00: module, tax catalogue, e-Protocols and due-date groups */

set TERM ^ ;

/* The module, and the administrator in it: without that row nobody could log in to a new database. */
execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.00')) then
    exit;
  insert into MODULO (ID, MODULO)
    select 8, 'TARVIX' from RDB$DATABASE
    where not exists (select 1 from MODULO where ID = 8);
  insert into USUARIO_MODULO (USUARIOID, MODULOID, TUDO)
    select 1, 8, 'S' from RDB$DATABASE
    where exists (select 1 from USUARIO where ID = 1)
      and not exists (select 1 from USUARIO_MODULO where USUARIOID = 1 and MODULOID = 8);
end^

commit work^

/* Due-date group (CAE); clients and due dates refer to its code. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_GRUPO_CAE_ID')) then
    execute statement 'create generator GEN_GRUPO_CAE_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'GRUPO_CAE')) then
    execute statement 'create table GRUPO_CAE (
      ID integer,
      CODIGO_GRUPO_CAE integer not null,
      DESCRICAO varchar(255),
      constraint PK_GRUPO_CAE primary key (CODIGO_GRUPO_CAE))';
end^

commit work^

create or alter trigger TG_GRUPO_CAE for GRUPO_CAE
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_GRUPO_CAE_ID, 1);
end^

commit work^

/* Due-date group (ISS); clients and due dates refer to its code. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_GRUPO_ISS_ID')) then
    execute statement 'create generator GEN_GRUPO_ISS_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'GRUPO_ISS')) then
    execute statement 'create table GRUPO_ISS (
      ID integer,
      CODIGO_GRUPO_ISS integer not null,
      DESCRICAO varchar(255),
      constraint PK_GRUPO_ISS primary key (CODIGO_GRUPO_ISS))';
end^

commit work^

create or alter trigger TG_GRUPO_ISS for GRUPO_ISS
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_GRUPO_ISS_ID, 1);
end^

commit work^

/* The clients' portal users. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_TARVIX_USUARIO_ID')) then
    execute statement 'create generator GEN_TARVIX_USUARIO_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'TARVIX_USUARIO')) then
    execute statement 'create table TARVIX_USUARIO (
      ID integer not null,
      CLIENTEID integer,
      USUARIO varchar(128),
      SENHA varchar(10),
      EMAIL varchar(128),
      FORCAR_SENHA char(1),
      constraint PK_TARVIX_USUARIO primary key (ID))';
end^

commit work^

create or alter trigger TG_TARVIX_USUARIO for TARVIX_USUARIO
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_TARVIX_USUARIO_ID, 1);
end^

commit work^

/* Tax catalogue: IDs up to 99 belong to the system, the office's own taxes start at 100. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_IMPOSTO_ID')) then
    execute statement 'create generator GEN_IMPOSTO_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'IMPOSTO')) then
    execute statement 'create table IMPOSTO (
      ID integer not null,
      TITULO varchar(35),
      GRUPO integer,
      GUIA integer,
      CODIGO_RECEITA varchar(20),
      constraint PK_IMPOSTO primary key (ID))';
end^

commit work^

create or alter trigger TG_IMPOSTO for IMPOSTO
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_IMPOSTO_ID, 1);
end^

commit work^

/* e-Protocols. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_PROTOCOLO_ID')) then
    execute statement 'create generator GEN_PROTOCOLO_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'PROTOCOLO')) then
    execute statement 'create table PROTOCOLO (
      ID integer not null,
      IDMD5 varchar(32),
      MESREFERENCIA integer,
      ANOREFERENCIA integer,
      TIPO integer,
      EMISSAO date,
      USUARIOID integer,
      CLIENTEID integer,
      TARVIX_USUARIOID integer,
      ASSINADO char(1),
      ASSINATURA_DATA date,
      ASSINATURA_IP varchar(40),
      ENVIADO char(1),
      ENVIO_DATA date,
      constraint PK_PROTOCOLO primary key (ID),
      constraint FK_PROTOCOLO_TARVIX_USUARIO foreign key (TARVIX_USUARIOID) references TARVIX_USUARIO (ID))';
end^

commit work^

/* Taxes configured for each client. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_CLIENTE_IMPOSTO_ID')) then
    execute statement 'create generator GEN_CLIENTE_IMPOSTO_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'CLIENTE_IMPOSTO')) then
    execute statement 'create table CLIENTE_IMPOSTO (
      ID integer not null,
      CLIENTEID integer,
      IMPOSTOID integer,
      constraint PK_CLIENTE_IMPOSTO primary key (ID))';
end^

commit work^

create or alter trigger TG_CLIENTE_IMPOSTO for CLIENTE_IMPOSTO
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_CLIENTE_IMPOSTO_ID, 1);
end^

commit work^

/* A client's taxes of a month: typed, imported or captured. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_IMPOSTO_DISPONIVEL_ID')) then
    execute statement 'create generator GEN_IMPOSTO_DISPONIVEL_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'IMPOSTO_DISPONIVEL')) then
    execute statement 'create table IMPOSTO_DISPONIVEL (
      ID integer not null,
      CLIENTEID integer,
      IMPOSTOID integer,
      MESREFERENCIA integer,
      ANOREFERENCIA integer,
      RESIDUO_ANTERIOR double precision,
      BASE_CALCULO double precision,
      VALOR double precision,
      ALIQUOTA double precision,
      CODIGO_SERVICO varchar(10),
      VENCIMENTO date,
      AUTORIZADO char(1),
      ATRASADO char(1),
      VALOR_MULTA double precision,
      VALOR_JUROS double precision,
      VALOR_TOTAL double precision,
      PAGAR_ATRASADO_ATE date,
      PERIODO_APURACAO date,
      BASE_CALCULO_ACUMULADO double precision,
      ORIGEM char(1),
      PROTOCOLOID integer,
      constraint PK_IMPOSTO_DISPONIVEL primary key (ID))';
end^

commit work^

create or alter trigger TG_IMPOSTO_DISPONIVEL for IMPOSTO_DISPONIVEL
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_IMPOSTO_DISPONIVEL_ID, 1);
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_VENCIMENTO_ID')) then
    execute statement 'create generator GEN_VENCIMENTO_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'VENCIMENTO')) then
    execute statement 'create table VENCIMENTO (
      ID integer not null,
      IMPOSTOID integer,
      MESREFERENCIA integer,
      ANOREFERENCIA integer,
      VENCIMENTO date,
      constraint PK_VENCIMENTO primary key (ID))';
end^

commit work^

create or alter trigger TG_VENCIMENTO for VENCIMENTO
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_VENCIMENTO_ID, 1);
end^

commit work^

/* A group's due date for one month (CAE). */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_VENCIMENTO_CAE_ID')) then
    execute statement 'create generator GEN_VENCIMENTO_CAE_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'VENCIMENTO_CAE')) then
    execute statement 'create table VENCIMENTO_CAE (
      ID integer not null,
      CODIGO_GRUPO_CAE integer,
      MESREFERENCIA integer,
      ANOREFERENCIA integer,
      VENCIMENTO date,
      constraint PK_VENCIMENTO_CAE primary key (ID),
      constraint FK_VENCIMENTO_CAE_GRUPO foreign key (CODIGO_GRUPO_CAE) references GRUPO_CAE (CODIGO_GRUPO_CAE) on update cascade)';
end^

commit work^

create or alter trigger TG_VENCIMENTO_CAE for VENCIMENTO_CAE
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_VENCIMENTO_CAE_ID, 1);
end^

commit work^

/* A group's due date for one month (ISS). */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_VENCIMENTO_ISS_ID')) then
    execute statement 'create generator GEN_VENCIMENTO_ISS_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'VENCIMENTO_ISS')) then
    execute statement 'create table VENCIMENTO_ISS (
      ID integer not null,
      CODIGO_GRUPO_ISS integer,
      MESREFERENCIA integer,
      ANOREFERENCIA integer,
      VENCIMENTO date,
      constraint PK_VENCIMENTO_ISS primary key (ID),
      constraint FK_VENCIMENTO_ISS_GRUPO foreign key (CODIGO_GRUPO_ISS) references GRUPO_ISS (CODIGO_GRUPO_ISS) on update cascade)';
end^

commit work^

create or alter trigger TG_VENCIMENTO_ISS for VENCIMENTO_ISS
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_VENCIMENTO_ISS_ID, 1);
end^

commit work^

/* Client columns of this product. */
execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'CONTMATIC_APELIDO')) then
    execute statement 'alter table CLIENTE add CONTMATIC_APELIDO varchar(8)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'IMPORTAR_DADOS')) then
    execute statement 'alter table CLIENTE add IMPORTAR_DADOS char(1)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'CODIGO_GRUPO_CAE')) then
    execute statement 'alter table CLIENTE add CODIGO_GRUPO_CAE integer';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'CODIGO_GRUPO_ISS')) then
    execute statement 'alter table CLIENTE add CODIGO_GRUPO_ISS integer';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'CAE')) then
    execute statement 'alter table CLIENTE add CAE varchar(20)';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'FK_CLIENTE_GRUPO_CAE')) then
    execute statement 'alter table CLIENTE add constraint FK_CLIENTE_GRUPO_CAE foreign key (CODIGO_GRUPO_CAE) references GRUPO_CAE (CODIGO_GRUPO_CAE) on update cascade';
  if (not exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'FK_CLIENTE_GRUPO_ISS')) then
    execute statement 'alter table CLIENTE add constraint FK_CLIENTE_GRUPO_ISS foreign key (CODIGO_GRUPO_ISS) references GRUPO_ISS (CODIGO_GRUPO_ISS) on update cascade';
end^

commit work^

/* The system's taxes; the office's own taxes are numbered from 100. */
execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.00')) then
    exit;
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA)
    select 1, 'IPI 1o DECENDIO', 1, 1, '5123' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 1);
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA)
    select 2, 'IPI 2o DECENDIO', 1, 1, '5123' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 2);
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA)
    select 3, 'IPI 3o DECENDIO', 1, 1, '5123' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 3);
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA)
    select 4, 'PIS', 1, 1, '8109' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 4);
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA)
    select 5, 'COFINS', 1, 1, '2172' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 5);
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA)
    select 6, 'IRPJ', 1, 1, '2089' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 6);
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA)
    select 7, 'Contribuicao Social', 1, 1, '2372' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 7);
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA)
    select 8, 'IRPJ - Lucro Real', 1, 1, '5993' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 8);
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA)
    select 9, 'Contribuicao Social - Lucro Real', 1, 1, '2484' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 9);
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA)
    select 10, 'Simples', 1, 3, '6106' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 10);
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA)
    select 11, 'GARE - ICMS', 2, 2, '046-2' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 11);
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA)
    select 12, 'IPI Mensal', 1, 1, '5123' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 12);
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA)
    select 13, 'ISS', 3, 4, '' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 13);
  if (gen_id(GEN_IMPOSTO_ID, 0) < 99) then
    execute statement 'set generator GEN_IMPOSTO_ID to 99';
end^

commit work^

set TERM ; ^

insert into VERSAO (ID, SCRIPT, NUMERO) select 8, 'TARVIX.SQL', '1.00' from RDB$DATABASE where not exists (select 1 from VERSAO where ID = 8);

commit work;
