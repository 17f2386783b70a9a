/* TARVIX.SQL 1.21: invoices on client files, viewer address, invoice routine and corrections */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'ARQUIVO' and RDB$FIELD_NAME = 'FAT_VENCIMENTO')) then
    execute statement 'alter table ARQUIVO add FAT_VENCIMENTO date';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'ARQUIVO' and RDB$FIELD_NAME = 'FAT_NUMERO_FATURA')) then
    execute statement 'alter table ARQUIVO add FAT_NUMERO_FATURA integer';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'ARQUIVO' and RDB$FIELD_NAME = 'FAT_VALOR')) then
    execute statement 'alter table ARQUIVO add FAT_VALOR double precision';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'ARQUIVO' and RDB$FIELD_NAME = 'FAT_FATURAID')) then
    execute statement 'alter table ARQUIVO add FAT_FATURAID integer';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'ANEXO' and RDB$FIELD_NAME = 'LAST_VIEW_IP')) then
    execute statement 'alter table ANEXO add LAST_VIEW_IP varchar(16)';
end^

commit work^

/* Portal users who held every routine also get the new one; titles of the system's taxes */
/* and screen titles of the log (cut before their first " - ") are corrected. */
execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.21')) then
    exit;
  insert into TARVIX_ROTINA (ID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 4, 4, 0, 'Fatura/Boleto', 1 from RDB$DATABASE
    where not exists (select 1 from TARVIX_ROTINA where ID = 4);
  insert into TARVIX_USUARIO_ROTINA (TARVIX_USUARIOID, TARVIX_ROTINAID, STATUS)
    select U.ID, 4, 1 from TARVIX_USUARIO U
    where (U.TUDO is null or U.TUDO <> 'S')
      and exists (select 1 from TARVIX_USUARIO_ROTINA UR where UR.TARVIX_USUARIOID = U.ID)
      and not exists (select 1 from TARVIX_ROTINA R
                      where R.ID <> 4 and R.ATIVO = 1
                        and not exists (select 1 from TARVIX_USUARIO_ROTINA UR
                                        where UR.TARVIX_USUARIOID = U.ID and UR.TARVIX_ROTINAID = R.ID and UR.STATUS = 1))
      and not exists (select 1 from TARVIX_USUARIO_ROTINA UR
                      where UR.TARVIX_USUARIOID = U.ID and UR.TARVIX_ROTINAID = 4);
  update IMPOSTO set TITULO = 'IPI 1o DECENDIO', GRUPO = 1, GUIA = 1 where ID = 1;
  update IMPOSTO set TITULO = 'IPI 2o DECENDIO', GRUPO = 1, GUIA = 1 where ID = 2;
  update IMPOSTO set TITULO = 'IPI 3o DECENDIO', GRUPO = 1, GUIA = 1 where ID = 3;
  update IMPOSTO set TITULO = 'PIS', GRUPO = 1, GUIA = 1 where ID = 4;
  update IMPOSTO set TITULO = 'COFINS', GRUPO = 1, GUIA = 1 where ID = 5;
  update IMPOSTO set TITULO = 'IRPJ', GRUPO = 1, GUIA = 1 where ID = 6;
  update IMPOSTO set TITULO = 'Contribuicao Social', GRUPO = 1, GUIA = 1 where ID = 7;
  update IMPOSTO set TITULO = 'IRPJ - Lucro Real', GRUPO = 1, GUIA = 1 where ID = 8;
  update IMPOSTO set TITULO = 'Contribuicao Social - Lucro Real', GRUPO = 1, GUIA = 1 where ID = 9;
  update IMPOSTO set TITULO = 'Simples', GRUPO = 1, GUIA = 3 where ID = 10;
  update IMPOSTO set TITULO = 'GARE - ICMS', GRUPO = 2, GUIA = 2 where ID = 11;
  update IMPOSTO set TITULO = 'IPI Mensal', GRUPO = 1, GUIA = 1 where ID = 12;
  update IMPOSTO set TITULO = 'ISS', GRUPO = 3, GUIA = 4 where ID = 13;
  update IMPOSTO set TITULO = 'INSS', GRUPO = 1, GUIA = 5 where ID = 14;
  update IMPOSTO set TITULO = 'IPI 1o Quinzena', GRUPO = 1, GUIA = 1 where ID = 15;
  update IMPOSTO set TITULO = 'IPI 2o Quinzena', GRUPO = 1, GUIA = 1 where ID = 16;
  update IMPOSTO set TITULO = 'PIS - Não-Cumulativo', GRUPO = 1, GUIA = 1 where ID = 17;
  update IMPOSTO set TITULO = 'COFINS - Não-Cumulativo', GRUPO = 1, GUIA = 1 where ID = 18;
  update IMPOSTO set TITULO = 'TLIF', GRUPO = 3, GUIA = 4 where ID = 19;
  update IMPOSTO set TITULO = 'TFA', GRUPO = 3, GUIA = 4 where ID = 20;
  update IMPOSTO set TITULO = 'IRPJ - Antecipado ', GRUPO = 1, GUIA = 1 where ID = 21;
  update IMPOSTO set TITULO = 'Contribuição Social - Antecipado', GRUPO = 1, GUIA = 1 where ID = 22;
  update USUARIO_LOG set TELA = substring(TELA from 1 for position(' - ' in TELA) - 1)
    where position(' - ' in TELA) > 0;
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.21' where ID = 8 and (NUMERO is null or NUMERO < '1.21');

commit work;
