/* TARVIX.SQL 1.49: one tax and one user per authorisation group, whichever workstation ticks them */

set TERM ^ ;

/* A tax or user ticked twice before the keys keeps its first row: the others say nothing more. */
execute block as
begin
  if (not exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'UNQ_GRUPO_AUT_IMP')) then
    delete from GRUPO_AUT_IMP G where exists (select 1 from GRUPO_AUT_IMP F where F.GRUPO_AUTID = G.GRUPO_AUTID and F.IMPOSTOID = G.IMPOSTOID and F.ID < G.ID);
  if (not exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'UNQ_GRUPO_AUT_USU')) then
    delete from GRUPO_AUT_USU G where exists (select 1 from GRUPO_AUT_USU F where F.GRUPO_AUTID = G.GRUPO_AUTID and F.USUARIOID = G.USUARIOID and F.ID < G.ID);
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'UNQ_GRUPO_AUT_IMP')) then
    execute statement 'alter table GRUPO_AUT_IMP add constraint UNQ_GRUPO_AUT_IMP unique (GRUPO_AUTID, IMPOSTOID)';
  if (not exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'UNQ_GRUPO_AUT_USU')) then
    execute statement 'alter table GRUPO_AUT_USU add constraint UNQ_GRUPO_AUT_USU unique (GRUPO_AUTID, USUARIOID)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.49' where ID = 8 and (NUMERO is null or NUMERO < '1.49');

commit work;
