-- On top of workaday_rows.sql: balances are carried between months, and the fund of paid-out
-- overtime (19) counts negatively against the days. New REGISTER rows are numbered from 100.
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, COMPNAME, SECTION, DESCR) VALUES (2, 'PrevodPrescasu', '1', 'B', '', 'DOCH', '');
INSERT INTO FONDYRES (PKEY, NAZEV, PRICITEJ_K_FONDU, PLUS_DNY, MINUS_NORMA, STRAVENKY, OBED_NAROK, NHVOLNO, PREVODSALDA) VALUES (19, 'Proplaceno', 1, 1, 0, 0, 0, 0, 2);
ALTER SEQUENCE REGISTER_GEN RESTART WITH 100;
