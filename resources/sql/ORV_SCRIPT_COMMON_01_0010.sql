/* COMMON.SQL 1.10: user names of 128 characters */

set TERM ^ ;

/* The parameter procedures are dropped while they still take the short user name ... */
execute block as
begin
  if (exists(select 1 from RDB$PROCEDURE_PARAMETERS PP join RDB$FIELDS F on F.RDB$FIELD_NAME = PP.RDB$FIELD_SOURCE
             where PP.RDB$PROCEDURE_NAME = 'SETPARAMS' and PP.RDB$PARAMETER_NAME = 'USUARIO' and F.RDB$CHARACTER_LENGTH < 128)) then
    execute statement 'drop procedure SETPARAMS';
  if (exists(select 1 from RDB$PROCEDURE_PARAMETERS PP join RDB$FIELDS F on F.RDB$FIELD_NAME = PP.RDB$FIELD_SOURCE
             where PP.RDB$PROCEDURE_NAME = 'GETPARAMS' and PP.RDB$PARAMETER_NAME = 'USUARIO' and F.RDB$CHARACTER_LENGTH < 128)) then
    execute statement 'drop procedure GETPARAMS';
end^

commit work^

/* ... both user columns widened ... */
execute block as
begin
  if (exists(select 1 from RDB$RELATION_FIELDS RF join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
             where RF.RDB$RELATION_NAME = 'USUARIO' and RF.RDB$FIELD_NAME = 'USUARIO' and F.RDB$CHARACTER_LENGTH < 128)) then
    execute statement 'alter table USUARIO alter USUARIO type varchar(128)';
  if (exists(select 1 from RDB$RELATION_FIELDS RF join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
             where RF.RDB$RELATION_NAME = 'PARAMETROS' and RF.RDB$FIELD_NAME = 'USUARIO' and F.RDB$CHARACTER_LENGTH < 128)) then
    execute statement 'alter table PARAMETROS alter USUARIO type varchar(128)';
end^

commit work^

/* ... and the procedures created again. */
create or alter procedure SETPARAMS (
  APELIDO varchar(8),
  USUARIO varchar(128),
  MODULO varchar(20),
  PARAMETRO varchar(20),
  ANO smallint,
  MES smallint,
  VALOR varchar(100))
as
declare variable QTD integer;
begin
  if (APELIDO = '') then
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
end^

commit work^

create or alter procedure GETPARAMS (
  APELIDO varchar(8),
  USUARIO varchar(128),
  MODULO varchar(20),
  PARAMETRO varchar(20),
  ANO smallint,
  MES smallint)
returns (
  VALOR varchar(100))
as
begin
  VALOR = null;
  if (APELIDO = '') then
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
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.10' where ID = 1 and (NUMERO is null or NUMERO < '1.10');

commit work;
