/* TARVIX.SQL 1.18: one insert trigger for check-list ticks */

set TERM ^ ;

create or alter trigger TG_PROCESSO_SCRIPT for PROCESSO_SCRIPT
active before insert position 0
as
declare variable AUTOMATICO char(1);
declare variable ANDAMENTO varchar(255);
declare variable TP_ANDAMENTO integer;
begin
  if (new.ID is null) then
    new.ID = gen_id(GEN_PROCESSO_SCRIPT_ID, 1);
  new.CHECK_DATA = current_date;
  new.CHECK_HORA = current_time;
  select PS.DESCRICAO_AUTOMATICO, PS.DESCRICAO_ANDAMENTO, PS.DESCRICAO_TP_ANDAMENTO
    from PROC_SCRIPT PS
    where PS.ID = new.PROC_SCRIPTID
    into :AUTOMATICO, :ANDAMENTO, :TP_ANDAMENTO;
  if (AUTOMATICO = 'S') then
  begin
    new.PROCESSO_EVEID = gen_id(GEN_PROCESSO_EVE_ID, 1);
    insert into PROCESSO_EVE (ID, PROCESSOID, USUARIOID, DATA, DESCRICAO, TIPO_EVENTO, ENVIAR_WEB)
      values (new.PROCESSO_EVEID, new.PROCESSOID, new.USUARIOID, current_date, :ANDAMENTO, :TP_ANDAMENTO, 'S');
  end
end^

commit work^

execute block as
begin
  if (exists(select 1 from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'TG_PROCESSO_SCRIPT_CHECK')) then
    execute statement 'drop trigger TG_PROCESSO_SCRIPT_CHECK';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.18' where ID = 8 and (NUMERO is null or NUMERO < '1.18');

commit work;
