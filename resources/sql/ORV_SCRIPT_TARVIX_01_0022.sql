/* TARVIX.SQL 1.22: two taxes */

set TERM ^ ;

execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.22')) then
    exit;
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA, MES1, MES2, MES3, MES4, MES5, MES6, MES7, MES8, MES9, MES10, MES11, MES12, AUTORIZA_CALCULO)
    select 25, 'Contr. Prev. S/Rec. Bruta Serviços', 1, 1, '2985', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', 'S' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 25);
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA, MES1, MES2, MES3, MES4, MES5, MES6, MES7, MES8, MES9, MES10, MES11, MES12, AUTORIZA_CALCULO)
    select 26, 'Contr. Prev. S/Rec. Bruta Indústria', 1, 1, '2991', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', 'S' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 26);
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.22' where ID = 8 and (NUMERO is null or NUMERO < '1.22');

commit work;
