-- On top of model_rows.sql, workaday_rows.sql and shiftprior_rows.sql: the workshop (11) deducts
-- lunch as the office does and rounds by terminal and probe: arrivals at the gate's arrival probe
-- up to a quarter of an hour (step code 4), departures at its departure probe down to one. Its
-- own steps are none. Novák Petr (102) sent half an hour from January 2024 into March. Cibulka (104) works 4 March 2024 from 7:58 to 16:37. The shift group (12)
-- plans the morning shift on 2 April; Šťastný (107) works it and takes leave on 3 April.
UPDATE GROUPS SET DSMENA = 11, OB1 = 0.1875, OB2 = 0.375, OB3 = 0.75, DPAUSA = 0.0208333333333333,
  DDEN = 0, DPR = 0, DOD = 0, DMES = 0, CUTPRICHOD = 0, CUTODCHOD = 0, VIKENDTOPRESCAS = 0,
  VYMAZSVATKY = 0, ROUNDSUBTOTAL = 0, DYNZAO = 1 WHERE ID = 11;
INSERT INTO GROUND (PKEY, PSID, TID, SO, DPR, DOD, DDEN) VALUES (101, 11, 1, 1, 4, 0, 0);
INSERT INTO GROUND (PKEY, PSID, TID, SO, DPR, DOD, DDEN) VALUES (102, 11, 1, 2, 0, 4, 0);
-- 4 March 2024 is day 45355; 7:58 is 478/1440, 16:37 is 997/1440.
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ) VALUES (20, 45355.3319444444444, 104, 1, 1, 0, 0);
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ) VALUES (21, 45355.6923611111111, 104, 1, 2, 0, 0);
INSERT INTO TCALENDAR (GR_KEY, DI, SM_KEY) VALUES (12, '02.04.2024', 1);
-- The shift evaluator reads only punches of the probes listed, fund entries (terminal 0) too.
INSERT INTO TSONDY (TID, SO, SOS, VLIV) VALUES (0, 1, 'Dovolená', 0);
-- 2 April 2024 is day 45384: 6:00 to 14:00; 3 April eight hours of leave (fund 21).
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ) VALUES (22, 45384.25, 107, 1, 1, 0, 0);
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ) VALUES (23, 45384.5833333333333, 107, 1, 2, 0, 0);
INSERT INTO REGISTER (PKEY, DT, GID, TID, SO, SP, REZ) VALUES (24, 45385.3333333333333, 107, 0, 1, 0, 0);
INSERT INTO PRESCAS2 (GID, ROK, MESIC, ROK_DO, MESIC_DO, LGNUM, PRES) VALUES (102, 2024, 1, 2024, 3, 1, 0.0208333333333333);
