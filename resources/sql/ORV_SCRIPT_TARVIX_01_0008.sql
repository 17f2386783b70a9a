/* TARVIX.SQL 1.08: attachments, folders and client files */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'IMPOSTO_DISPONIVEL' and RDB$FIELD_NAME = 'ANEXOID')) then
    execute statement 'alter table IMPOSTO_DISPONIVEL add ANEXOID integer';
end^

commit work^

/* Stored attachments; CONTENT holds the gzip file. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_ANEXO_ID')) then
    execute statement 'create generator GEN_ANEXO_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'ANEXO')) then
    execute statement 'create table ANEXO (
      ID integer not null,
      IDMD5 varchar(32),
      FILENAME varchar(255),
      EXTENSION varchar(15),
      FILESIZE integer,
      CONTENT blob sub_type 0 segment size 80,
      EXPIRA varchar(10),
      FILESIZEPACK integer,
      constraint PK_ANEXO primary key (ID))';
end^

commit work^

create or alter trigger TG_ANEXO for ANEXO
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_ANEXO_ID, 1);
end^

commit work^

/* Folders of the file manager. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_CATEGORIA_ID')) then
    execute statement 'create generator GEN_CATEGORIA_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'CATEGORIA')) then
    execute statement 'create table CATEGORIA (
      ID integer not null,
      TITULO varchar(80),
      constraint PK_CATEGORIA primary key (ID))';
end^

commit work^

create or alter trigger TG_CATEGORIA for CATEGORIA
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_CATEGORIA_ID, 1);
end^

commit work^

/* A client's file in a folder. */
execute block as
begin
  if (not exists(select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = 'GEN_ARQUIVO_ID')) then
    execute statement 'create generator GEN_ARQUIVO_ID';
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'ARQUIVO')) then
    execute statement 'create table ARQUIVO (
      ID integer not null,
      CATEGORIAID integer,
      ANEXOID integer,
      CLIENTEID integer,
      DATAREF date,
      DESCRICAO varchar(255),
      constraint PK_ARQUIVO primary key (ID),
      constraint FK_ARQUIVO_CATEGORIA foreign key (CATEGORIAID) references CATEGORIA (ID) on update cascade on delete cascade,
      constraint FK_ARQUIVO_ANEXO foreign key (ANEXOID) references ANEXO (ID) on update cascade on delete cascade,
      constraint FK_ARQUIVO_CLIENTE foreign key (CLIENTEID) references CLIENTE (ID) on update cascade on delete cascade)';
end^

commit work^

create or alter trigger TG_ARQUIVO for ARQUIVO
active before insert position 0
as
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_ARQUIVO_ID, 1);
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.08' where ID = 8 and (NUMERO is null or NUMERO < '1.08');

commit work;
