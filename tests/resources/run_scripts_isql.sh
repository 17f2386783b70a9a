#!/usr/bin/env bash
# Developer aid: runs the office database scripts (resources/sql) with isql-fb on fresh embedded
# databases and checks that they build the schema, that a second run of every script changes
# nothing, and that a script stopped half-way can simply be run again.
#
#   tests/resources/run_scripts_isql.sh [--keep]
#
# The scripts are UTF-8 in the repository; isql gets them converted to Windows-1252, as the program's
# own runner does. Needs isql-fb, gfix and iconv. Exit status 0 when every check passes.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
sqldir="$(cd "$here/../../resources/sql" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/tarvix-sql.XXXXXX")"
chmod 700 "$work"
keep=0
[ "${1:-}" = "--keep" ] && keep=1
cleanup() { if [ "$keep" -eq 0 ]; then rm -rf "$work"; else echo "Arquivos mantidos em $work"; fi; }
trap cleanup EXIT

export ISC_USER=SYSDBA
failures=0
fail() { echo "FALHOU: $*"; failures=$((failures + 1)); }

scripts=()
for f in "$sqldir"/ORV_SCRIPT_COMMON_01_*.sql; do scripts+=("$f"); done
for f in "$sqldir"/ORV_SCRIPT_TARVIX_01_*.sql; do scripts+=("$f"); done
[ "${#scripts[@]}" -eq 58 ] || fail "esperados 58 scripts, encontrados ${#scripts[@]}"

create_db() {
  rm -f "$1"
  printf "create database '%s' user 'SYSDBA' page_size 4096 default character set WIN1252;\n" "$1" >"$work/create.sql"
  isql-fb -q -i "$work/create.sql" >/dev/null
  # A throw-away database needs no synchronous writes; this makes the many commits fast.
  gfix -user SYSDBA -write async "$1"
}

# isql with bail-on-error; any error text in the output counts as a failure too.
run_sql() { # db file(utf-8)
  local db="$1" src="$2" conv="$work/conv.sql" out="$work/out.txt"
  iconv -f UTF-8 -t WINDOWS-1252 "$src" >"$conv"
  if ! isql-fb -q -b -m -ch WIN1252 "$db" -i "$conv" >"$out" 2>&1 || grep -q "Statement failed\|SQLSTATE" "$out"; then
    echo "--- $(basename "$src")"; cat "$out"; return 1
  fi
}

query() { # db sql(utf-8) -> output (utf-8)
  printf "%s\n" "$2" | iconv -f UTF-8 -t WINDOWS-1252 >"$work/q.sql"
  isql-fb -q -m -ch WIN1252 "$1" -i "$work/q.sql" | iconv -f WINDOWS-1252 -t UTF-8
}

# Metadata and every row of every table, for comparing two states of a database.
snapshot() { # db out
  isql-fb -x -ch WIN1252 "$1" 2>&1 | grep -vi "^create database\|^/\* .*create database" >"$2.ddl"
  local tables gens sql
  tables=$(query "$1" "set heading off; select trim(RDB\$RELATION_NAME) from RDB\$RELATIONS where RDB\$SYSTEM_FLAG = 0 order by 1;" | tr -d ' ' | grep -v '^$')
  gens=$(query "$1" "set heading off; select trim(RDB\$GENERATOR_NAME) from RDB\$GENERATORS where RDB\$SYSTEM_FLAG = 0 order by 1;" | tr -d ' ' | grep -v '^$')
  sql="set list on; set blob all;"
  for t in $tables; do sql="$sql select '$t' as TABELA, T.* from $t T order by 2;"; done
  for g in $gens; do sql="$sql select '$g' as GERADOR, gen_id($g, 0) as VALOR from RDB\$DATABASE;"; done
  query "$1" "$sql" >"$2.data"
}

expect() { # description db sql expected-output(trimmed, one line)
  local got
  got=$(query "$2" "set heading off; $3" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
  [ "$got" = "$4" ] || fail "$1: esperado [$4], obtido [$got]"
}

echo "1. Banco novo: todos os scripts em ordem"
db="$work/novo.fdb"
create_db "$db"
for f in "${scripts[@]}"; do
  run_sql "$db" "$f" || { fail "$(basename "$f") na primeira execução"; break; }
  # A client written before the client layout changed must come through the migration.
  if [ "$(basename "$f")" = "ORV_SCRIPT_COMMON_01_0001.sql" ]; then
    printf "%s\n" "insert into CLIENTE (NOME, TIPOPESSOA, CGC_CPF, RESPONSAVEL, DDD, TELEFONE, CELULAR, OBS) values ('CLIENTE ANTIGO', 2, '12.345.678/0001-95', 'JOÃO', '11', '5555-1234', '9999-0000', 'observação');" "commit;" >"$work/fixture.sql"
    run_sql "$db" "$work/fixture.sql" || fail "cliente antigo"
  fi
done

echo "2. Conteúdo do banco criado"
expect "VERSAO" "$db" "select ID, SCRIPT, NUMERO from VERSAO order by ID;" "1 COMMON.SQL 1.10 8 TARVIX.SQL 1.48"
expect "módulos" "$db" "select ID, MODULO from MODULO order by ID;" "3 USUÁRIOS 8 TARVIX"
expect "administrador" "$db" "select ID, USUARIO, '[' || SENHA || ']', PRIMEIRO_NOME, ULTIMO_NOME, SUPERVISOR, SUPERVISORID from USUARIO;" "1 ADMIN [] Administrador Sistema T 1"
expect "módulos do administrador" "$db" "select USUARIOID, MODULOID, TUDO from USUARIO_MODULO order by 2;" "1 3 S 1 8 S"
expect "login do administrador no módulo 8" "$db" \
  "select U.ID from USUARIO U where (U.USUARIO = 'ADMIN') and ((select count(UM.USUARIOID) from USUARIO_MODULO UM where UM.USUARIOID = U.ID and UM.MODULOID = 8) >= 1) and (((select count(UM2.USUARIOID) from USUARIO_MODULO UM2 where UM2.USUARIOID = U.SUPERVISORID and UM2.MODULOID = 8) >= 1) or (U.SUPERVISORID = 1));" "1"
expect "impostos" "$db" "select count(*), sum(ID), max(ID), gen_id(GEN_IMPOSTO_ID, 0) from IMPOSTO;" "30 465 30 99"
expect "imposto 22" "$db" "select TITULO from IMPOSTO where ID = 22;" "Contribuição Social - Antecipado"
expect "IRPJ trimestral" "$db" "select MES1||MES2||MES3||MES4||MES5||MES6||MES7||MES8||MES9||MES10||MES11||MES12, AUTORIZA_CALCULO from IMPOSTO where ID = 6;" "001001001001 S"
expect "autoriza cálculo" "$db" "select cast(list(ID) as varchar(200)) from (select ID from IMPOSTO where AUTORIZA_CALCULO = 'N' order by ID);" "8,9,13,19,20,28,29,30"
expect "meses" "$db" "select count(*) from IMPOSTO where MES1 is null or MES12 is null or AUTORIZA_CALCULO is null;" "0"
expect "IRRF e PCC" "$db" "select CODIGO_RECEITA from IMPOSTO where CODIGO_RECEITA in ('1708', '5952') order by 1;" "1708 5952"
expect "rotinas" "$db" "select count(*), sum(CTRL_INDEX), min(MODULOID), max(MODULOID), min(ATIVO) from ROTINA;" "27 513 8 8 1"
expect "rotina 17" "$db" "select NOME from ROTINA where CTRL_INDEX = 17;" "Configuração Clientes"
expect "rotinas do portal" "$db" "select cast(list(NOME, '|') as varchar(200)) from (select NOME from TARVIX_ROTINA order by ID);" "Impostos|Arquivos|Processos|Fatura/Boleto|ZO Zerure"
expect "eventos" "$db" "select count(*), count(CODIGO), sum(PRIORIDADE) from EVENTO_FOLHA;" "39 0 4120"
expect "evento acentuado" "$db" "select count(*) from EVENTO_FOLHA where DESCRICAO = 'MENSALIDADE SINDICATO (SÓCIOS)';" "1"
expect "tipos de processo" "$db" "select count(*), gen_id(GEN_PROC_ID, 0) from PROC;" "4 4"
expect "um visto por item do check list" "$db" "select RDB\$CONSTRAINT_TYPE from RDB\$RELATION_CONSTRAINTS where RDB\$CONSTRAINT_NAME = 'UNQ_PROCESSO_SCRIPT_ITEM';" "UNIQUE"
expect "um vínculo por usuário do e-Protocolo" "$db" "select RDB\$CONSTRAINT_TYPE from RDB\$RELATION_CONSTRAINTS where RDB\$CONSTRAINT_NAME = 'UNQ_PROTOCOLO_USUARIO';" "UNIQUE"
expect "um vínculo por usuário do arquivo e uma data por grupo e mês" "$db" "select count(*) from RDB\$RELATION_CONSTRAINTS where RDB\$CONSTRAINT_TYPE = 'UNIQUE' and RDB\$CONSTRAINT_NAME in ('UNQ_ARQUIVO_USUARIO', 'UNQ_VENCIMENTO_CAE', 'UNQ_VENCIMENTO_ISS');" "3"
expect "cliente migrado" "$db" "select CODIGO, CNPJ_CPF, RESP, '[' || TEL_DDD || ']', TEL, CEL, cast(OBSERVACOES as varchar(100)) from CLIENTE;" "00000001 12345678000195 JOÃO [ 11] 5555-1234 9999-0000 observação"
expect "colunas antigas" "$db" "select count(*) from RDB\$RELATION_FIELDS where RDB\$RELATION_NAME = 'CLIENTE' and RDB\$FIELD_NAME in ('CGC_CPF', 'RESPONSAVEL', 'DDD', 'OBS', 'TELEFONE', 'CELULAR');" "0"
expect "larguras" "$db" "select trim(RF.RDB\$RELATION_NAME) || '.' || trim(RF.RDB\$FIELD_NAME) || '=' || F.RDB\$CHARACTER_LENGTH from RDB\$RELATION_FIELDS RF join RDB\$FIELDS F on F.RDB\$FIELD_NAME = RF.RDB\$FIELD_SOURCE where (RF.RDB\$RELATION_NAME = 'USUARIO' and RF.RDB\$FIELD_NAME = 'USUARIO') or (RF.RDB\$RELATION_NAME = 'MOV_FOL' and RF.RDB\$FIELD_NAME = 'VALOR') or (RF.RDB\$RELATION_NAME = 'USUARIO_LOG' and RF.RDB\$FIELD_NAME = 'LOG') or (RF.RDB\$RELATION_NAME = 'TARVIX_USUARIO' and RF.RDB\$FIELD_NAME = 'SENHA') order by 1;" "MOV_FOL.VALOR=512 TARVIX_USUARIO.SENHA=128 USUARIO.USUARIO=128 USUARIO_LOG.LOG=2048"
expect "tabelas" "$db" "select count(*) from RDB\$RELATIONS where RDB\$SYSTEM_FLAG = 0;" "51"

printf "%s\n" \
  "execute procedure SETPARAMS ('', '', '8', 'OPCAO', '0', '0', 'valor 1');" \
  "execute procedure SETPARAMS ('', '', '8', 'OPCAO', '0', '0', 'valor 2');" \
  "execute procedure SETPARAMS ('APEL', 'UM USUARIO COM NOME BEM MAIS LONGO QUE VINTE', '8', 'OPCAO', '0', '0', 'do usuário');" \
  "insert into USUARIO_LOG (USUARIOID, MODULOID, FORMNAME, TELA, LOG, LOG_TOKEN) values (1, 8, 'frm', 'Tela', 'teste', '{00000000-0000-0000-0000-000000000000}');" \
  "insert into PROCESSO (PROCID, CLIENTEID, CRIADOID, RESPONSAVELID) values (1, 1, 1, 1);" \
  "insert into PROC_SCRIPT (PROCID, TITULO, PRIORIDADE, DESCRICAO_AUTOMATICO, DESCRICAO_ANDAMENTO, DESCRICAO_TP_ANDAMENTO) values (1, 'Item', 0, 'S', 'Andamento automático', 4);" \
  "insert into PROCESSO_SCRIPT (PROC_SCRIPTID, PROCESSOID, USUARIOID) values (1, 1, 1);" \
  "commit;" >"$work/use.sql"
run_sql "$db" "$work/use.sql" || fail "uso das tabelas"
expect "parâmetros" "$db" "select count(*) from PARAMETROS;" "2"
expect "GETPARAMS" "$db" "select VALOR from GETPARAMS('', '', '8', 'OPCAO', 0, 0) union all select VALOR from GETPARAMS('APEL', 'UM USUARIO COM NOME BEM MAIS LONGO QUE VINTE', '8', 'OPCAO', 0, 0) union all select coalesce(VALOR, 'nulo') from GETPARAMS('', '', '8', 'NENHUM', 0, 0);" "valor 2 do usuário nulo"
expect "log carimbado" "$db" "select count(*) from USUARIO_LOG where ID > 0 and DATA = current_date and HORA is not null;" "1"
expect "andamento automático" "$db" "select E.DESCRICAO, E.TIPO_EVENTO, E.ENVIAR_WEB, S.CHECK_DATA = current_date from PROCESSO_SCRIPT S join PROCESSO_EVE E on E.ID = S.PROCESSO_EVEID;" "Andamento automático 4 S <true>"
printf "%s\n" "delete from PROCESSO_SCRIPT;" "commit;" >"$work/use2.sql"
run_sql "$db" "$work/use2.sql" || fail "desmarcar item"
expect "andamento removido" "$db" "select count(*) from PROCESSO_EVE;" "0"
printf "%s\n" "insert into PROCESSO_SCRIPT (PROC_SCRIPTID, PROCESSOID, USUARIOID) values (1, 1, 1);" "delete from PROCESSO;" "commit;" >"$work/use3.sql"
run_sql "$db" "$work/use3.sql" || fail "excluir processo com item marcado"
expect "processo excluído" "$db" "select (select count(*) from PROCESSO_EVE) + (select count(*) from PROCESSO_SCRIPT) from RDB\$DATABASE;" "0"

echo "3. Segunda execução de todos os scripts sobre o mesmo banco"
snapshot "$db" "$work/antes"
for f in "${scripts[@]}"; do
  run_sql "$db" "$f" || { fail "$(basename "$f") na segunda execução"; break; }
done
snapshot "$db" "$work/depois"
if diff -u "$work/antes.ddl" "$work/depois.ddl" >"$work/diff.ddl"; then echo "   metadados iguais"; else fail "metadados mudaram"; head -50 "$work/diff.ddl"; fi
if diff -u "$work/antes.data" "$work/depois.data" >"$work/diff.data"; then echo "   dados iguais"; else fail "dados mudaram"; head -50 "$work/diff.data"; fi

echo "4. Cada script interrompido no meio e executado de novo"
db2="$work/parcial.fdb"
create_db "$db2"
for f in "${scripts[@]}"; do
  # The first half of the script's committed steps, as if the next statement had failed.
  n=$(grep -c '^commit work^$' "$f" || true)
  if [ "$n" -ge 2 ]; then
    awk -v stop=$((n / 2)) '{ print } /^commit work\^$/ { c++; if (c == stop) { print "set TERM ; ^"; exit } }' "$f" >"$work/metade.sql"
    run_sql "$db2" "$work/metade.sql" || fail "$(basename "$f"): primeira metade"
  fi
  run_sql "$db2" "$f" || { fail "$(basename "$f") depois de interrompido"; break; }
done
snapshot "$db2" "$work/parcial"
if diff -q "$work/antes.ddl" "$work/parcial.ddl" >/dev/null; then
  echo "   metadados iguais aos do banco criado de uma vez"
else
  # The first database also holds rows written by the checks above, so only the metadata is compared.
  diff -u "$work/antes.ddl" "$work/parcial.ddl" | head -50; fail "metadados diferentes após interrupções"
fi

if [ "$failures" -eq 0 ]; then echo "OK: todas as verificações passaram"; else echo "$failures verificação(ões) falharam"; exit 1; fi
