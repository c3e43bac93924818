-- Golden months "fixed": February 2023 and the month after, March 2023, of Petr Dvořák (GID 201),
-- workshop group 11 on fixed time. Load into an empty database made from db/schema.sql, the
-- expected day rows and results are in fixed.txt.
--
-- Times: REGISTER.DT is a day number (days since 30.12.1899) plus the time of day, 1.2.2023 is
-- day 44958 and 1.3.2023 day 44986. Durations and times of day are fractions of a day, written as
-- minutes / 1440 (or seconds / 86400) so that each reads as a clock time.

INSERT INTO GROUPS (ID, PS) VALUES (1, 'VŠECHNY');
INSERT INTO GROUPS (ID, PS) VALUES (2, 'NEZAŘAZENÍ');
INSERT INTO GROUPS (ID, PS) VALUES (3, 'SMAZANÉ');
-- The office carries its balance automatically (AUTOSALDO below), the workshop does not.
INSERT INTO GROUPS (ID, PS, POCITAT_SMENY, PRACDOBA, DSMENA) VALUES (10, 'Kancelář', 0, 480e0/1440, 10);
-- The workshop: 8:00 a day Monday to Friday (no working-time plan), lunch deducted, several
-- arrivals in a row not allowed (DSMENA 10), one pause of 0:30 above 6:00 worked, arrivals
-- rounded up and departures down to 15 minutes (codes 4), day sums down to 10 minutes (code 3),
-- arrivals before 6:00 count from 6:00, departures after 18:00 until 18:00.
INSERT INTO GROUPS (ID, PS, POCITAT_SMENY, PRACDOBA, DSMENA, OB1, OB2, OB3, DPAUSA, DDEN, DPR, DOD,
                    DMES, CUTPRICHOD, CPRICHOD, CUTODCHOD, CODCHOD, VIKENDTOPRESCAS, VYMAZSVATKY,
                    DMAX, ROUNDSUBTOTAL, DYNZAO)
  VALUES (11, 'Dílna', 0, 480e0/1440, 10, 360e0/1440, 720e0/1440, 1080e0/1440, 30e0/1440, 3, 4, 4,
          16, 1, 360e0/1440, 1, 1080e0/1440, 0, 0, 12, 0, 0);

INSERT INTO PERSON (GID, PS, PR, JM, TI, PID, IND) VALUES (201, 11, 'Dvořák', 'Petr', '', '1201', 0);

INSERT INTO SHAD (LGNUM, LGNAME, LGPASS, AKT, ACT) VALUES (1, 'admin', 'admin', 1, 1);

INSERT INTO TLD (TID, "Tlds", T1, T1D, T2, T2D, ACTIVESUP) VALUES (1, 'Vrátnice', 'Příchod:Odchod', '1:2', '', '', 1);
INSERT INTO TSONDY (TID, SO, SOS, VLIV) VALUES (1, 1, 'Příchod', 1);
INSERT INTO TSONDY (TID, SO, SOS, VLIV) VALUES (1, 2, 'Odchod', 2);

INSERT INTO FONDYRES (PKEY, NAZEV, PRICITEJ_K_FONDU, PLUS_DNY, MINUS_NORMA, STRAVENKY, OBED_NAROK, NHVOLNO, PREVODSALDA)
  VALUES (18, 'Převod salda', 1, 1, 0, 0, 0, 0, 1);
INSERT INTO FONDYRES (PKEY, NAZEV, PRICITEJ_K_FONDU, PLUS_DNY, MINUS_NORMA, STRAVENKY, OBED_NAROK, NHVOLNO, PREVODSALDA)
  VALUES (19, 'Proplacený přesčas', 1, 1, 0, 0, 0, 0, 2);

-- No public holiday falls in February or March 2023.

-- Evaluation parameters, section DOCH: balances carried over, overtime of 30 minutes or less
-- dropped, struck punches shown, pairing warnings on.
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (1, 'PAUSE1', '9/48', 'T', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (2, 'PAUSE2', '9/24', 'T', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (3, 'PAUSE3', '9/12', 'T', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (4, 'DTDPAUSE', '1/48', 'T', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (5, 'URIZNIPRICHOD', '0', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (6, 'UrizniPrichodVal', '1/4', 'T', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (7, 'VarovneHlasky', '1', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (8, 'NtFD', '0', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (9, 'PosNocNaKonec', '0', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (10, 'UrizniPrescas', '1', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (11, 'UrizniPrescasVal', '1/48', 'T', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (12, 'VikendToPrescas', '0', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (13, 'PotvrzovaniFondu', '0', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (14, 'FondyVikend', '0', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (15, 'FinalSumShow', '1', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (16, 'FinalSumColor', '$F0CAA6', 'I', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (17, 'SvatkyToPrace', '0', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (18, 'Kernel', '0', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (19, 'SpeedSelect', '0', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (20, 'JenStroj', '0', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (21, 'ZobrazujSkrty', '1', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (22, 'ObedyCros', '0', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (23, 'PrevodPrescasu', '1', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (24, 'MinusoveSaldo', '0', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (25, 'LockSalda', '0', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (26, 'PrevodyJenProMesic', '0', 'B', 'DOCH');

INSERT INTO AUTOSALDO (PKEY, PSID, GID) VALUES (1, 10, -1);

-- January's balance, +1:30, stored by an earlier evaluation of the office times (the person has
-- since moved to the workshop): the balance carried into February.
INSERT INTO SALDO (PKEY, GID, MFROM, YEAR_FROM, YM, SALDO, LCK, NHB150, SALBRUT, COR, SALNET, NHBRUT, NHCOR, NHNET, NHSUM)
  VALUES (1, 201, 1, 2023, 202301, 90e0/1440, 1, NULL, 90e0/1440, 0, 90e0/1440, 0, 0, 0, NULL);

-- The balancing period ends with 5 February: the stamp is 6.2.2023 0:00.
INSERT INTO FINSAL (PKEY, FINAL) VALUES (1, '2023-02-06 00:00:00');

-- Punches, terminal 1: probe 1 arrival, probe 2 departure.
-- Wed 1.2.: two arrivals 6:40 and 6:52, departure 16:10
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (1, 44958e0 + 400e0/1440, 201, 1, 1, 0, 0, NULL, NULL);
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (2, 44958e0 + 412e0/1440, 201, 1, 1, 0, 0, NULL, NULL);
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (3, 44958e0 + 970e0/1440, 201, 1, 2, 0, 0, NULL, NULL);
-- Thu 2.2.: arrival 5:40:10 (before the cut), departure 14:50
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (4, 44959e0 + 20410e0/86400, 201, 1, 1, 0, 0, NULL, NULL);
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (5, 44959e0 + 890e0/1440, 201, 1, 2, 0, 0, NULL, NULL);
-- Fri 3.2.: arrival 7:00:10, departure 7:00:40 (a pair of 30 seconds), departure 15:20
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (6, 44960e0 + 25210e0/86400, 201, 1, 1, 0, 0, NULL, NULL);
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (7, 44960e0 + 25240e0/86400, 201, 1, 2, 0, 0, NULL, NULL);
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (8, 44960e0 + 920e0/1440, 201, 1, 2, 0, 0, NULL, NULL);
-- Mon 6.2., the first day after the balancing period: 6:55 to 15:35
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (9, 44963e0 + 415e0/1440, 201, 1, 1, 0, 0, NULL, NULL);
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (10, 44963e0 + 935e0/1440, 201, 1, 2, 0, 0, NULL, NULL);
-- Tue 7.2.: arrival 7:00, a departure at 12:00 struck out by the administrator (REZ 30000 + 1),
-- departure 18:40 (after the cut)
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (11, 44964e0 + 420e0/1440, 201, 1, 1, 0, 0, NULL, NULL);
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (12, 44964e0 + 720e0/1440, 201, 1, 2, 0, 30001, NULL, NULL);
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (13, 44964e0 + 1120e0/1440, 201, 1, 2, 0, 0, NULL, NULL);
-- Wed 1.3.: 7:00 to 15:40
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (14, 44986e0 + 420e0/1440, 201, 1, 1, 0, 0, NULL, NULL);
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (15, 44986e0 + 940e0/1440, 201, 1, 2, 0, 0, NULL, NULL);

SET GENERATOR REGISTER_GEN TO 100;
SET GENERATOR SALDO_GEN TO 1;
