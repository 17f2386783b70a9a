/* TARVIX.SQL 1.43: one tax */

set TERM ^ ;

execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.43')) then
    exit;
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA, MES1, MES2, MES3, MES4, MES5, MES6, MES7, MES8, MES9, MES10, MES11, MES12, AUTORIZA_CALCULO)
    select 28, 'DARF CONSOLIDADO', 1, 6, 'DCTFWEB', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', 'N' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 28);
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.43' where ID = 8 and (NUMERO is null or NUMERO < '1.43');

commit work;
