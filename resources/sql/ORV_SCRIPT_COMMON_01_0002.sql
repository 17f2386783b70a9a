/* COMMON.SQL 1.02: client code, document, responsible person, phone layout and remarks */

set TERM ^ ;

/* The external functions SUBSTR, STRLEN and LTRIM of ib_udf are not declared here: the program */
/* uses the engine's own SUBSTRING, CHAR_LENGTH and TRIM, and the UDF library need not be installed. */
/* New client columns. */
execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'CODIGO')) then
    execute statement 'alter table CLIENTE add CODIGO varchar(8)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'CNPJ_CPF')) then
    execute statement 'alter table CLIENTE add CNPJ_CPF varchar(15)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'RESP')) then
    execute statement 'alter table CLIENTE add RESP varchar(35)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'RG_RESP')) then
    execute statement 'alter table CLIENTE add RG_RESP varchar(10)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'TEL_DDD')) then
    execute statement 'alter table CLIENTE add TEL_DDD varchar(3)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'FAX_DDD')) then
    execute statement 'alter table CLIENTE add FAX_DDD varchar(3)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'CEL_DDD')) then
    execute statement 'alter table CLIENTE add CEL_DDD varchar(3)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'OBSERVACOES')) then
    execute statement 'alter table CLIENTE add OBSERVACOES blob sub_type text segment size 80';
end^

commit work^

/* Phone columns renamed ... */
execute block as
begin
  if (exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'TELEFONE')
      and not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'TEL')) then
    execute statement 'alter table CLIENTE alter TELEFONE to TEL';
  if (exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'CELULAR')
      and not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'CEL')) then
    execute statement 'alter table CLIENTE alter CELULAR to CEL';
end^

commit work^

/* ... and widened to twelve characters. */
execute block as
begin
  if (exists(select 1 from RDB$RELATION_FIELDS RF join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
             where RF.RDB$RELATION_NAME = 'CLIENTE' and RF.RDB$FIELD_NAME = 'TEL' and F.RDB$CHARACTER_LENGTH < 12)) then
    execute statement 'alter table CLIENTE alter TEL type varchar(12)';
  if (exists(select 1 from RDB$RELATION_FIELDS RF join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
             where RF.RDB$RELATION_NAME = 'CLIENTE' and RF.RDB$FIELD_NAME = 'FAX' and F.RDB$CHARACTER_LENGTH < 12)) then
    execute statement 'alter table CLIENTE alter FAX type varchar(12)';
  if (exists(select 1 from RDB$RELATION_FIELDS RF join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
             where RF.RDB$RELATION_NAME = 'CLIENTE' and RF.RDB$FIELD_NAME = 'CEL' and F.RDB$CHARACTER_LENGTH < 12)) then
    execute statement 'alter table CLIENTE alter CEL type varchar(12)';
end^

commit work^

/* New columns filled from the old ones while these still exist; the client code is the ID with leading zeros. */
execute block as
begin
  if (exists(select 1 from VERSAO where ID = 1 and NUMERO >= '1.02')) then
    exit;
  update CLIENTE set CODIGO = lpad(ID, 8, '0') where CODIGO is null;
  if (exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'CGC_CPF')) then
    execute statement 'update CLIENTE set CNPJ_CPF = replace(replace(replace(replace(trim(CGC_CPF), ''.'', ''''), ''-'', ''''), ''/'', ''''), '' '', '''') where CNPJ_CPF is null';
  if (exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'RESPONSAVEL')) then
    execute statement 'update CLIENTE set RESP = RESPONSAVEL where RESP is null';
  if (exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'DDD')) then
    execute statement 'update CLIENTE set TEL_DDD = lpad(right(trim(DDD), 3), 3, '' ''), FAX_DDD = lpad(right(trim(DDD), 3), 3, '' ''), CEL_DDD = lpad(right(trim(DDD), 3), 3, '' '') where TEL_DDD is null and trim(DDD) <> ''''';
  if (exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'OBS')) then
    execute statement 'update CLIENTE set OBSERVACOES = OBS where OBSERVACOES is null';
end^

commit work^

/* Old columns dropped. */
execute block as
begin
  if (exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'CGC_CPF')) then
    execute statement 'alter table CLIENTE drop CGC_CPF';
  if (exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'RESPONSAVEL')) then
    execute statement 'alter table CLIENTE drop RESPONSAVEL';
  if (exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'DDD')) then
    execute statement 'alter table CLIENTE drop DDD';
  if (exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'OBS')) then
    execute statement 'alter table CLIENTE drop OBS';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'CLIENTE_01')) then
    execute statement 'create unique index CLIENTE_01 on CLIENTE (CODIGO)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.02' where ID = 1 and (NUMERO is null or NUMERO < '1.02');

commit work;
