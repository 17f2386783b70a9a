/* TARVIX.SQL 1.23: processes follow their type and client; one tax */

set TERM ^ ;

execute block as
begin
  if (exists(select 1 from RDB$REF_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'FK_PROCESSO_PROC'
             and (RDB$UPDATE_RULE <> 'CASCADE' or RDB$DELETE_RULE <> 'CASCADE'))) then
    execute statement 'alter table PROCESSO drop constraint FK_PROCESSO_PROC';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'FK_PROCESSO_PROC')) then
    execute statement 'alter table PROCESSO add constraint FK_PROCESSO_PROC foreign key (PROCID) references PROC (ID) on update cascade on delete cascade';
end^

commit work^

execute block as
begin
  if (exists(select 1 from RDB$REF_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'FK_PROCESSO_CLIENTE'
             and (RDB$UPDATE_RULE <> 'CASCADE' or RDB$DELETE_RULE <> 'CASCADE'))) then
    execute statement 'alter table PROCESSO drop constraint FK_PROCESSO_CLIENTE';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'FK_PROCESSO_CLIENTE')) then
    execute statement 'alter table PROCESSO add constraint FK_PROCESSO_CLIENTE foreign key (CLIENTEID) references CLIENTE (ID) on update cascade on delete cascade';
end^

commit work^

execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.23')) then
    exit;
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA, MES1, MES2, MES3, MES4, MES5, MES6, MES7, MES8, MES9, MES10, MES11, MES12, AUTORIZA_CALCULO)
    select 27, 'ICMS Substituição Tributária', 2, 2, '146-6', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', 'S' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 27);
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.23' where ID = 8 and (NUMERO is null or NUMERO < '1.23');

commit work;
