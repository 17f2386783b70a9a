/* TARVIX.SQL 1.25: payroll routine of the portal */

set TERM ^ ;

/* Portal users who held every routine also get the new one. */
execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.25')) then
    exit;
  insert into TARVIX_ROTINA (ID, CTRL_INDEX, CTRL_INDEX_OWNER, NOME, ATIVO)
    select 5, 5, 0, 'ZO Zerure', 1 from RDB$DATABASE
    where not exists (select 1 from TARVIX_ROTINA where ID = 5);
  insert into TARVIX_USUARIO_ROTINA (TARVIX_USUARIOID, TARVIX_ROTINAID, STATUS)
    select U.ID, 5, 1 from TARVIX_USUARIO U
    where (U.TUDO is null or U.TUDO <> 'S')
      and exists (select 1 from TARVIX_USUARIO_ROTINA UR where UR.TARVIX_USUARIOID = U.ID)
      and not exists (select 1 from TARVIX_ROTINA R
                      where R.ID <> 5 and R.ATIVO = 1
                        and not exists (select 1 from TARVIX_USUARIO_ROTINA UR
                                        where UR.TARVIX_USUARIOID = U.ID and UR.TARVIX_ROTINAID = R.ID and UR.STATUS = 1))
      and not exists (select 1 from TARVIX_USUARIO_ROTINA UR
                      where UR.TARVIX_USUARIOID = U.ID and UR.TARVIX_ROTINAID = 5);
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.25' where ID = 8 and (NUMERO is null or NUMERO < '1.25');

commit work;
