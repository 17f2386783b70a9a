/* TARVIX.SQL 1.35: portal user indexes */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'IXC_TARVIX_USUARIO_01')) then
    execute statement 'create index IXC_TARVIX_USUARIO_01 on TARVIX_USUARIO (USUARIO)';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'IXC_TARVIX_USUARIO_ROTINA_01')) then
    execute statement 'create index IXC_TARVIX_USUARIO_ROTINA_01 on TARVIX_USUARIO_ROTINA (TARVIX_USUARIOID)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.35' where ID = 8 and (NUMERO is null or NUMERO < '1.35');

commit work;
