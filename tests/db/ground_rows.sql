-- Rounding steps by terminal and probe. Group 20 rounds by probe at both terminals, group 21 has
-- one row and own steps, group 22 has no rows and no steps of its own. Row 104 names a probe and
-- row 105 a terminal that no longer exist. Keys keep clear of the first values of gen_ground.
INSERT INTO GROUPS (ID, PS, DPR, DOD, DDEN, DYNZAO) VALUES (20, 'Vrátní', 2, 3, 1, 1);
INSERT INTO GROUPS (ID, PS, DPR, DOD, DDEN, DYNZAO) VALUES (21, 'Údržba', 5, 4, 3, 1);
INSERT INTO GROUPS (ID, PS, DYNZAO) VALUES (22, 'Sklad', 1);
INSERT INTO TLD (TID, "Tlds", ACTIVESUP) VALUES (1, 'Vrátnice', 1);
INSERT INTO TLD (TID, "Tlds", ACTIVESUP) VALUES (2, 'Dílna', 1);
INSERT INTO TSONDY (TID, SO, SOS, VLIV) VALUES (1, 1, 'Příchod', 1);
INSERT INTO TSONDY (TID, SO, SOS, VLIV) VALUES (1, 2, 'Odchod', 2);
INSERT INTO TSONDY (TID, SO, SOS, VLIV) VALUES (2, 1, 'Dílna vstup', 1);
INSERT INTO GROUND (PKEY, PSID, TID, SO, DPR, DOD, DDEN) VALUES (101, 20, 1, 1, 4, 5, 6);
INSERT INTO GROUND (PKEY, PSID, TID, SO, DPR, DOD, DDEN) VALUES (102, 20, 1, 2, 7, 8, 9);
INSERT INTO GROUND (PKEY, PSID, TID, SO, DPR, DOD, DDEN) VALUES (103, 21, 1, 1, 10, 11, 0);
INSERT INTO GROUND (PKEY, PSID, TID, SO, DPR, DOD, DDEN) VALUES (104, 20, 2, 7, 1, 1, 1);
INSERT INTO GROUND (PKEY, PSID, TID, SO, DPR, DOD, DDEN) VALUES (105, 20, 9, 1, 2, 2, 2);
INSERT INTO GROUND (PKEY, PSID, TID, SO, DPR, DOD, DDEN) VALUES (106, 20, 2, 1, 11, 0, 5);
