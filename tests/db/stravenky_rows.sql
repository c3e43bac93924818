-- Three groups, a person in each, and group 10 left out of the meal vouchers. The check lets no
-- list name group 99, so a save of such a list fails after its delete and first insert.
ALTER TABLE STRAVENKY_EXCLUDED ADD CONSTRAINT STRAVENKY_NOT_99 CHECK (PSID <> 99);
INSERT INTO GROUPS (ID, PS) VALUES (10, 'Dílna');
INSERT INTO GROUPS (ID, PS) VALUES (11, 'Sklad');
INSERT INTO GROUPS (ID, PS) VALUES (12, 'Kancelář');
INSERT INTO PERSON (GID, PS, PR, JM, PID) VALUES (101, 10, 'Novák', 'Jan', '1001');
INSERT INTO PERSON (GID, PS, PR, JM, PID) VALUES (102, 11, 'Černá', 'Eva', '1002');
INSERT INTO PERSON (GID, PS, PR, JM, PID) VALUES (103, 12, 'Dvořák', 'Petr', '1003');
INSERT INTO STRAVENKY_EXCLUDED (PKEY, PSID) VALUES (1, 10);
