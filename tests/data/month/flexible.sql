-- Golden month "flexible": November 2023 of Jana Nováková (GID 101), office group 10 on flexible
-- time with a working-time plan. Load into an empty database made from db/schema.sql, the
-- expected day rows, results and stored balance are in flexible.txt.
--
-- Times: REGISTER.DT is a day number (days since 30.12.1899) plus the time of day, 1.11.2023 is
-- day 45231 and 1.12.2023 day 45261. Durations and times of day are fractions of a day, written
-- as minutes / 1440 (or seconds / 86400) so that each reads as a clock time.

-- Groups 1 to 3 as every database has them, and the office.
INSERT INTO GROUPS (ID, PS) VALUES (1, 'VŠECHNY');
INSERT INTO GROUPS (ID, PS) VALUES (2, 'NEZAŘAZENÍ');
INSERT INTO GROUPS (ID, PS) VALUES (3, 'SMAZANÉ');
-- The office: lunch deducted, several arrivals in a row not allowed (DSMENA 10), one pause of 0:30
-- above 6:00 worked, two above 12:00, three above 18:00, no rounding steps (codes 0), arrival cut
-- 6:00 and departure cut 20:00 of the group, replaced day by day by the plan's cuts below.
INSERT INTO GROUPS (ID, PS, POCITAT_SMENY, PRACDOBA, DSMENA, OB1, OB2, OB3, DPAUSA, DDEN, DPR, DOD,
                    DMES, CUTPRICHOD, CPRICHOD, CUTODCHOD, CODCHOD, VIKENDTOPRESCAS, VYMAZSVATKY,
                    DMAX, ROUNDSUBTOTAL, DYNZAO)
  VALUES (10, 'Kancelář', 0, 480e0/1440, 10, 360e0/1440, 720e0/1440, 1080e0/1440, 30e0/1440, 0, 0,
          0, 16, 1, 360e0/1440, 1, 1200e0/1440, 0, 0, 12, 0, 0);

INSERT INTO PERSON (GID, PS, PR, JM, TI, PID, IND) VALUES (101, 10, 'Nováková', 'Jana', '', '1101', 0);

INSERT INTO SHAD (LGNUM, LGNAME, LGPASS, AKT, ACT) VALUES (1, 'admin', 'admin', 1, 1);

-- The gate terminal with an arrival and a departure probe. Fund entries use terminal 0, which has
-- no TLD row.
INSERT INTO TLD (TID, "Tlds", T1, T1D, T2, T2D, ACTIVESUP) VALUES (1, 'Vrátnice', 'Příchod:Odchod', '1:2', '', '', 1);
INSERT INTO TSONDY (TID, SO, SOS, VLIV) VALUES (1, 1, 'Příchod', 1);
INSERT INTO TSONDY (TID, SO, SOS, VLIV) VALUES (1, 2, 'Odchod', 2);

-- Funds. An entry of fund k is a REGISTER row of terminal 0 and probe k - 20, paid-out overtime
-- (19) is probe -1.
INSERT INTO FONDYRES (PKEY, NAZEV, PRICITEJ_K_FONDU, PLUS_DNY, MINUS_NORMA, STRAVENKY, OBED_NAROK, NHVOLNO, PREVODSALDA)
  VALUES (18, 'Převod salda', 1, 1, 0, 0, 0, 0, 1);
INSERT INTO FONDYRES (PKEY, NAZEV, PRICITEJ_K_FONDU, PLUS_DNY, MINUS_NORMA, STRAVENKY, OBED_NAROK, NHVOLNO, PREVODSALDA)
  VALUES (19, 'Proplacený přesčas', 1, 1, 0, 0, 0, 0, 2);
INSERT INTO FONDYRES (PKEY, NAZEV, PRICITEJ_K_FONDU, PLUS_DNY, MINUS_NORMA, STRAVENKY, OBED_NAROK, NHVOLNO, PREVODSALDA)
  VALUES (21, 'Dovolená', 1, 1, 0, 0, 0, 0, 0);
-- The doctor's time counts towards the lunch rule (OBED_NAROK 1).
INSERT INTO FONDYRES (PKEY, NAZEV, PRICITEJ_K_FONDU, PLUS_DNY, MINUS_NORMA, STRAVENKY, OBED_NAROK, NHVOLNO, PREVODSALDA)
  VALUES (23, 'Lékař', 1, 1, 0, 0, 1, 0, 0);
-- NPP150 hours: neither added to the day nor taken from the plan, summed for the NPP150 figures.
INSERT INTO FONDYRES (PKEY, NAZEV, PRICITEJ_K_FONDU, PLUS_DNY, MINUS_NORMA, STRAVENKY, OBED_NAROK, NHVOLNO, PREVODSALDA)
  VALUES (25, 'NPP150', 1, 0, 0, 0, 0, 4, 0);

-- 17 November, a Friday, is a public holiday.
INSERT INTO SVIATKY (DI) VALUES ('2023-11-17');

-- Working-time plan 1 of the office, one row per weekday (DEN 1 = Monday): Monday to Thursday 8:30
-- with cuts 7:00 and 19:00, Friday 6:30 with cuts 7:00 and 16:00, no plan and no cuts at weekends.
INSERT INTO DFWDS (PKEY, FKEY, DEN, PD1, CUTFROM, CUTINTO) VALUES (1, 1, 1, 510e0/1440, 420e0/1440, 1140e0/1440);
INSERT INTO DFWDS (PKEY, FKEY, DEN, PD1, CUTFROM, CUTINTO) VALUES (2, 1, 2, 510e0/1440, 420e0/1440, 1140e0/1440);
INSERT INTO DFWDS (PKEY, FKEY, DEN, PD1, CUTFROM, CUTINTO) VALUES (3, 1, 3, 510e0/1440, 420e0/1440, 1140e0/1440);
INSERT INTO DFWDS (PKEY, FKEY, DEN, PD1, CUTFROM, CUTINTO) VALUES (4, 1, 4, 510e0/1440, 420e0/1440, 1140e0/1440);
INSERT INTO DFWDS (PKEY, FKEY, DEN, PD1, CUTFROM, CUTINTO) VALUES (5, 1, 5, 390e0/1440, 420e0/1440, 960e0/1440);
INSERT INTO DFWDS (PKEY, FKEY, DEN, PD1, CUTFROM, CUTINTO) VALUES (6, 1, 6, 0, 0, 0);
INSERT INTO DFWDS (PKEY, FKEY, DEN, PD1, CUTFROM, CUTINTO) VALUES (7, 1, 7, 0, 0, 0);
INSERT INTO CRKOL (FKEY, PSID, GID) VALUES (1, 10, NULL);

-- Evaluation parameters, section DOCH. Balances are carried over, pairing warnings are on, the
-- lunch thresholds and the arrival cut named here are overwritten by the group's.
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (1, 'PAUSE1', '9/48', 'T', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (2, 'PAUSE2', '9/24', 'T', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (3, 'PAUSE3', '9/12', 'T', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (4, 'DTDPAUSE', '1/48', 'T', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (5, 'URIZNIPRICHOD', '0', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (6, 'UrizniPrichodVal', '1/4', 'T', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (7, 'VarovneHlasky', '1', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (8, 'NtFD', '0', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (9, 'PosNocNaKonec', '0', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (10, 'UrizniPrescas', '0', 'B', 'DOCH');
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
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (21, 'ZobrazujSkrty', '0', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (22, 'ObedyCros', '0', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (23, 'PrevodPrescasu', '1', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (24, 'MinusoveSaldo', '0', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (25, 'LockSalda', '0', 'B', 'DOCH');
INSERT INTO TINI (PKEY, PRNM, VLPAR, TYP, SECTION) VALUES (26, 'PrevodyJenProMesic', '0', 'B', 'DOCH');

-- The office carries its balance automatically, Jana is under the NPP150 rule.
INSERT INTO AUTOSALDO (PKEY, PSID, GID) VALUES (1, 10, -1);
INSERT INTO NPP150 (PKEY, PSID, GID) VALUES (1, -1, 101);

-- Balances of the four months before November (the window July to October).
-- July: 2:00 of compensatory leave registered, 0:30 withdrawn: 1:30 left, paid out in November.
INSERT INTO SALDO (PKEY, GID, MFROM, YEAR_FROM, YM, SALDO, LCK, NHB150, SALBRUT, COR, SALNET, NHBRUT, NHCOR, NHNET, NHSUM)
  VALUES (1, 101, 7, 2023, 202307, 60e0/1440, 1, NULL, 60e0/1440, 0, 60e0/1440, 120e0/1440, 30e0/1440, 90e0/1440, NULL);
-- August: 1:00 of NPP150 hours.
INSERT INTO SALDO (PKEY, GID, MFROM, YEAR_FROM, YM, SALDO, LCK, NHB150, SALBRUT, COR, SALNET, NHBRUT, NHCOR, NHNET, NHSUM)
  VALUES (2, 101, 8, 2023, 202308, 120e0/1440, 1, 60e0/1440, 120e0/1440, 0, 120e0/1440, 0, 0, 0, NULL);
INSERT INTO SALDO (PKEY, GID, MFROM, YEAR_FROM, YM, SALDO, LCK, NHB150, SALBRUT, COR, SALNET, NHBRUT, NHCOR, NHNET, NHSUM)
  VALUES (3, 101, 9, 2023, 202309, -60e0/1440, 1, NULL, -60e0/1440, 0, -60e0/1440, 0, 0, 0, NULL);
-- October: +3:00, the balance carried into November.
INSERT INTO SALDO (PKEY, GID, MFROM, YEAR_FROM, YM, SALDO, LCK, NHB150, SALBRUT, COR, SALNET, NHBRUT, NHCOR, NHNET, NHSUM)
  VALUES (4, 101, 10, 2023, 202310, 180e0/1440, 1, NULL, 180e0/1440, 0, 180e0/1440, 0, 0, 0, NULL);

-- 2:00 of overtime sent from September into November.
INSERT INTO PRESCAS2 (GID, ROK, MESIC, ROK_DO, MESIC_DO, LGNUM, PRES) VALUES (101, 2023, 9, 2023, 11, 1, 120e0/1440);

-- Punches (terminal 1: probe 1 arrival, probe 2 departure) and fund entries (terminal 0).
-- Wed 1.11. 00:00:00 arrival, at the very start of the month (the plan cuts it to 7:00)
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (1, 45231e0, 101, 1, 1, 0, 0, NULL, NULL);
-- Wed 1.11. 16:20 departure
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (2, 45231e0 + 980e0/1440, 101, 1, 2, 0, 0, NULL, NULL);
-- Thu 2.11. vacation 8:30 (fund 21)
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (3, 45232e0 + 510e0/1440, 101, 0, 1, 1, 0, NULL, NULL);
-- Fri 3.11. doctor 2:00 (fund 23), then 9:30 arrival, 14:00 departure
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (4, 45233e0 + 120e0/1440, 101, 0, 3, 1, 0, NULL, NULL);
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (5, 45233e0 + 570e0/1440, 101, 1, 1, 0, 0, NULL, NULL);
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (6, 45233e0 + 840e0/1440, 101, 1, 2, 0, 0, NULL, NULL);
-- Mon 6.11. 8:00 arrival, the departure is missing
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (7, 45236e0 + 480e0/1440, 101, 1, 1, 0, 0, NULL, NULL);
-- Tue 7.11. 16:30 departure, the arrival is missing
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (8, 45237e0 + 990e0/1440, 101, 1, 2, 0, 0, NULL, NULL);
-- Wed 8.11. 0:45 of NPP150 hours (fund 25)
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (9, 45238e0 + 45e0/1440, 101, 0, 5, 1, 0, NULL, NULL);
-- Fri 10.11. 7:00 to 13:00: exactly 6:00, on the first lunch threshold
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (10, 45240e0 + 420e0/1440, 101, 1, 1, 0, 0, NULL, NULL);
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (11, 45240e0 + 780e0/1440, 101, 1, 2, 0, 0, NULL, NULL);
-- Thu 30.11. 9:50 arrival, 23:59:55 departure at the very end of the month (cut to 19:00)
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (12, 45260e0 + 590e0/1440, 101, 1, 1, 0, 0, NULL, NULL);
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (13, 45260e0 + 86395e0/86400, 101, 1, 2, 0, 0, NULL, NULL);
-- Fri 1.12. 00:00:00 arrival: December's, never November's
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ, REZI, POZNAMKA) VALUES (14, 45261e0, 101, 1, 1, 0, 0, NULL, NULL);

-- The paid-out entry that the evaluation writes takes the next REGISTER key, 101, a new balance
-- row takes SALDO key 5.
SET GENERATOR REGISTER_GEN TO 100;
SET GENERATOR SALDO_GEN TO 4;
