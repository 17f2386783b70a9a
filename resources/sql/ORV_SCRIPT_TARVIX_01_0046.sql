/* TARVIX.SQL 1.46: e-Protocols found by their client and by their month; one work place per code of a client */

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

/* A client's work place codes are unique, whichever workstation adds them. A code given twice
   before the key keeps its first place; each later one is kept with its number after the code
   ("04-17"), so that the office sees both and no place is lost. */
execute block as
  declare variable V_ID integer;
  declare variable V_CLIENTEID integer;
  declare variable V_CODIGO varchar(20);
  declare variable P_CLIENTEID integer;
  declare variable P_CODIGO varchar(20);
begin
  if (exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'UNQ_LOCAL_CODIGO')) then
    exit;
  for select ID, CLIENTEID, CODIGO from LOCAL
      where CLIENTEID is not null and CODIGO is not null
      order by CLIENTEID, CODIGO, ID
      into :V_ID, :V_CLIENTEID, :V_CODIGO do
  begin
    if (V_CLIENTEID = P_CLIENTEID and V_CODIGO = P_CODIGO) then
      update LOCAL set CODIGO = substring(:V_CODIGO || '-' || :V_ID from 1 for 20) where ID = :V_ID;
    P_CLIENTEID = V_CLIENTEID;
    P_CODIGO = V_CODIGO;
  end
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'UNQ_LOCAL_CODIGO')) then
    execute statement 'alter table LOCAL add constraint UNQ_LOCAL_CODIGO unique (CLIENTEID, CODIGO)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.46' where ID = 8 and (NUMERO is null or NUMERO < '1.46');

commit work;
