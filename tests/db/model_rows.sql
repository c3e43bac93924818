-- A small firm for the tests of the model: the special groups 1 (all persons), 2 (unassigned) and
-- 3 (deleted), three working groups, twelve persons (two in group 3, two sharing a surname, Czech
-- letters in the names), the administrator, a supervisor with one group granted for viewing and
-- one without, and a person granted individually, and a user with no grants.
INSERT INTO GROUPS (ID, PS, POCITAT_SMENY, PRACDOBA, DMAX) VALUES (1, 'Všichni', 0, 0.3333333, 12);
INSERT INTO GROUPS (ID, PS, POCITAT_SMENY, PRACDOBA, DMAX) VALUES (2, 'Nezařazení', 0, 0.3333333, 12);
INSERT INTO GROUPS (ID, PS, POCITAT_SMENY, PRACDOBA, DMAX) VALUES (3, 'Vymazaní', 0, 0.3333333, 12);
INSERT INTO GROUPS (ID, PS, POCITAT_SMENY, PRACDOBA, DMAX) VALUES (10, 'Kancelář', 0, 0.3333333, 10);
INSERT INTO GROUPS (ID, PS, POCITAT_SMENY, PRACDOBA, DMAX) VALUES (11, 'Dílna', 0, 0.3333333, 14);
INSERT INTO GROUPS (ID, PS, POCITAT_SMENY, PRACDOBA, DMAX) VALUES (12, 'Směny', 1, 0.3333333, 16);
INSERT INTO PERSON (GID, PS, PR, JM, TI, PID, LGVALID) VALUES (101, 10, 'Novák', 'Jan', '', '1001', 1);
INSERT INTO PERSON (GID, PS, PR, JM, TI, PID, LGVALID) VALUES (102, 10, 'Novák', 'Petr', 'Ing.', '1002', 1);
INSERT INTO PERSON (GID, PS, PR, JM, TI, PID, LGVALID) VALUES (103, 10, 'Čermák', 'Tomáš', '', '1003', 1);
INSERT INTO PERSON (GID, PS, PR, JM, TI, PID, LGVALID) VALUES (104, 11, 'Cibulka', 'Adam', '', '1004', 1);
INSERT INTO PERSON (GID, PS, PR, JM, TI, PID, LGVALID) VALUES (105, 11, 'Chalupa', 'Řehoř', '', '1005', 1);
INSERT INTO PERSON (GID, PS, PR, JM, TI, PID, LGVALID) VALUES (106, 11, 'Hrubý', 'Karel', '', '1006', 1);
INSERT INTO PERSON (GID, PS, PR, JM, TI, PID, LGVALID) VALUES (107, 12, 'Šťastný', 'Ivo', '', '1007', 1);
INSERT INTO PERSON (GID, PS, PR, JM, TI, PID, LGVALID) VALUES (108, 12, 'Svoboda', 'Eva', '', '1008', 0);
INSERT INTO PERSON (GID, PS, PR, JM, TI, PID, LGVALID) VALUES (109, 12, 'Žák', 'Ondřej', '', '1009', 1);
INSERT INTO PERSON (GID, PS, PR, JM, TI, PID, LGVALID) VALUES (110, 2, 'Dvořák', 'Lukáš', '', '1010', 1);
INSERT INTO PERSON (GID, PS, PR, JM, TI, PID, LGVALID) VALUES (111, 3, 'Beneš', 'Pavel', '', '1011', 1);
INSERT INTO PERSON (GID, PS, PR, JM, TI, PID, LGVALID) VALUES (112, 3, 'Adámek', 'Jiří', '', '1012', 1);
INSERT INTO SHAD (LGNUM, LGNAME, LGPASS, AKT, RD, OMEZPLATNOST) VALUES (1, 'admin', 'admin', 1, 1, 0);
INSERT INTO SHAD (LGNUM, LGNAME, LGPASS, AKT, RD, OMEZPLATNOST) VALUES (2, 'vedouci', 'tajne', 1, 0, 0);
INSERT INTO SHAD (LGNUM, LGNAME, LGPASS, AKT, RD, OMEZPLATNOST, AOD, ADO) VALUES (3, 'brigadnik', 'leto', 0, 0, 1, '2017-06-01 00:00:00', '2017-08-31 23:59:59');
INSERT INTO SHAD (LGNUM, LGNAME, LGPASS, AKT, RD, OMEZPLATNOST) VALUES (4, 'host', 'host', 0, 0, 0);
-- The supervisor sees group 10 (PRHL 1) but not group 11 (PRHL 0), and person 107 individually.
INSERT INTO CRPERM (PKEY, LGNUM, PSID, GID, EDT, PRHL) VALUES (1, 2, 10, -1, 1, 1);
INSERT INTO CRPERM (PKEY, LGNUM, PSID, GID, EDT, PRHL) VALUES (2, 2, 11, -1, 1, 0);
INSERT INTO CRPERM (PKEY, LGNUM, PSID, GID, EDT, PRHL) VALUES (3, 2, -1, 107, 0, 1);
-- The summer worker sees person 109 individually.
INSERT INTO CRPERM (PKEY, LGNUM, PSID, GID, EDT, PRHL) VALUES (4, 3, -1, 109, 0, 1);
