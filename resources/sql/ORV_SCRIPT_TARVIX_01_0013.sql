/* TARVIX.SQL 1.13: holidays */

/* No holiday is seeded: each office keeps its own state and city holidays. */

update VERSAO set NUMERO = '1.13' where ID = 8 and (NUMERO is null or NUMERO < '1.13');

commit work;
