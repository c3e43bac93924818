-- Terminals and probes for the terminal list. By name the active terminals run Dílna (2), Sklad (3),
-- Vrátnice (1); Archiv (4) is not active and TID 0 stands for the fund entries. Dílna has no
-- arrival probe, so the first arrival probe by name is Sklad's; Vrátnice repeats probe 2, and the
-- later row counts. Sklad is the one on-line terminal and carries every feature.
INSERT INTO TLD (TID, "Tlds", "Tldss", ACTIVESUP, TLTI) VALUES (0, 'Fondy', NULL, 1, 0);
INSERT INTO TLD (TID, "Tlds", "Tldss", ACTIVESUP, TLTI) VALUES (1, 'Vrátnice', NULL, 1, 0);
INSERT INTO TLD (TID, "Tlds", "Tldss", ACTIVESUP, TLTI) VALUES (2, 'Dílna', '01-000001234567*5A', 1, 0);
INSERT INTO TLD (TID, "Tlds", "Tldss", ACTIVESUP, TLTI, SECMEDIUM, KREDIT, TURNIKET, ACTIVE, CASOM, CASOMS,
                 OSOBI, OSOBS, LED, LEDS, RELE, RELES, PINK, PINKS, DIPSWITCH, SWTIME, DIP6)
  VALUES (3, 'Sklad', '01-0000A0B0C0D0*3C', 1, 1, 1, 0, 2, 1, 1, 'Časomíra', 250, 'osob', 0, 'zelená',
          1, 'relé', 1, 'pin', 37, '2024-01-15 06:30:00', 1);
INSERT INTO TLD (TID, "Tlds", "Tldss", ACTIVESUP, TLTI) VALUES (4, 'Archiv', NULL, 0, 0);
INSERT INTO TSONDY (TID, SO, SOS, VLIV) VALUES (1, 1, 'Příchod', 1);
INSERT INTO TSONDY (TID, SO, SOS, VLIV) VALUES (1, 2, 'Odchod', 2);
INSERT INTO TSONDY (TID, SO, SOS, VLIV) VALUES (1, 5, 'Lékař', 1);
INSERT INTO TSONDY (TID, SO, SOS, VLIV) VALUES (1, 2, 'Odchod nový', 2);
INSERT INTO TSONDY (TID, SO, SOS, VLIV) VALUES (2, 1, 'Servis', 0);
INSERT INTO TSONDY (TID, SO, SOS, VLIV) VALUES (2, 2, 'Odchod dílna', 2);
INSERT INTO TSONDY (TID, SO, SOS, VLIV) VALUES (2, 3, 'Porucha', 3);
INSERT INTO TSONDY (TID, SO, SOS, VLIV) VALUES (3, 1, 'Příchod sklad', 1);
INSERT INTO TSONDY (TID, SO, SOS, VLIV) VALUES (3, 2, 'Odchod sklad', 2);
INSERT INTO TSONDY (TID, SO, SOS, VLIV) VALUES (3, 4, '  ', 0);
INSERT INTO TSONDY (TID, SO, SOS, VLIV) VALUES (4, 1, 'Archiv příchod', 1);
