/* TARVIX.SQL 1.34: version step */

update VERSAO set NUMERO = '1.34' where ID = 8 and (NUMERO is null or NUMERO < '1.34');

commit work;
