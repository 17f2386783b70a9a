/* COMMON.SQL 1.00: framework tables, users, modules and the version table */

set TERM ^ ;

/* Version of each script set applied to this database; every script ends by writing its row. */
execute block as
begin
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'VERSAO')) then
    execute statement 'create table VERSAO (
      ID integer not null,
      SCRIPT varchar(30),
      NUMERO varchar(10),
      constraint PK_VERSAO primary key (ID))';
end^

commit work^

/* Stored parameters: office options and per-user settings. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_PARAMETROS_ID')) then
    execute statement 'create generator GEN_PARAMETROS_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'PARAMETROS')) then
    execute statement 'create table PARAMETROS (
      ID integer not null,
      APELIDO varchar(8),
      ANO smallint,
      MES smallint,
      USUARIO varchar(20),
      MODULO varchar(20),
      PARAMETRO varchar(20),
      VALOR varchar(100),
      constraint PK_PARAMETROS primary key (ID))';
end^

commit work^

create or alter trigger TG_PARAMETROS for PARAMETROS
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_PARAMETROS_ID, 1);
end^

commit work^

/* Created only when missing: a later script replaces both procedures with a wider user. */
execute block as
begin
  if (not exists(select 1 from RDB$PROCEDURES where RDB$PROCEDURE_NAME = 'SETPARAMS')) then
    execute statement 'create procedure SETPARAMS (
    APELIDO varchar(8),
    USUARIO varchar(20),
    MODULO varchar(20),
    PARAMETRO varchar(20),
    ANO smallint,
    MES smallint,
    VALOR varchar(100))
  as
  declare variable QTD integer;
  begin
    if (APELIDO = '''') then
      APELIDO = null;
    if (APELIDO is null) then
      select count(*) from PARAMETROS P
        where P.APELIDO is null and P.USUARIO = :USUARIO and P.MODULO = :MODULO
          and P.PARAMETRO = :PARAMETRO and P.ANO = :ANO and P.MES = :MES
        into :QTD;
    else
      select count(*) from PARAMETROS P
        where P.APELIDO = :APELIDO and P.USUARIO = :USUARIO and P.MODULO = :MODULO
          and P.PARAMETRO = :PARAMETRO and P.ANO = :ANO and P.MES = :MES
        into :QTD;
    if (QTD = 0) then
      insert into PARAMETROS (APELIDO, ANO, MES, USUARIO, MODULO, PARAMETRO, VALOR)
        values (:APELIDO, :ANO, :MES, :USUARIO, :MODULO, :PARAMETRO, :VALOR);
    else if (APELIDO is null) then
      update PARAMETROS P set P.VALOR = :VALOR
        where P.APELIDO is null and P.USUARIO = :USUARIO and P.MODULO = :MODULO
          and P.PARAMETRO = :PARAMETRO and P.ANO = :ANO and P.MES = :MES;
    else
      update PARAMETROS P set P.VALOR = :VALOR
        where P.APELIDO = :APELIDO and P.USUARIO = :USUARIO and P.MODULO = :MODULO
          and P.PARAMETRO = :PARAMETRO and P.ANO = :ANO and P.MES = :MES;
    suspend;
  end';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$PROCEDURES where RDB$PROCEDURE_NAME = 'GETPARAMS')) then
    execute statement 'create procedure GETPARAMS (
    APELIDO varchar(8),
    USUARIO varchar(20),
    MODULO varchar(20),
    PARAMETRO varchar(20),
    ANO smallint,
    MES smallint)
  returns (
    VALOR varchar(100))
  as
  begin
    VALOR = null;
    if (APELIDO = '''') then
      APELIDO = null;
    /* first 1: a duplicate row left by two writers at once must not break the read */
    if (APELIDO is null) then
      select first 1 P.VALOR from PARAMETROS P
        where P.APELIDO is null and P.USUARIO = :USUARIO and P.MODULO = :MODULO
          and P.PARAMETRO = :PARAMETRO and P.ANO = :ANO and P.MES = :MES
        order by P.ID
        into :VALOR;
    else
      select first 1 P.VALOR from PARAMETROS P
        where P.APELIDO = :APELIDO and P.USUARIO = :USUARIO and P.MODULO = :MODULO
          and P.PARAMETRO = :PARAMETRO and P.ANO = :ANO and P.MES = :MES
        order by P.ID
        into :VALOR;
    suspend;
  end';
end^

commit work^

/* The office's clients. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_CLIENTE_ID')) then
    execute statement 'create generator GEN_CLIENTE_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'CLIENTE')) then
    execute statement 'create table CLIENTE (
      ID integer not null,
      NOME varchar(50),
      FANTASIA varchar(50),
      TIPOPESSOA smallint,
      CGC_CPF varchar(18),
      IE_RG varchar(20),
      CCM varchar(20),
      RESPONSAVEL varchar(35),
      ENDERECO varchar(40),
      NUMERO varchar(10),
      COMPLEMENTO varchar(30),
      BAIRRO varchar(40),
      CIDADE varchar(40),
      UF varchar(2),
      CEP varchar(9),
      DDD varchar(4),
      TELEFONE varchar(9),
      FAX varchar(9),
      CELULAR varchar(9),
      EMAIL varchar(50),
      PAGINA varchar(50),
      OBS varchar(255),
      constraint PK_CLIENTE primary key (ID))';
end^

commit work^

/* The importers insert clients without an ID. */
create or alter trigger TG_CLIENTE for CLIENTE
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_CLIENTE_ID, 1);
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_UNIDADE_ID')) then
    execute statement 'create generator GEN_UNIDADE_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'UNIDADE')) then
    execute statement 'create table UNIDADE (
      ID integer not null,
      SIGLA varchar(6),
      TITULO varchar(40),
      constraint PK_UNIDADE primary key (ID))';
end^

commit work^

create or alter trigger TG_UNIDADE for UNIDADE
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_UNIDADE_ID, 1);
end^

commit work^

/* The office's own company: a single row, ID 1. */
execute block as
begin
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'DADOS_EMPRESA')) then
    execute statement 'create table DADOS_EMPRESA (
      ID integer not null,
      RAZAO_SOCIAL varchar(50),
      CNPJ varchar(20),
      ENDERECO varchar(40),
      NUMERO varchar(10),
      COMPLEMENTO varchar(30),
      BAIRRO varchar(40),
      CIDADE varchar(40),
      UF varchar(2),
      CEP varchar(9),
      DDD varchar(3),
      TELEFONE varchar(10),
      constraint PK_DADOS_EMPRESA primary key (ID))';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'BANCO')) then
    execute statement 'create table BANCO (
      BANCO varchar(3) not null,
      NOME varchar(50),
      constraint PK_BANCO primary key (BANCO))';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_CONTA_CORRENTE_ID')) then
    execute statement 'create generator GEN_CONTA_CORRENTE_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'CONTA_CORRENTE')) then
    execute statement 'create table CONTA_CORRENTE (
      ID integer not null,
      BANCO varchar(3),
      NUM_AGENCIA varchar(10),
      NUM_CONTA varchar(15),
      constraint PK_CONTA_CORRENTE primary key (ID))';
end^

commit work^

create or alter trigger TG_CONTA_CORRENTE for CONTA_CORRENTE
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_CONTA_CORRENTE_ID, 1);
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_FORNECEDOR_ID')) then
    execute statement 'create generator GEN_FORNECEDOR_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'FORNECEDOR')) then
    execute statement 'create table FORNECEDOR (
      ID integer not null,
      NOME varchar(50),
      constraint PK_FORNECEDOR primary key (ID))';
end^

commit work^

create or alter trigger TG_FORNECEDOR for FORNECEDOR
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_FORNECEDOR_ID, 1);
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_PRODUTO_ID')) then
    execute statement 'create generator GEN_PRODUTO_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'PRODUTO')) then
    execute statement 'create table PRODUTO (
      ID integer not null,
      UNIDADEID integer,
      DESCRICAO varchar(60),
      constraint PK_PRODUTO primary key (ID))';
end^

commit work^

create or alter trigger TG_PRODUTO for PRODUTO
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_PRODUTO_ID, 1);
end^

commit work^

/* Modules of the maker's programs. */
execute block as
begin
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'MODULO')) then
    execute statement 'create table MODULO (
      ID integer not null,
      MODULO varchar(30),
      constraint PK_MODULO primary key (ID))';
end^

commit work^

/* Office users; SENHA holds the MD5 digest of the password, blank until the first login. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_USUARIO_ID')) then
    execute statement 'create generator GEN_USUARIO_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'USUARIO')) then
    execute statement 'create table USUARIO (
      ID integer not null,
      USUARIO varchar(20),
      SENHA varchar(32),
      PRIMEIRO_NOME varchar(20),
      ULTIMO_NOME varchar(20),
      OBSERVACAO varchar(255),
      SUPERVISOR char(1),
      SUPERVISORID integer,
      constraint PK_USUARIO primary key (ID))';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'USUARIO_01')) then
    execute statement 'create unique index USUARIO_01 on USUARIO (USUARIO)';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'USUARIO_MODULO')) then
    execute statement 'create table USUARIO_MODULO (
      USUARIOID integer not null,
      MODULOID integer not null,
      constraint PK_USUARIO_MODULO primary key (USUARIOID, MODULOID))';
end^

commit work^

/* The users module, the administrator (no password until the first login) and its module. */
execute block as
begin
  if (exists(select 1 from VERSAO where ID = 1 and NUMERO >= '1.00')) then
    exit;
  insert into MODULO (ID, MODULO)
    select 3, 'USUÁRIOS' from RDB$DATABASE
    where not exists (select 1 from MODULO where ID = 3);
  insert into USUARIO (ID, USUARIO, SENHA, PRIMEIRO_NOME, ULTIMO_NOME, SUPERVISOR, SUPERVISORID)
    select 1, 'ADMIN', '', 'Administrador', 'Sistema', 'T', 1 from RDB$DATABASE
    where not exists (select 1 from USUARIO where ID = 1);
  if (gen_id(GEN_USUARIO_ID, 0) < 1) then
    execute statement 'set generator GEN_USUARIO_ID to 1';
  insert into USUARIO_MODULO (USUARIOID, MODULOID)
    select 1, 3 from RDB$DATABASE
    where exists (select 1 from USUARIO where ID = 1)
      and not exists (select 1 from USUARIO_MODULO where USUARIOID = 1 and MODULOID = 3);
end^

commit work^

set TERM ; ^

insert into VERSAO (ID, SCRIPT, NUMERO) select 1, 'COMMON.SQL', '1.00' from RDB$DATABASE where not exists (select 1 from VERSAO where ID = 1);

commit work;
