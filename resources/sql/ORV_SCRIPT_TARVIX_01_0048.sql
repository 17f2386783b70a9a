/* TARVIX.SQL 1.48: a work place renamed for its duplicate code gets a number the payroll files can carry */

set TERM ^ ;

/* Version 1.47 kept a client's second place of the same code under the code and its own number
   ("04-117"). The payroll files carry a work place as a number, so such a place would be written as
   0: it takes the client's next free number instead (as wide as the code it repeated), the values
   downloaded for it follow, and the office finds each change in the user log, which the upgrade
   also shows at its end. */
execute block as
  declare variable V_ID integer;
  declare variable V_CLIENTEID integer;
  declare variable V_CODIGO varchar(20);
  declare variable V_NOME varchar(80);
  declare variable V_ORIGEM varchar(20);
  declare variable V_PROXIMO bigint;
  declare variable V_NOVO varchar(20);
  declare variable V_CLIENTE varchar(120);
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.48')) then
    exit;
  for select L.ID, L.CLIENTEID, L.CODIGO, L.LOCAL,
             (select first 1 O.CODIGO from LOCAL O
               where O.CLIENTEID = L.CLIENTEID and O.ID <> L.ID and L.CODIGO starting with O.CODIGO || '-'
                 and (O.CODIGO || '-' || L.ID) starting with L.CODIGO
               order by char_length(O.CODIGO) desc)
      from LOCAL L
      where L.CLIENTEID is not null and L.CODIGO containing '-'
      order by L.CLIENTEID, L.ID
      into :V_ID, :V_CLIENTEID, :V_CODIGO, :V_NOME, :V_ORIGEM do
  begin
    if (V_ORIGEM is not null) then
    begin
      select coalesce(max(cast(CODIGO as bigint)), 0) + 1 from LOCAL
        where CLIENTEID = :V_CLIENTEID and char_length(CODIGO) between 1 and 18 and CODIGO similar to '[0-9]+'
        into :V_PROXIMO;
      V_NOVO = V_PROXIMO;
      if (V_ORIGEM similar to '[0-9]+' and char_length(V_NOVO) < char_length(V_ORIGEM)) then
        V_NOVO = lpad(V_NOVO, char_length(V_ORIGEM), '0');
      update LOCAL set CODIGO = :V_NOVO where ID = :V_ID;
      update MOV_FOL set LOCAL = :V_NOVO where CLIENTEID = :V_CLIENTEID and LOCAL = :V_CODIGO;
      select trim(coalesce(CODIGO, '') || ' ' || coalesce(NOME, '')) from CLIENTE where ID = :V_CLIENTEID
        into :V_CLIENTE;
      insert into USUARIO_LOG (USUARIOID, MODULOID, TABLEID, FORMNAME, TELA, LOG, LOG_TOKEN)
        values ((select first 1 ID from USUARIO order by ID), 8, :V_ID, 'TOrvDBVersion', 'Atualização do banco de dados',
                'Cliente ' || coalesce(:V_CLIENTE, cast(:V_CLIENTEID as varchar(11))) || ', local de trabalho "' || coalesce(:V_NOME, '') ||
                '": código ' || :V_CODIGO || ' renumerado para ' || :V_NOVO || '.',
                '{00000000-0000-0000-0000-000000000000}');
    end
  end
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.48' where ID = 8 and (NUMERO is null or NUMERO < '1.48');

commit work;
