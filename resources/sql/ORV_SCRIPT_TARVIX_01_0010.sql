/* TARVIX.SQL 1.10: two taxes */

set TERM ^ ;

execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.10')) then
    exit;
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA, MES1, MES2, MES3, MES4, MES5, MES6, MES7, MES8, MES9, MES10, MES11, MES12, AUTORIZA_CALCULO)
    select 21, 'IRPJ - Antecipado ', 1, 1, '2089', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', 'S' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 21);
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA, MES1, MES2, MES3, MES4, MES5, MES6, MES7, MES8, MES9, MES10, MES11, MES12, AUTORIZA_CALCULO)
    select 22, 'Contribuição Social - Antecipado', 1, 1, '2372', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', 'S' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 22);
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.10' where ID = 8 and (NUMERO is null or NUMERO < '1.10');

commit work;
