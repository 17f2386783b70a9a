/* TARVIX.SQL 1.46: e-Protocols found by their client and by their month */

set TERM ^ ;

/* The e-Protocol search of one client reads that client's protocols, over any period, without walking every protocol of the office. */
execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'IDX_PROTOCOLO_CLIENTE')) then
    execute statement 'create index IDX_PROTOCOLO_CLIENTE on PROTOCOLO (CLIENTEID)';
end^

commit work^

/* The movement upload lists the e-Protocols of a month, read by the month. */
execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'IDX_PROTOCOLO_REFERENCIA')) then
    execute statement 'create index IDX_PROTOCOLO_REFERENCIA on PROTOCOLO (ANOREFERENCIA, MESREFERENCIA)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.46' where ID = 8 and (NUMERO is null or NUMERO < '1.46');

commit work;
