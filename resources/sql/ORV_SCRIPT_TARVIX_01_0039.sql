/* TARVIX.SQL 1.39: user rights index */

set TERM ^ ;

execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'IXC_USUARIO_ROTINA_USUARIO')) then
    execute statement 'create index IXC_USUARIO_ROTINA_USUARIO on USUARIO_ROTINA (USUARIOID)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.39' where ID = 8 and (NUMERO is null or NUMERO < '1.39');

commit work;
