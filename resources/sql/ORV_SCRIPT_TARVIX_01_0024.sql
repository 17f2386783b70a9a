/* TARVIX.SQL 1.24: process users, payroll entries: employees, events and client events */

set TERM ^ ;

/* Removing an office user keeps the processes he created or is responsible for. */
execute block as
begin
  if (exists(select 1 from RDB$REF_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'FK_PROCESSO_CRIADO'
             and (RDB$UPDATE_RULE <> 'CASCADE' or RDB$DELETE_RULE <> 'SET NULL'))) then
    execute statement 'alter table PROCESSO drop constraint FK_PROCESSO_CRIADO';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'FK_PROCESSO_CRIADO')) then
    execute statement 'alter table PROCESSO add constraint FK_PROCESSO_CRIADO foreign key (CRIADOID) references USUARIO (ID) on update cascade on delete set null';
end^

commit work^

execute block as
begin
  if (exists(select 1 from RDB$REF_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'FK_PROCESSO_RESPONSAVEL'
             and (RDB$UPDATE_RULE <> 'CASCADE' or RDB$DELETE_RULE <> 'SET NULL'))) then
    execute statement 'alter table PROCESSO drop constraint FK_PROCESSO_RESPONSAVEL';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'FK_PROCESSO_RESPONSAVEL')) then
    execute statement 'alter table PROCESSO add constraint FK_PROCESSO_RESPONSAVEL foreign key (RESPONSAVELID) references USUARIO (ID) on update cascade on delete set null';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'APONTAMENTO_UTILIZA')) then
    execute statement 'alter table CLIENTE add APONTAMENTO_UTILIZA char(1)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'APONTAMENTO_INICIO')) then
    execute statement 'alter table CLIENTE add APONTAMENTO_INICIO date';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'APONTAMENTO_DIA_LIMITE')) then
    execute statement 'alter table CLIENTE add APONTAMENTO_DIA_LIMITE integer';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'APONTAMENTO_DIA_NOTIFICACAO')) then
    execute statement 'alter table CLIENTE add APONTAMENTO_DIA_NOTIFICACAO integer';
end^

commit work^

/* Employees of each client. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_FUNCIONARIO_ID')) then
    execute statement 'create generator GEN_FUNCIONARIO_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'FUNCIONARIO')) then
    execute statement 'create table FUNCIONARIO (
      ID integer not null,
      CLIENTEID integer,
      MATRICULA varchar(14),
      NOME varchar(70),
      NASCIMENTO date,
      PIS_PASEP varchar(20),
      ADMISSAO date,
      RESCISAO date,
      NUMERO_CTPS varchar(7),
      SERIE_CTPS varchar(5),
      CATEGORIA_TRAB varchar(2),
      SALARIO double precision,
      ENDERECO_IMPORTADO char(1),
      ENDERECO_COMPLETO varchar(50),
      BAIRRO varchar(20),
      CIDADE varchar(20),
      CEP varchar(9),
      ESTADO varchar(2),
      AFASTAMENTO date,
      MOTIVO varchar(10),
      ATUALIZACAO_COMP date,
      ORIGEM char(1),
      constraint PK_FUNCIONARIO primary key (ID),
      constraint FK_FUNCIONARIO_CLIENTE foreign key (CLIENTEID) references CLIENTE (ID) on update cascade on delete cascade)';
end^

commit work^

create or alter trigger TG_FUNCIONARIO for FUNCIONARIO
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_FUNCIONARIO_ID, 1);
end^

commit work^

/* Catalogue of payroll events. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_EVENTO_FOLHA_ID')) then
    execute statement 'create generator GEN_EVENTO_FOLHA_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'EVENTO_FOLHA')) then
    execute statement 'create table EVENTO_FOLHA (
      ID integer not null,
      CODIGO varchar(20),
      CODIGO_EXPORT varchar(20),
      DESCRICAO varchar(40),
      TIPO_LANCAMENTO char(1),
      TIPO_PARAMETRO integer,
      PRIORIDADE integer,
      constraint PK_EVENTO_FOLHA primary key (ID))';
end^

commit work^

create or alter trigger TG_EVENTO_FOLHA for EVENTO_FOLHA
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_EVENTO_FOLHA_ID, 1);
end^

commit work^

/* Payroll events offered to a client. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_CLIENTE_EVENTO_ID')) then
    execute statement 'create generator GEN_CLIENTE_EVENTO_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'CLIENTE_EVENTO')) then
    execute statement 'create table CLIENTE_EVENTO (
      ID integer not null,
      CLIENTEID integer,
      EVENTO_FOLHAID integer,
      constraint PK_CLIENTE_EVENTO primary key (ID),
      constraint FK_CLIENTE_EVENTO_CLIENTE foreign key (CLIENTEID) references CLIENTE (ID) on update cascade,
      constraint FK_CLIENTE_EVENTO_EVENTO foreign key (EVENTO_FOLHAID) references EVENTO_FOLHA (ID) on update cascade)';
end^

commit work^

create or alter trigger TG_CLIENTE_EVENTO for CLIENTE_EVENTO
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_CLIENTE_EVENTO_ID, 1);
end^

commit work^

/* The first catalogue, seeded once into an empty table (some codes repeat). */
execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.24')) then
    exit;
  if (not exists(select 1 from EVENTO_FOLHA)) then
  begin
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('100', 'COMISSOES', 'P', 1, 10);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('101', 'HORAS EXTRAS C/ 50%', 'P', 2, 20);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('102', 'HORAS EXTRAS C/ 60%', 'P', 2, 30);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('103', 'HORAS EXTRAS C/ 75%', 'P', 2, 40);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('104', 'HORAS EXTRAS C/ 80%', 'P', 2, 50);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('105', 'HORAS EXTRAS C/ 100%', 'P', 2, 60);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('106', 'HORAS EXTRAS C/ 150%', 'P', 2, 70);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('107', 'ADICIONAL NOTURNO C/ 25%', 'P', 2, 80);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('108', 'ADICIONAL NOTURNO C/ 30%', 'P', 2, 90);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('109', 'ADICIONAL NOTURNO C/ 35%', 'P', 2, 100);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('110', 'ABONO', 'P', 1, 110);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('111', 'GRATIFICAÇÃO', 'P', 1, 120);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('112', 'PARTICIPAÇÃO LUCROS/RESULTADOS - PLR', 'P', 1, 130);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('113', 'AUXÍLIO NATALIDADE', 'P', 1, 140);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('114', 'AJUDA DE CUSTO', 'P', 1, 150);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('115', 'AUXÍLIO CRECHE', 'P', 1, 160);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('116', 'AUXÍLIO MORADIA', 'P', 1, 170);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('117', 'AUXÍLIO COMBUSTÍVEL', 'P', 1, 180);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('118', 'DEVOLUÇÃO DESCONTO INDEVIDO', 'P', 1, 190);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('119', 'REEMBOLSO ASSISTÊNCIA MÉDICA', 'P', 1, 200);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('120', 'REEMBOLSO DE FARMÁCIA', 'P', 1, 210);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('121', 'REEMBOLSO DE REFEIÇÃO', 'P', 1, 220);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('122', 'REEMBOLSO DE DESPESAS', 'P', 1, 230);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('300', 'FALTAS', 'D', 3, 10);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('301', 'ATRASOS', 'D', 2, 20);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('302', 'EMPRÉSTIMO', 'D', 1, 30);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('303', 'VALE', 'D', 1, 40);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('304', 'OUTROS ADIANTAMENTOS', 'D', 1, 50);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('305', 'PENSÃO ALIMENTÍCIA', 'D', 1, 60);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('306', 'ASSISTÊNCIA MÉDICA', 'D', 1, 70);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('307', 'VALE TRANSPORTE', 'D', 1, 80);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('308', 'FARMÁCIA', 'D', 1, 90);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('309', 'ASSISTÊNCIA ODONTOLÓGICA', 'D', 1, 100);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('310', 'DESCONTO DE REFEIÇÃO', 'D', 1, 110);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('308', 'CESTA BÁSICA', 'D', 1, 120);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('309', 'SEGURO DE VIDA', 'D', 1, 130);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('310', 'MENSALIDADE SINDICATO (SÓCIOS)', 'D', 1, 140);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('308', 'CONTRIBUIÇÃO ASSISTENCIAL', 'D', 1, 150);
    insert into EVENTO_FOLHA (CODIGO, DESCRICAO, TIPO_LANCAMENTO, TIPO_PARAMETRO, PRIORIDADE) values ('309', 'CONTRIBUIÇÃO CONFEDERATIVA', 'D', 1, 160);
  end
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.24' where ID = 8 and (NUMERO is null or NUMERO < '1.24');

commit work;
