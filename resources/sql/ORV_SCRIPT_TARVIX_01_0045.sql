/* TARVIX.SQL 1.45: client documents, and what the program uses that no earlier script created */

set TERM ^ ;

/* The client's documents for recognising its files (a JSON array). */
execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'DOC_RECONHECIMENTO')) then
    execute statement 'alter table CLIENTE add DOC_RECONHECIMENTO blob sub_type text segment size 80';
end^

commit work^

/* Client columns the importers and the client lookup name. */
execute block as
begin
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'IMP_NF')) then
    execute statement 'alter table CLIENTE add IMP_NF char(1)';
  if (not exists(select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'CLIENTE' and RDB$FIELD_NAME = 'INSS_RETIDO')) then
    execute statement 'alter table CLIENTE add INSS_RETIDO char(1)';
end^

commit work^

/* Portal passwords are stored enciphered: room for the cipher's text form. */
execute block as
begin
  if (exists(select 1 from RDB$RELATION_FIELDS RF join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE
             where RF.RDB$RELATION_NAME = 'TARVIX_USUARIO' and RF.RDB$FIELD_NAME = 'SENHA' and F.RDB$CHARACTER_LENGTH < 128)) then
    execute statement 'alter table TARVIX_USUARIO alter SENHA type varchar(128)';
end^

commit work^

/* Invoices whose withheld IRRF and PCC were already imported. */
execute block as
begin
  if (not exists(select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'CUSTOM_RETENCAO')) then
    execute statement 'create table CUSTOM_RETENCAO (
      NUMERO_NFSE integer,
      IRRF_IMPOSTO_DISPONIVELID integer,
      PCC_IMPOSTO_DISPONIVELID integer)';
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'IDX_CUSTOM_RETENCAO_NFSE')) then
    execute statement 'create index IDX_CUSTOM_RETENCAO_NFSE on CUSTOM_RETENCAO (NUMERO_NFSE)';
end^

commit work^

/* The imported taxes of a client and month, as every movement import looks them up. */
execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'IDX_IPD_CLIENTE_REF')) then
    execute statement 'create index IDX_IPD_CLIENTE_REF on IMPOSTO_DISPONIVEL (CLIENTEID, ANOREFERENCIA, MESREFERENCIA)';
end^

commit work^

/* The withheld taxes the invoice import looks up by revenue code. */
execute block as
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.45')) then
    exit;
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA, MES1, MES2, MES3, MES4, MES5, MES6, MES7, MES8, MES9, MES10, MES11, MES12, AUTORIZA_CALCULO)
    select 29, 'IRRF', 1, 1, '1708', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', 'N' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 29 or CODIGO_RECEITA = '1708');
  insert into IMPOSTO (ID, TITULO, GRUPO, GUIA, CODIGO_RECEITA, MES1, MES2, MES3, MES4, MES5, MES6, MES7, MES8, MES9, MES10, MES11, MES12, AUTORIZA_CALCULO)
    select 30, 'PCC', 1, 1, '5952', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', '1', 'N' from RDB$DATABASE
    where not exists (select 1 from IMPOSTO where ID = 30 or CODIGO_RECEITA = '5952');
end^

commit work^

/* An item ticked on two workstations at once was stored twice: the later tick goes, and with it the automatic progress entry it wrote. */
/* Each of these clean-ups reads its table once in key order and drops a row equal to the one before it: an office's years of rows take time in proportion to their number, with or without an index on the key. */
execute block as
  declare variable V_ID type of column PROCESSO_SCRIPT.ID;
  declare variable V_PROCESSOID type of column PROCESSO_SCRIPT.PROCESSOID;
  declare variable P_PROCESSOID type of column PROCESSO_SCRIPT.PROCESSOID;
  declare variable V_PROC_SCRIPTID type of column PROCESSO_SCRIPT.PROC_SCRIPTID;
  declare variable P_PROC_SCRIPTID type of column PROCESSO_SCRIPT.PROC_SCRIPTID;
begin
  if (exists(select 1 from VERSAO where ID = 8 and NUMERO >= '1.45')) then
    exit;
  for select ID, PROCESSOID, PROC_SCRIPTID from PROCESSO_SCRIPT order by PROCESSOID, PROC_SCRIPTID, ID
      into :V_ID, :V_PROCESSOID, :V_PROC_SCRIPTID do
  begin
    if (V_PROCESSOID = P_PROCESSOID and V_PROC_SCRIPTID = P_PROC_SCRIPTID) then
      delete from PROCESSO_SCRIPT where ID = :V_ID;
    P_PROCESSOID = V_PROCESSOID;
    P_PROC_SCRIPTID = V_PROC_SCRIPTID;
  end
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'UNQ_PROCESSO_SCRIPT_ITEM')) then
    execute statement 'alter table PROCESSO_SCRIPT add constraint UNQ_PROCESSO_SCRIPT_ITEM unique (PROCESSOID, PROC_SCRIPTID)';
end^

commit work^

/* A portal user allowed on two workstations at once was linked twice to the protocol: the later link goes, while the key is missing. */
execute block as
  declare variable V_ID type of column PROTOCOLO_USUARIO.ID;
  declare variable V_PROTOCOLOID type of column PROTOCOLO_USUARIO.PROTOCOLOID;
  declare variable P_PROTOCOLOID type of column PROTOCOLO_USUARIO.PROTOCOLOID;
  declare variable V_TARVIX_USUARIOID type of column PROTOCOLO_USUARIO.TARVIX_USUARIOID;
  declare variable P_TARVIX_USUARIOID type of column PROTOCOLO_USUARIO.TARVIX_USUARIOID;
begin
  if (exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'UNQ_PROTOCOLO_USUARIO')) then
    exit;
  for select ID, PROTOCOLOID, TARVIX_USUARIOID from PROTOCOLO_USUARIO order by PROTOCOLOID, TARVIX_USUARIOID, ID
      into :V_ID, :V_PROTOCOLOID, :V_TARVIX_USUARIOID do
  begin
    if (V_PROTOCOLOID = P_PROTOCOLOID and V_TARVIX_USUARIOID = P_TARVIX_USUARIOID) then
      delete from PROTOCOLO_USUARIO where ID = :V_ID;
    P_PROTOCOLOID = V_PROTOCOLOID;
    P_TARVIX_USUARIOID = V_TARVIX_USUARIOID;
  end
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'UNQ_PROTOCOLO_USUARIO')) then
    execute statement 'alter table PROTOCOLO_USUARIO add constraint UNQ_PROTOCOLO_USUARIO unique (PROTOCOLOID, TARVIX_USUARIOID)';
end^

commit work^

/* A file given to the same user on two workstations at once was linked twice: the later link goes, while the key is missing. */
execute block as
  declare variable V_ID type of column ARQUIVO_USUARIO.ID;
  declare variable V_ARQUIVOID type of column ARQUIVO_USUARIO.ARQUIVOID;
  declare variable P_ARQUIVOID type of column ARQUIVO_USUARIO.ARQUIVOID;
  declare variable V_TARVIX_USUARIOID type of column ARQUIVO_USUARIO.TARVIX_USUARIOID;
  declare variable P_TARVIX_USUARIOID type of column ARQUIVO_USUARIO.TARVIX_USUARIOID;
begin
  if (exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'UNQ_ARQUIVO_USUARIO')) then
    exit;
  for select ID, ARQUIVOID, TARVIX_USUARIOID from ARQUIVO_USUARIO order by ARQUIVOID, TARVIX_USUARIOID, ID
      into :V_ID, :V_ARQUIVOID, :V_TARVIX_USUARIOID do
  begin
    if (V_ARQUIVOID = P_ARQUIVOID and V_TARVIX_USUARIOID = P_TARVIX_USUARIOID) then
      delete from ARQUIVO_USUARIO where ID = :V_ID;
    P_ARQUIVOID = V_ARQUIVOID;
    P_TARVIX_USUARIOID = V_TARVIX_USUARIOID;
  end
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'UNQ_ARQUIVO_USUARIO')) then
    execute statement 'alter table ARQUIVO_USUARIO add constraint UNQ_ARQUIVO_USUARIO unique (ARQUIVOID, TARVIX_USUARIOID)';
end^

commit work^

/* A group given its date of a month on two workstations at once had two dates: the one saved last stays, while the key is missing. */
execute block as
  declare variable V_ID type of column VENCIMENTO_CAE.ID;
  declare variable V_CODIGO_GRUPO_CAE type of column VENCIMENTO_CAE.CODIGO_GRUPO_CAE;
  declare variable P_CODIGO_GRUPO_CAE type of column VENCIMENTO_CAE.CODIGO_GRUPO_CAE;
  declare variable V_MESREFERENCIA type of column VENCIMENTO_CAE.MESREFERENCIA;
  declare variable P_MESREFERENCIA type of column VENCIMENTO_CAE.MESREFERENCIA;
  declare variable V_ANOREFERENCIA type of column VENCIMENTO_CAE.ANOREFERENCIA;
  declare variable P_ANOREFERENCIA type of column VENCIMENTO_CAE.ANOREFERENCIA;
begin
  if (exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'UNQ_VENCIMENTO_CAE')) then
    exit;
  for select ID, CODIGO_GRUPO_CAE, MESREFERENCIA, ANOREFERENCIA from VENCIMENTO_CAE order by CODIGO_GRUPO_CAE, MESREFERENCIA, ANOREFERENCIA, ID desc
      into :V_ID, :V_CODIGO_GRUPO_CAE, :V_MESREFERENCIA, :V_ANOREFERENCIA do
  begin
    if (V_CODIGO_GRUPO_CAE = P_CODIGO_GRUPO_CAE and V_MESREFERENCIA = P_MESREFERENCIA and V_ANOREFERENCIA = P_ANOREFERENCIA) then
      delete from VENCIMENTO_CAE where ID = :V_ID;
    P_CODIGO_GRUPO_CAE = V_CODIGO_GRUPO_CAE;
    P_MESREFERENCIA = V_MESREFERENCIA;
    P_ANOREFERENCIA = V_ANOREFERENCIA;
  end
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'UNQ_VENCIMENTO_CAE')) then
    execute statement 'alter table VENCIMENTO_CAE add constraint UNQ_VENCIMENTO_CAE unique (CODIGO_GRUPO_CAE, ANOREFERENCIA, MESREFERENCIA)';
end^

commit work^

execute block as
  declare variable V_ID type of column VENCIMENTO_ISS.ID;
  declare variable V_CODIGO_GRUPO_ISS type of column VENCIMENTO_ISS.CODIGO_GRUPO_ISS;
  declare variable P_CODIGO_GRUPO_ISS type of column VENCIMENTO_ISS.CODIGO_GRUPO_ISS;
  declare variable V_MESREFERENCIA type of column VENCIMENTO_ISS.MESREFERENCIA;
  declare variable P_MESREFERENCIA type of column VENCIMENTO_ISS.MESREFERENCIA;
  declare variable V_ANOREFERENCIA type of column VENCIMENTO_ISS.ANOREFERENCIA;
  declare variable P_ANOREFERENCIA type of column VENCIMENTO_ISS.ANOREFERENCIA;
begin
  if (exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'UNQ_VENCIMENTO_ISS')) then
    exit;
  for select ID, CODIGO_GRUPO_ISS, MESREFERENCIA, ANOREFERENCIA from VENCIMENTO_ISS order by CODIGO_GRUPO_ISS, MESREFERENCIA, ANOREFERENCIA, ID desc
      into :V_ID, :V_CODIGO_GRUPO_ISS, :V_MESREFERENCIA, :V_ANOREFERENCIA do
  begin
    if (V_CODIGO_GRUPO_ISS = P_CODIGO_GRUPO_ISS and V_MESREFERENCIA = P_MESREFERENCIA and V_ANOREFERENCIA = P_ANOREFERENCIA) then
      delete from VENCIMENTO_ISS where ID = :V_ID;
    P_CODIGO_GRUPO_ISS = V_CODIGO_GRUPO_ISS;
    P_MESREFERENCIA = V_MESREFERENCIA;
    P_ANOREFERENCIA = V_ANOREFERENCIA;
  end
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'UNQ_VENCIMENTO_ISS')) then
    execute statement 'alter table VENCIMENTO_ISS add constraint UNQ_VENCIMENTO_ISS unique (CODIGO_GRUPO_ISS, ANOREFERENCIA, MESREFERENCIA)';
end^

commit work^

/* A group's links go with the group: links of groups already gone are removed first. */
execute block as
begin
  if (exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'FK_GRUPO_AUT_IMP_GRUPO')) then
    exit;
  delete from GRUPO_AUT_IMP L
    where not exists (select 1 from GRUPO_AUT G where G.ID = L.GRUPO_AUTID);
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'FK_GRUPO_AUT_IMP_GRUPO')) then
    execute statement 'alter table GRUPO_AUT_IMP add constraint FK_GRUPO_AUT_IMP_GRUPO foreign key (GRUPO_AUTID) references GRUPO_AUT (ID) on update cascade on delete cascade';
end^

commit work^

/* A group's links go with the group: links of groups already gone are removed first. */
execute block as
begin
  if (exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'FK_GRUPO_AUT_USU_GRUPO')) then
    exit;
  delete from GRUPO_AUT_USU L
    where not exists (select 1 from GRUPO_AUT G where G.ID = L.GRUPO_AUTID);
end^

commit work^

execute block as
begin
  if (not exists(select 1 from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'FK_GRUPO_AUT_USU_GRUPO')) then
    execute statement 'alter table GRUPO_AUT_USU add constraint FK_GRUPO_AUT_USU_GRUPO foreign key (GRUPO_AUTID) references GRUPO_AUT (ID) on update cascade on delete cascade';
end^

commit work^

/* The month's check of taxes finds each client's configured tax by its client and tax. */
execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'IDX_CLIENTE_IMPOSTO_CLIENTE')) then
    execute statement 'create index IDX_CLIENTE_IMPOSTO_CLIENTE on CLIENTE_IMPOSTO (CLIENTEID, IMPOSTOID)';
end^

commit work^

/* The clients configured for a tax due in the month, found by the tax. */
execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'IDX_CLIENTE_IMPOSTO_IMPOSTO')) then
    execute statement 'create index IDX_CLIENTE_IMPOSTO_IMPOSTO on CLIENTE_IMPOSTO (IMPOSTOID)';
end^

commit work^

/* A month's authorised taxes of every client, read by the month. */
execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'IDX_IPD_REFERENCIA')) then
    execute statement 'create index IDX_IPD_REFERENCIA on IMPOSTO_DISPONIVEL (ANOREFERENCIA, MESREFERENCIA)';
end^

commit work^

/* A client's portal users, counted for each protocol the search lists. */
execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'IDX_TARVIX_USUARIO_CLIENTE')) then
    execute statement 'create index IDX_TARVIX_USUARIO_CLIENTE on TARVIX_USUARIO (CLIENTEID)';
end^

commit work^

/* The e-Protocols issued since a day, read by their date of issue. */
execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'IDX_PROTOCOLO_EMISSAO')) then
    execute statement 'create index IDX_PROTOCOLO_EMISSAO on PROTOCOLO (EMISSAO)';
end^

commit work^

/* The taxes cancelled from the protocols of a month, read by the month. */
execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'IDX_IMPOSTO_CANCELADO_REF')) then
    execute statement 'create index IDX_IMPOSTO_CANCELADO_REF on IMPOSTO_CANCELADO (REFERENCIA)';
end^

commit work^

/* The user action log of a period, read by its dates. */
execute block as
begin
  if (not exists(select 1 from RDB$INDICES where RDB$INDEX_NAME = 'IDX_USUARIO_LOG_DATA')) then
    execute statement 'create index IDX_USUARIO_LOG_DATA on USUARIO_LOG (DATA, HORA)';
end^

commit work^

set TERM ; ^

update VERSAO set NUMERO = '1.45' where ID = 8 and (NUMERO is null or NUMERO < '1.45');

commit work;
