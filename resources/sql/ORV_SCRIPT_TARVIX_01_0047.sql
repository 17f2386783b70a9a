/* TARVIX.SQL 1.47: one work place per code of a client; the user log's screens found without reading the log; a file's clients counted and the last process found by an index; why a synchronisation failed */

set TERM ^ ;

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

/* The user log's screens of a module, listed one title at a time through the module's titles in order. */
execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'IDX_USUARIO_LOG_MODULO_TELA')) then
    execute statement 'create index IDX_USUARIO_LOG_MODULO_TELA on USUARIO_LOG (MODULOID, TELA)';
end^

commit work^

/* The titles written by older versions with a suffix after a blank, hyphen and blank, found without reading the rest of the log. */
execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'IDX_USUARIO_LOG_TELA_SUFIXO')) then
    execute statement 'create index IDX_USUARIO_LOG_TELA_SUFIXO on USUARIO_LOG computed by (position('' - '' in TELA))';
end^

commit work^

/* The distinct screen titles of a module's log in order, each found from the one before through the index of the module's titles: as many steps as titles, however long the log. Each step goes past the title before it, so the walk ends: a title the bound reaches that does not sort after the one before (a window title never ends in characters below the blank) gives way to the next by the exact comparison. */
create or alter procedure USUARIO_LOG_TELAS (MODULO integer)
returns (TELA varchar(255))
as
declare variable PROXIMA varchar(255);
begin
  select min(L.TELA) from USUARIO_LOG L where L.MODULOID = :MODULO into :TELA;
  while (TELA is not null) do
  begin
    suspend;
    select min(L.TELA) from USUARIO_LOG L where L.MODULOID = :MODULO and L.TELA >= :TELA || ascii_char(1) into :PROXIMA;
    if (PROXIMA is not null and PROXIMA <= TELA) then
      select min(L.TELA) from USUARIO_LOG L where L.MODULOID = :MODULO and L.TELA > :TELA into :PROXIMA;
    TELA = PROXIMA;
  end
end^

commit work^

/* The files sent to many clients count each file's clients by the attachment they share. */
execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'IDX_ANEXO_PAI')) then
    execute statement 'create index IDX_ANEXO_PAI on ANEXO (PAI_ANEXOID)';
end^

commit work^

/* The processes' report starts from the last process, found at the end of a descending index. */
execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'IDX_PROCESSO_ID_DESC')) then
    execute statement 'create descending index IDX_PROCESSO_ID_DESC on PROCESSO (ID)';
end^

commit work^

/* Why a portal synchronisation failed, kept with the stamp of its start for every workstation and every later start of the program. */
execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'SINC' and RDB$FIELD_NAME = 'MOTIVO_FALHA')) then
    execute statement 'alter table SINC add MOTIVO_FALHA varchar(500)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.47' where ID = 8 and (NUMERO is null or NUMERO < '1.47');

commit work;
