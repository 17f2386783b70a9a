/* TARVIX.SQL 1.46: one tick per check-list item of a process */

set TERM ^ ;

/* An item ticked on two workstations at once was stored twice: the later tick goes, and with it the automatic progress entry it wrote. */
execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.46')) then
    exit;
  delete from PROCESSO_SCRIPT P
    where exists (select 1 from PROCESSO_SCRIPT Q
                  where Q.PROCESSOID = P.PROCESSOID and Q.PROC_SCRIPTID = P.PROC_SCRIPTID and Q.ID < P.ID);
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'UNQ_PROCESSO_SCRIPT_ITEM')) then
    execute statement 'alter table PROCESSO_SCRIPT add constraint UNQ_PROCESSO_SCRIPT_ITEM unique (PROCESSOID, PROC_SCRIPTID)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.46' where ID = 8 and (NUMERO is null or NUMERO < '1.46');

commit work;
