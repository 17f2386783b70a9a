/* TARVIX.SQL 1.17: time of a check-list tick and two taxes */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'PROCESSO_SCRIPT' and RDB$FIELD_NAME = 'CHECK_DATA')) then
    execute statement 'alter table PROCESSO_SCRIPT add CHECK_DATA date';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'PROCESSO_SCRIPT' and RDB$FIELD_NAME = 'CHECK_HORA')) then
    execute statement 'alter table PROCESSO_SCRIPT add CHECK_HORA time';
end^

commit work^

/* The tick takes the server's date and time (merged into the main trigger by the next script). */
execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.17')) then
    exit;
  if (not exists(select 1 from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'TG_PROCESSO_SCRIPT_CHECK')) then
    execute statement 'create trigger TG_PROCESSO_SCRIPT_CHECK for PROCESSO_SCRIPT
  active before insert position 1
  as
  begin
    new.CHECK_DATA = current_date;
    new.CHECK_HORA = current_time;
  end';
end^

commit work^

execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.17')) then
    exit;
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA, MES1, MES2, MES3, MES4, MES5, MES6, MES7, MES8, MES9, MES10, MES11, MES12, AUTORIZA_CALCULO)
    select 23, 'IRRF S/ SALÁRIO', 1, 1, '0561', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', 'S' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 23);
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA, MES1, MES2, MES3, MES4, MES5, MES6, MES7, MES8, MES9, MES10, MES11, MES12, AUTORIZA_CALCULO)
    select 24, 'IRRF S/ PRO-LABORE', 1, 1, '0561', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', 'S' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 24);
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.17' where ID = 8 and (NUMERO is null or NUMERO < '1.17');

commit work;
