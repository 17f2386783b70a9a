/* TARVIX.SQL 1.03: tax notes, withheld amounts, four taxes and monthly incidence */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'IMPOSTO_DISPONIVEL' and RDB$FIELD_NAME = 'OBS')) then
    execute statement 'alter table IMPOSTO_DISPONIVEL add OBS varchar(240)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'IMPOSTO_DISPONIVEL' and RDB$FIELD_NAME = 'RETIDO_FONTE')) then
    execute statement 'alter table IMPOSTO_DISPONIVEL add RETIDO_FONTE double precision';
end^

commit work^

/* Months in which each tax is due. */
execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'IMPOSTO' and RDB$FIELD_NAME = 'MES1')) then
    execute statement 'alter table IMPOSTO add MES1 char(1)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'IMPOSTO' and RDB$FIELD_NAME = 'MES2')) then
    execute statement 'alter table IMPOSTO add MES2 char(1)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'IMPOSTO' and RDB$FIELD_NAME = 'MES3')) then
    execute statement 'alter table IMPOSTO add MES3 char(1)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'IMPOSTO' and RDB$FIELD_NAME = 'MES4')) then
    execute statement 'alter table IMPOSTO add MES4 char(1)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'IMPOSTO' and RDB$FIELD_NAME = 'MES5')) then
    execute statement 'alter table IMPOSTO add MES5 char(1)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'IMPOSTO' and RDB$FIELD_NAME = 'MES6')) then
    execute statement 'alter table IMPOSTO add MES6 char(1)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'IMPOSTO' and RDB$FIELD_NAME = 'MES7')) then
    execute statement 'alter table IMPOSTO add MES7 char(1)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'IMPOSTO' and RDB$FIELD_NAME = 'MES8')) then
    execute statement 'alter table IMPOSTO add MES8 char(1)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'IMPOSTO' and RDB$FIELD_NAME = 'MES9')) then
    execute statement 'alter table IMPOSTO add MES9 char(1)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'IMPOSTO' and RDB$FIELD_NAME = 'MES10')) then
    execute statement 'alter table IMPOSTO add MES10 char(1)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'IMPOSTO' and RDB$FIELD_NAME = 'MES11')) then
    execute statement 'alter table IMPOSTO add MES11 char(1)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'IMPOSTO' and RDB$FIELD_NAME = 'MES12')) then
    execute statement 'alter table IMPOSTO add MES12 char(1)';
end^

commit work^

/* Existing taxes are due every month, quarterly IRPJ and CSLL only at quarter ends. */
execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.03')) then
    exit;
  update IMPOSTO set MES1 = '1', MES2 = '1', MES3 = '1', MES4 = '1', MES5 = '1', MES6 = '1',
    MES7 = '1', MES8 = '1', MES9 = '1', MES10 = '1', MES11 = '1', MES12 = '1'
    where MES1 is null and MES2 is null and MES3 is null and MES4 is null and MES5 is null and MES6 is null
      and MES7 is null and MES8 is null and MES9 is null and MES10 is null and MES11 is null and MES12 is null;
  update IMPOSTO set MES1 = '0', MES2 = '0', MES4 = '0', MES5 = '0', MES7 = '0', MES8 = '0',
    MES10 = '0', MES11 = '0' where ID in (6, 7);
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA, MES1, MES2, MES3, MES4, MES5, MES6, MES7, MES8, MES9, MES10, MES11, MES12)
    select 15, 'IPI 1o Quinzena', 1, 1, '5123', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 15);
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA, MES1, MES2, MES3, MES4, MES5, MES6, MES7, MES8, MES9, MES10, MES11, MES12)
    select 16, 'IPI 2o Quinzena', 1, 1, '5123', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 16);
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA, MES1, MES2, MES3, MES4, MES5, MES6, MES7, MES8, MES9, MES10, MES11, MES12)
    select 17, 'PIS - Não-Cumulativo', 1, 1, '6912', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 17);
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA, MES1, MES2, MES3, MES4, MES5, MES6, MES7, MES8, MES9, MES10, MES11, MES12)
    select 18, 'COFINS - Não-Cumulativo', 1, 1, '5856', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 18);
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.03' where ID = 8 and (NUMERO is null or NUMERO < '1.03');

commit work;
