/* TARVIX.SQL 1.05: calculation flag, two taxes, group due days and e-Protocol signature time */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'IMPOSTO' and RDB$FIELD_NAME = 'AUTORIZA_CALCULO')) then
    execute statement 'alter table IMPOSTO add AUTORIZA_CALCULO char(1)';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'GRUPO_CAE' and RDB$FIELD_NAME = 'DIA_VENCIMENTO')) then
    execute statement 'alter table GRUPO_CAE add DIA_VENCIMENTO integer';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'GRUPO_CAE' and RDB$FIELD_NAME = 'MES_VENCIMENTO')) then
    execute statement 'alter table GRUPO_CAE add MES_VENCIMENTO integer';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'GRUPO_CAE' and RDB$FIELD_NAME = 'DIA_UTIL')) then
    execute statement 'alter table GRUPO_CAE add DIA_UTIL integer';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'GRUPO_ISS' and RDB$FIELD_NAME = 'DIA_VENCIMENTO')) then
    execute statement 'alter table GRUPO_ISS add DIA_VENCIMENTO integer';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'GRUPO_ISS' and RDB$FIELD_NAME = 'MES_VENCIMENTO')) then
    execute statement 'alter table GRUPO_ISS add MES_VENCIMENTO integer';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'GRUPO_ISS' and RDB$FIELD_NAME = 'DIA_UTIL')) then
    execute statement 'alter table GRUPO_ISS add DIA_UTIL integer';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'IMPOSTO_DISPONIVEL' and RDB$FIELD_NAME = 'USUARIOID')) then
    execute statement 'alter table IMPOSTO_DISPONIVEL add USUARIOID integer';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'CI')) then
    execute statement 'alter table CLIENTE add CI varchar(20)';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'PROTOCOLO' and RDB$FIELD_NAME = 'ASSINATURA_HORA')) then
    execute statement 'alter table PROTOCOLO add ASSINATURA_HORA time';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'IDX_IPD_PROTOCOLOID')) then
    execute statement 'create index IDX_IPD_PROTOCOLOID on IMPOSTO_DISPONIVEL (PROTOCOLOID)';
end^

commit work^

execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.05')) then
    exit;
  update IMPOSTO set AUTORIZA_CALCULO = 'S' where ID in (1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 14, 15, 16, 17, 18) and AUTORIZA_CALCULO is null;
  update IMPOSTO set AUTORIZA_CALCULO = 'N' where ID <= 99 and AUTORIZA_CALCULO is null;
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA, MES1, MES2, MES3, MES4, MES5, MES6, MES7, MES8, MES9, MES10, MES11, MES12, AUTORIZA_CALCULO)
    select 19, 'TLIF', 3, 4, '', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', 'N' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 19);
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA, MES1, MES2, MES3, MES4, MES5, MES6, MES7, MES8, MES9, MES10, MES11, MES12, AUTORIZA_CALCULO)
    select 20, 'TFA', 3, 4, '', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', 'N' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 20);
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.05' where ID = 8 and (NUMERO is null or NUMERO < '1.05');

commit work;
