-- The attendance database as this system uses it: every table, column and generator that the
-- programs read or write, and nothing more. The shared database has more columns, and every select
-- and statement of the programs runs unchanged against either.
--
-- Run it in a database created with SQL dialect 3 and DEFAULT CHARACTER SET WIN1250, so every text
-- column is WIN1250. Statements end with a semicolon and no comment contains one, so the file can be
-- split on semicolons.
--
-- Conventions of the shared database that decide the types:
-- * A punch time or a fund entry time (REGISTER.DT) is a day number with the time of day as its
--   fraction (days since 30.12.1899). It is compared with bare and with quoted numbers, and the time
--   of day of a fund entry carries its amount, so it is a floating day number, not a TIMESTAMP.
-- * Amounts, working times and times of day (balances, plans, shift starts, cut times) are
--   fractions of a day: DOUBLE PRECISION. The programs write them as number texts, some quoted.
-- * Switches are small integers tested for 0, 1 or "above 0".
-- * Dates that are compared with 'dd.mm.yyyy' texts or looked up by whole day are DATE, date-times
--   kept with their time are TIMESTAMP.
-- * Column names that are quoted in the programs' SQL (TLD."Tlds") keep that exact case.
-- * Keys come from the generators at the end. No foreign key is declared: the other programs of
--   the attendance system keep rows that point nowhere (a rights row of person -1, a balance of a
--   deleted person), and the programs expect to read them.
--
-- Columns that joined tables must not share: some selects name columns without a table prefix in
-- their select list or where clause (DT, GID, SP, REZ, REZI, POZNAMKA, T1, T2, T1D, T2D, YM,
-- NHNET), so only one table of each such join has them: PERSON and GROUPS have no DT or YM, TSONDY
-- and TLD no DT, GID, SP or REZ. PERSON has no PSID, EDT or PRHL either, because the person selects
-- add result columns of those names.

-- Groups of persons with their working-time settings. Group 1 stands for all persons, 2 holds the
-- unassigned and 3 the deleted ones.
CREATE TABLE GROUPS (
  ID INTEGER NOT NULL PRIMARY KEY,
  PS VARCHAR(25),                 -- group name, shown in a 25-character field
  POCITAT_SMENY SMALLINT,         -- 1 = the group's persons are evaluated by shifts
  PRACDOBA DOUBLE PRECISION,      -- daily working time, a fraction of a day (15 s are added and the
                                  -- result cut to whole minutes)
  DSMENA SMALLINT,                -- shift code: 1 = several arrivals in a row allowed, +10 = lunch
                                  -- is deducted
  OB1 DOUBLE PRECISION,           -- worked time above which one, two or three pauses are deducted,
  OB2 DOUBLE PRECISION,           -- fractions of a day
  OB3 DOUBLE PRECISION,
  DPAUSA DOUBLE PRECISION,        -- length of one pause, a fraction of a day
  DDEN SMALLINT,                  -- rounding step codes (0..11) of day totals, arrivals and
  DPR SMALLINT,                   -- departures, indexes into a fixed table of minutes
  DOD SMALLINT,
  DMES SMALLINT,                  -- code (0..48) of an individual daily working time, half hours
  CUTPRICHOD SMALLINT,            -- 1 = arrivals before CPRICHOD count from CPRICHOD
  CPRICHOD DOUBLE PRECISION,      -- time of day, a fraction of a day
  CUTODCHOD SMALLINT,             -- above 0 = departures after CODCHOD count until CODCHOD
  CODCHOD DOUBLE PRECISION,       -- time of day, a fraction of a day
  VIKENDTOPRESCAS SMALLINT,       -- 1 = weekend work is overtime
  VYMAZSVATKY SMALLINT,           -- above 0 = the month evaluation does not credit holidays
  DMAX INTEGER,                   -- longest shift in whole hours: the group model reads it as a
                                  -- whole number and divides it by 24
  ROUNDSUBTOTAL SMALLINT,         -- above 0 = every pair is rounded by the day step
  DYNZAO SMALLINT                 -- above 0 = rounding steps come from GROUND
);

-- Persons. PS is the person's group.
CREATE TABLE PERSON (
  GID INTEGER NOT NULL PRIMARY KEY,
  PS INTEGER,
  PR VARCHAR(20),                 -- surname, first name, title and personal number: texts of the
  JM VARCHAR(20),                 -- persons table, 20 characters each
  TI VARCHAR(20),
  PID VARCHAR(20),                -- personal number, a text (looked up by text, never computed)
  CID VARCHAR(25),                -- chip identifier text, looked up to find a person by chip
  IND SMALLINT,                   -- 1 = individual working time DMES of the group applies
  LGEDITOR INTEGER,               -- user (SHAD.LGNUM) who last edited the person
  LGAUDITOR INTEGER,              -- user who audited the change
  LGVALID SMALLINT,               -- 0 = the last change awaits an audit (filter "lgValid=0")
  LGOPER SMALLINT                 -- kind of the last change, 0..17
);

-- System users. LGPASS is plain text, as the other programs of the attendance system read it.
CREATE TABLE SHAD (
  LGNUM INTEGER NOT NULL PRIMARY KEY,
  LGNAME VARCHAR(25),             -- shown as editor in 25-character fields
  LGPASS VARCHAR(32),             -- compared exactly as typed
  AKT SMALLINT,                   -- rights, written as 0 and 1 and read as "above 0"
  ACT SMALLINT,
  RD SMALLINT,
  RECEPCE SMALLINT,
  TESTVSE SMALLINT,
  ZMENACIPU SMALLINT,
  CIPINFO SMALLINT,
  PRIDEJOSOBU SMALLINT,
  ODEBEROSOBU SMALLINT,
  OMEZPLATNOST SMALLINT,          -- 1 or more = the login is valid only between AOD and ADO
  AOD TIMESTAMP,                  -- date-times, written as 'yyyy-m-d h:m:s'
  ADO TIMESTAMP,
  MAZATSKRTY SMALLINT
);

-- Rights of users on groups and persons. A row with GID -1 grants the group PSID, any other row
-- grants the person GID.
CREATE TABLE CRPERM (
  PKEY INTEGER NOT NULL PRIMARY KEY,
  LGNUM INTEGER,
  PSID INTEGER,
  GID INTEGER,
  EDT SMALLINT,                   -- may edit, written as 0 and 1
  PRHL SMALLINT                   -- may view, compared with 1
);

-- Terminals. TID 0 stands for the fund entries and is never active.
CREATE TABLE TLD (
  TID INTEGER NOT NULL PRIMARY KEY,
  "Tlds" VARCHAR(30),             -- terminal name, shown in 30-character fields
  "Tldss" VARCHAR(18),            -- terminal identifier in its 18-character text form, named in
                                  -- the same mixed case as "Tlds"
  T1 VARCHAR(100),                -- names of probes 1..5, separated by ":"
  T1D VARCHAR(20),                -- influences of probes 1..5, integers separated by ":"
  T2 VARCHAR(100),                -- the same for probes 11..15
  T2D VARCHAR(20),
  ACTIVESUP SMALLINT,             -- 1 = the terminal is listed
  TLTI SMALLINT,                  -- above 0 = the terminal is on line
  SECMEDIUM SMALLINT,             -- features of the terminal, each read as "above 0"
  KREDIT SMALLINT,
  TURNIKET SMALLINT,
  ACTIVE SMALLINT,
  CASOM SMALLINT,
  CASOMS VARCHAR(30),             -- texts that go with the features above
  OSOBI INTEGER,                  -- read as a number
  OSOBS VARCHAR(30),
  LED SMALLINT,
  LEDS VARCHAR(30),
  RELE SMALLINT,
  RELES VARCHAR(30),
  PINK SMALLINT,
  PINKS VARCHAR(30),
  DIPSWITCH SMALLINT,             -- a byte of switch bits
  SWTIME TIMESTAMP,               -- read as a date-time
  DIP6 SMALLINT
);

-- Probes of the terminals. (TID, SO) is the probe, but no key is declared: the terminal list
-- copes with a repeated pair and takes the later row.
CREATE TABLE TSONDY (
  TID INTEGER,
  SO INTEGER,
  SOS VARCHAR(30),                -- probe name, shown in 30-character fields
  VLIV SMALLINT                   -- influence: 0 none, 1 arrival, 2 departure, other values kept
);
-- The probe of each punch is joined by terminal and probe.
CREATE INDEX TSONDY_TID_SO ON TSONDY (TID, SO);

-- Punches and fund entries. A punch of terminal 0 is a fund entry: SO + 20 is the fund's
-- FONDYRES.PKEY and the time of day of DT is its amount.
CREATE TABLE REGISTER (
  PKEY INTEGER NOT NULL PRIMARY KEY,
  DT DOUBLE PRECISION,            -- compared with bare and quoted numbers, written as a quoted
                                  -- number, and its time of day carries fund amounts: a floating
                                  -- day number
  GID INTEGER,
  TID INTEGER,
  SO INTEGER,                     -- probe, or fund key - 20 (-1 for paid-out overtime)
  SP INTEGER,                     -- user who entered the punch by hand, 0 for a terminal punch
  REZ INTEGER,                    -- 30000 + user number marks a struck-out punch
  REZI INTEGER,                   -- month that a compensatory-leave withdrawal is booked to
  POZNAMKA VARCHAR(50)            -- note, shown in a 50-character field
);
-- Every evaluation selects one person's punches and fund entries of a period, so REGISTER, the
-- largest table by far, is read by person and time.
CREATE INDEX REGISTER_GID_DT ON REGISTER (GID, DT);

-- Shifts. Times are fractions of a day below 1. An end before the start lies on the next day.
CREATE TABLE TSMENA (
  SM_KEY INTEGER NOT NULL PRIMARY KEY,
  NAZEV VARCHAR(20),              -- name and short name, shown in 20- and 10-character fields
  ZKRATKA VARCHAR(10),
  ZACATEK DOUBLE PRECISION,       -- start and end: checked to be below 1 and shifted by whole
  KONEC DOUBLE PRECISION,         -- days, so plain day fractions rather than TIME
  PRJ DOUBLE PRECISION,           -- earliest counted arrival, in force when PRJ_ENABLED > 0
  PRJ_ENABLED SMALLINT,
  ODJ DOUBLE PRECISION,           -- latest counted departure, in force when ODJ_ENABLED > 0
  ODJ_ENABLED SMALLINT,
  DELKA DOUBLE PRECISION,         -- planned length, summed into the day plan
  NOC SMALLINT,                   -- 1 = the night shift
  ODP SMALLINT                    -- 1 = the afternoon shift
);

-- Shift calendar of a group: the shift planned on a day. A day may have two rows.
CREATE TABLE TCALENDAR (
  GR_KEY INTEGER,                 -- the group (GROUPS.ID)
  DI DATE,                        -- compared with 'dd.mm.yyyy' texts
  SM_KEY INTEGER
);

-- Shifts allowed for a group. Their order decides ties between shifts.
CREATE TABLE SHIFTPRIOR (
  PKEY INTEGER NOT NULL PRIMARY KEY,
  SM_KEY INTEGER,
  PSID INTEGER
);

-- Fund definitions. PKEY is the fund key: 18 is the balance carried over, 19 paid-out overtime,
-- 20 and above the funds of entries with probe PKEY - 20.
CREATE TABLE FONDYRES (
  PKEY INTEGER NOT NULL PRIMARY KEY,
  NAZEV VARCHAR(30),
  PRICITEJ_K_FONDU SMALLINT,      -- 1 = the fund counts
  PLUS_DNY SMALLINT,              -- above 0 = the fund adds to the day
  MINUS_NORMA SMALLINT,           -- above 0 = the fund lowers the plan
  STRAVENKY SMALLINT,             -- 1 = a fund day earns a meal voucher
  OBED_NAROK SMALLINT,            -- above 0 = the fund time counts towards the lunch rule
  NHVOLNO SMALLINT,               -- compensatory leave: 1 registered, 2 withdrawn, 3 both, 4 NPP150
  PREVODSALDA SMALLINT            -- 1 = balance carried over, 2 = paid-out overtime
);

-- Fund triggers: a punch at probe (TID, SO) starts the fund FONDKEY by the logic its flags select.
-- A probe may have two rows (the later one counts), so there is no key.
CREATE TABLE FONDYCROSS (
  TID INTEGER,
  SO INTEGER,
  FONDKEY INTEGER,                -- FONDYRES.PKEY
  CTOEV SMALLINT,                 -- logic flags, read as integers and tested "above 0". CTOEV also
  CTOENDDAY SMALLINT,             -- carries bits (and 3, bit 2) and CTOENDDAY the value 3
  ADTIME SMALLINT,
  CTOENDTIME SMALLINT,
  IPRICHOD SMALLINT,
  OBED SMALLINT,
  IPLOVOUCI SMALLINT,
  SLUZBA SMALLINT,                -- a service fund, only with CTOEV
  CTOVLIV SMALLINT,               -- a lunch ends at the next punch with an influence
  CTIME DOUBLE PRECISION,         -- a duration and times of day of the logics, read as floats
  CODCHOD DOUBLE PRECISION,
  CPRICHOD DOUBLE PRECISION,
  PLOVPR1 DOUBLE PRECISION,
  PLOVPR2 DOUBLE PRECISION,
  PLOVODCHOD DOUBLE PRECISION
);

-- Rounding steps per group, terminal and probe (step codes as in GROUPS).
CREATE TABLE GROUND (
  PKEY INTEGER NOT NULL PRIMARY KEY,
  PSID INTEGER,
  TID INTEGER,
  SO INTEGER,
  DPR SMALLINT,
  DOD SMALLINT,
  DDEN SMALLINT
);

-- Holidays.
CREATE TABLE SVIATKY (
  DI DATE NOT NULL PRIMARY KEY    -- looked up by the whole day number of a date
);

-- Working-time plans: the days of plan FKEY, read cyclically in PKEY order.
CREATE TABLE DFWDS (
  PKEY INTEGER NOT NULL PRIMARY KEY,
  FKEY INTEGER,
  DEN SMALLINT,                   -- weekday, Monday 1 to Sunday 7
  PD1 DOUBLE PRECISION,           -- planned time and cut times of the day, fractions of a day
  CUTFROM DOUBLE PRECISION,
  CUTINTO DOUBLE PRECISION
);

-- Working-time plan FKEY assigned to a person (GID) or to a group (PSID). Person rows sort first
-- in descending GID order, so a group row has no GID (null or below any person).
CREATE TABLE CRKOL (
  FKEY INTEGER,
  PSID INTEGER,
  GID INTEGER
);

-- Parameters of the attendance system, by section (this system reads section DOCH).
CREATE TABLE TINI (
  PKEY INTEGER NOT NULL PRIMARY KEY,
  PRNM VARCHAR(40),               -- parameter name
  VLPAR VARCHAR(255),             -- value, a text converted by the reader ("9/48", "$F0CAA6")
  TYP VARCHAR(20),
  COMPNAME VARCHAR(40),
  SECTION VARCHAR(20),
  DESCR VARCHAR(255)
);

-- Month balances, one row per person and month (duplicates are removed by the programs, so no
-- unique key on GID and YM). Amounts are fractions of a day, written as quoted number texts
-- that may be in exponent form ('1E-11').
CREATE TABLE SALDO (
  PKEY INTEGER NOT NULL PRIMARY KEY,
  GID INTEGER,
  MFROM SMALLINT,                 -- month 1..12
  YEAR_FROM INTEGER,
  YM INTEGER,                     -- year * 100 + month
  SALDO DOUBLE PRECISION,         -- balance of the month
  LCK SMALLINT,                   -- lock
  NHB150 DOUBLE PRECISION,
  SALBRUT DOUBLE PRECISION,       -- gross balance
  COR DOUBLE PRECISION,           -- correction: paid-out overtime
  SALNET DOUBLE PRECISION,        -- net balance
  NHBRUT DOUBLE PRECISION,        -- compensatory leave registered
  NHCOR DOUBLE PRECISION,         -- compensatory leave withdrawn
  NHNET DOUBLE PRECISION,         -- registered minus withdrawn, compared with 0.001
  NHSUM DOUBLE PRECISION
);
-- A person's balances are read, written and summed by month.
CREATE INDEX SALDO_GID_YM ON SALDO (GID, YM);

-- Overtime moved from one month (ROK, MESIC) into another (ROK_DO, MESIC_DO).
CREATE TABLE PRESCAS2 (
  GID INTEGER,
  ROK SMALLINT,
  MESIC SMALLINT,
  ROK_DO SMALLINT,
  MESIC_DO SMALLINT,
  LGNUM INTEGER,                  -- user who entered the transfer
  PRES DOUBLE PRECISION           -- amount, a fraction of a day
);

-- Groups whose balances are carried over automatically (GID -1).
CREATE TABLE AUTOSALDO (
  PKEY INTEGER NOT NULL PRIMARY KEY,
  PSID INTEGER,
  GID INTEGER
);

-- Persons under the NPP150 rule (PSID -1).
CREATE TABLE NPP150 (
  PKEY INTEGER NOT NULL PRIMARY KEY,
  PSID INTEGER,
  GID INTEGER
);

-- Stamps that end a balancing period, one a year.
CREATE TABLE FINSAL (
  PKEY INTEGER NOT NULL PRIMARY KEY,
  FINAL TIMESTAMP                 -- a date-time, written as 'mm/dd/yyyy hh:mm:ss'
);

-- Groups left out of the meal vouchers. Rewritten whole with keys 1, 2, ... Both columns are
-- written as whole numbers and PSID is joined to GROUPS.ID and PERSON.PS, so both are integers.
CREATE TABLE STRAVENKY_EXCLUDED (
  PKEY INTEGER NOT NULL PRIMARY KEY,
  PSID INTEGER
);

CREATE SEQUENCE REGISTER_GEN;
CREATE SEQUENCE SALDO_GEN;
CREATE SEQUENCE SHAD_GEN;
CREATE SEQUENCE CRPERM_GID;
CREATE SEQUENCE GEN_INI;
CREATE SEQUENCE GEN_GROUND;
CREATE SEQUENCE GEN_AUTOSALDO_ID;
CREATE SEQUENCE GEN_NPP150;
CREATE SEQUENCE GEN_SHIFTPRIOR;
CREATE SEQUENCE GEN_FINSAL;
