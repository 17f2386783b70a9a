/* TARVIX.SQL 1.46: a client's e-Protocols found by the client */

set TERM ^ ;

/* The e-Protocol search of one client reads that client's protocols, over any period, without walking every protocol of the office. */
execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'IDX_PROTOCOLO_CLIENTE')) then
    execute statement 'create index IDX_PROTOCOLO_CLIENTE on PROTOCOLO (CLIENTEID)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.46' where ID = 8 and (NUMERO is null or NUMERO < '1.46');

commit work;
