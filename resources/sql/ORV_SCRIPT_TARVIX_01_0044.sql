/* TARVIX.SQL 1.44: captured files index */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'IDX_ARQ_CAPTURA')) then
    execute statement 'create index IDX_ARQ_CAPTURA on ARQUIVO (CLIENTEID, CAPTURA_ENVIADO)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.44' where ID = 8 and (NUMERO is null or NUMERO < '1.44');

commit work;
