-- Overtime transfers, automatic-balance groups, NPP150 persons and ends of balancing periods, on
-- top of model_rows.sql. Novák (101) received an hour into January 2024 from December 2023 and sent
-- half an hour from January into March; Cibulka (104) sent three hours from January into March.
-- Kancelář (10) carries balances automatically, and so does group 99, which no longer exists.
-- Cibulka is under the NPP150 rule. 2023 ends its balancing period on 30 June, 2024 half a second
-- before midnight on 31 December. Keys keep clear of the first values of
-- the generators.
INSERT INTO PRESCAS2 (GID, ROK, MESIC, ROK_DO, MESIC_DO, LGNUM, PRES) VALUES (101, 2023, 12, 2024, 1, 2, 0.0416666666666667);
INSERT INTO PRESCAS2 (GID, ROK, MESIC, ROK_DO, MESIC_DO, LGNUM, PRES) VALUES (101, 2024, 1, 2024, 3, 1, 0.0208333333333333);
INSERT INTO PRESCAS2 (GID, ROK, MESIC, ROK_DO, MESIC_DO, LGNUM, PRES) VALUES (104, 2024, 1, 2024, 3, 2, 0.125);
INSERT INTO AUTOSALDO (PKEY, PSID, GID) VALUES (101, 10, -1);
INSERT INTO AUTOSALDO (PKEY, PSID, GID) VALUES (102, 99, -1);
INSERT INTO NPP150 (PKEY, PSID, GID) VALUES (101, -1, 104);
INSERT INTO FINSAL (PKEY, FINAL) VALUES (101, '2023-06-30 10:00:00');
INSERT INTO FINSAL (PKEY, FINAL) VALUES (102, '2024-12-31 23:59:59.5000');
