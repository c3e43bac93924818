-- Every SQL text the programs run against the attendance database, with sample values in place
-- of the values the programs format into them. Each entry is one comment line naming the unit
-- and operation that runs it, then the text on one line, exactly as the programs build it
-- (blanks at either end included) and without a closing semicolon. Selects come first, then the
-- statements that change data. Texts of operations that nothing in the programs calls are
-- included too, marked "nothing calls it", because the schema must still carry their columns.

-- TGroup.VsechnySkupinyOsoby: loads every group but group 1 for the administrator
select GROUPS.*,GROUPS.PS AS SKUPINA from GROUPS where GROUPS.id<>1 order by GROUPS.PS
-- TGroup.PovoleneSkupiny: loads the groups that user 2 may view
 select SHAD.*,CRPERM.*,GROUPS.PS as SKUPINA,GROUPS.ID, GROUPS.POCITAT_SMENY,GROUPS.DMAX from SHAD,CRPERM,GROUPS  where SHAD.LGNUM=CRPERM.LGNUM and shad.lgNum=2 and  groups.id=crperm.psid and CRPERM.PRHL=1 order by groups.id
-- TGroup.PridejDoOsob: loads the persons of the groups granted to user 2, with the user's rights
select distinct person.*, person.ps as psid,  groups.PS as SKUPINA, groups.POCITAT_SMENY as POCITAT_SMENY, groups.PRACDOBA,  crperm.edt as EDT, crperm.prhl as PRHL, groups.dmax AS DMAX,  shed.lgname as editor, shau.lgname as auditor  from person  left join crperm on crperm.lgnum=2 and crperm.gid=person.gid  left join shad shed on shed.lgnum=person.lgeditor left join shad shau on shau.lgnum=person.lgauditor inner join groups on groups.id=person.ps  and person.ps in (3,10, 11)  order by person.pr,person.jm,person.pid
-- TGroup.PovoleneOsoby: loads the persons granted to user 2 one by one
select SHAD.*,CRPERM.*,PERSON.*, PERSON.PS AS PERPSID,GROUPS.PS AS SKUPINA,GROUPS.POCITAT_SMENY, GROUPS.DMAX,GROUPS.PRACDOBA,shed.lgname as editor, shau.lgname as auditor from crperm inner join person on crperm.gid = person.GID inner join groups on person.ps = groups.id inner join shad on crperm.lgnum=shad.lgnum left join shad  shed on shed.lgnum=person.lgeditor left join shad  shau on shau.lgnum=person.lgauditor where crperm.lgnum=2
-- Tdmd.ReloadSHAD, TLogin.LoadShad, TShad.setShadTable: loads the users by name
select * from SHAD order by LGNAME
-- Tdmd.ReloadSHAD, TShad.SetGroupTable: loads the group rights with their groups
select * from CRPERM,GROUPS where CRPERM.PSID=GROUPS.ID order by GROUPS.PS
-- Tdmd.ReloadSHAD, TShad.SetPersonTable: loads the person rights with their persons
select * from CRPERM,PERSON where CRPERM.GID=PERSON.GID order by PERSON.PR,PERSON.JM,PERSON.PID
-- Tdmd.loadBazen, TPar: loads the evaluation parameters of section DOCH
select * from TINI where section = 'DOCH' 
-- TPar.WriteString: counts the rows of a parameter (nothing calls it)
select count(*) as cnt from TINI where prnm='PAUSE1' 
-- Tdmd.loadBazen: loads the person pool with the settings of each person's group
select distinct person.*, person.ps as psid,  groups.PS as SKUPINA, groups.POCITAT_SMENY as POCITAT_SMENY, groups.PRACDOBA,  groups.DSMENA,groups.OB1,groups.OB2,groups.OB3,groups.DPAUSA,  groups.DDEN,groups.DPR,groups.DOD,  groups.PracDoba,groups.DMES, groups.CUTPRICHOD, groups.CPRICHOD, groups.CUTODCHOD, groups.CODCHOD,  groups.VikendToPrescas, groups.VymazSvatky, groups.dmax AS DMAX, groups.RoundSubTotal, groups.DynZao,  person.gid as EDT, person.gid as prhl, person.IND, shed.lgname as editor, shau.lgname as auditor  from person  left join shad shed on shed.lgnum=person.lgeditor left join shad shau on shau.lgnum=person.lgauditor inner join groups on groups.id=person.ps  order by person.pr,person.jm,person.pid
-- Tdmd.fTemp: the query component's initial text, replaced before every use
select * from PERSON
-- Tdmd.AfterStart, Tdmd.ReloadFromDb, Tdmd.NactiFondy: loads the fund definitions
select * from FONDYRES
-- Tdmd.AfterStart, Tdmd.ReloadFromDb: loads all terminals
select * from TLD
-- Tdmd.AfterStart: loads the users for the month evaluator
select * from SHAD
-- Tdmd.ReloadBrany: loads the active terminals by name
select * from TLD where ACTIVESUP=1 and TLD.TID>0 order by "Tlds" 
-- Tdmd.kSo: loads the probes with their terminal's name
select TSONDY.*,TLD."Tlds" as TIDS from TSONDY,TLD where TSONDY.TID=TLD.TID
-- TObdobi.PripravSvatky: loads the holidays
select * from SVIATKY
-- TObdobi.DayPlan: finds the working-time plan of person 101 or of the person's group
select crkol.fkey from person,crkol where (crkol.psid=person.ps or crkol.gid=person.gid) and person.gid=101 order by crkol.gid DESC
-- TObdobi.DayPlan: loads the days of working-time plan 1
select * from DFWDS where fkey=1 order by pkey
-- TWorkaday.SelectRegisterGid: loads the punches of person 101 in January 2024
select POZNAMKA,DT,GID,TLD.TID,REGISTER.SO,SP,REZ,TSONDY.SOS,TSONDY.VLIV,T1,T2,T1d,T2d,REGISTER.PKEY,TLD."Tlds" AS TLDNAME from REGISTER inner join TSONDY on TSondy.SO=REGISTER.SO and TSondy.TID=REGISTER.TID  inner join TLD on TLD.TID=REGISTER.TID  where REGISTER.REZ<30000 and REGISTER.DT>=45292 and REGISTER.DT<45323 and REGISTER.GID=101 order by REGISTER.DT,REGISTER.TID DESC,REGISTER.PKEY
-- TWorkaday.SelectRegisterGid: the same with SpeedSelect and ZobrazujSkrty on
select POZNAMKA,DT,GID,TLD.TID,REGISTER.SO,SP,REZ,TSONDY.SOS,TSONDY.VLIV,T1,T2,T1d,T2d,REGISTER.PKEY,TLD."Tlds" AS TLDNAME from REGISTER inner join TSONDY on TSondy.SO=REGISTER.SO and TSondy.TID=REGISTER.TID  and tsondy.vliv>0  inner join TLD on TLD.TID=REGISTER.TID  where REGISTER.DT>=45292 and REGISTER.DT<45323 and REGISTER.GID=101 order by REGISTER.DT,REGISTER.TID DESC,REGISTER.PKEY
-- TWorkaday.SelectRegisterGid: loads the fund entries of person 101 in January 2024
select REGISTER.*,FONDYRES.*,FONDYRES.PKEY AS FRESKEY from REGISTER,FONDYRES  where FONDYRES.PKEY-20=REGISTER.SO and   REGISTER.TID=0 and   register.rez<30000 and  (REGISTER.DT >=45292 and REGISTER.DT <45323) and   REGISTER.GID=101  order by REGISTER.DT, REGISTER.PKEY 
-- TWorkaday.SelectRegisterGid: the same with ZobrazujSkrty on
select REGISTER.*,FONDYRES.*,FONDYRES.PKEY AS FRESKEY from REGISTER,FONDYRES  where FONDYRES.PKEY-20=REGISTER.SO and   REGISTER.TID=0 and  (REGISTER.DT >=45292 and REGISTER.DT <45323) and   REGISTER.GID=101  order by REGISTER.DT, REGISTER.PKEY 
-- TWorkaday.SGidTid: loads the punches of person 101 at terminal 2
select POZNAMKA,DT,GID,TLD.TID,REGISTER.SO,SP,REZ,TSONDY.SOS,TSONDY.VLIV,T1,T2,T1d,T2d,REGISTER.PKEY,TLD."Tlds" AS TLDNAME from REGISTER inner join TSONDY on TSondy.SO=REGISTER.SO and TSondy.TID=REGISTER.TID inner join TLD on TLD.TID=REGISTER.TID where REGISTER.DT>=45292 and REGISTER.DT<45323 and REGISTER.REZ<30000 and REGISTER.GID=101 and REGISTER.TID in (2) order by REGISTER.TID,REGISTER.DT,REGISTER.PKEY
-- TWorkaday.SGidTid: loads the fund entries of person 101 at terminal 2
select * from REGISTER,FONDYRES   where FONDYRES.PKEY-20=REGISTER.SO and   REGISTER.TID=0 and  (REGISTER.DT >=45292 and REGISTER.DT <45323) and   REGISTER.GID=101 and   REGISTER.TID in (2)   order by REGISTER.TID, REGISTER.DT, REGISTER.PKEY 
-- TWorkaday.SGidHr: loads the punches of several persons (nothing calls it)
select POZNAMKA,DT,GID,TLD.TID,REGISTER.SO,SP,REZ,TSONDY.SOS,TSONDY.VLIV,T1,T2,T1d,T2d,REGISTER.PKEY,TLD."Tlds" AS TLDNAME from REGISTER inner join TSONDY on TSondy.SO=REGISTER.SO and TSondy.TID=REGISTER.TID inner join TLD on TLD.TID=REGISTER.TID where REGISTER.DT>'45292' and REGISTER.DT<'45323.9999' and REGISTER.REZ<30000 and REGISTER.GID in (101, 102) order by REGISTER.GID,REGISTER.DT,REGISTER.TID DESC,REGISTER.PKEY
-- TWorkaday.SGidHr: loads the fund entries of several persons (nothing calls it)
select REGISTER.*,FONDYRES.*,FONDYRES.PKEY AS FRESKEY from REGISTER,FONDYRES   where FONDYRES.PKEY-20=REGISTER.SO and   REGISTER.TID=0 and  (REGISTER.DT > 45292 and REGISTER.DT<45323.9999)AND   REGISTER.GID in (101, 102)  order by REGISTER.GID, REGISTER.DT, REGISTER.PKEY 
-- TPrescas.VyctiTabulkuPrescasu: loads every overtime transfer with person and user names
select PRESCAS2.*,PERSON.PR,PERSON.JM,PERSON.TI,PERSON.PID,SHAD.LGNAME from PRESCAS2  left join PERSON on PERSON.GID=PRESCAS2.GID  left join SHAD on PRESCAS2.LGNUM=SHAD.LGNUM  order by PRESCAS2.GID,PRESCAS2.ROK,PRESCAS2.MESIC
-- TShift.Prepare: loads all shifts by start
select * from TSMENA order by TSMENA.ZACATEK
-- TShift.Prepare: loads the shift calendar of group 10 around January 2024
select * from TCALENDAR,TSMENA where  TSMENA.SM_KEY=TCALENDAR.SM_KEY and TCALENDAR.GR_KEY=10 and TCALENDAR.DI>'31.12.2023' and TCALENDAR.DI<='01.02.2024' order by TCAlendar.DI 
-- TShift.Prepare: loads the punches of person 101 with their probe's influence
select REGISTER.*,TSONDY.VLIV from REGISTER  right join TSONDY on TSondy.SO=REGISTER.SO and TSondy.TID=REGISTER.TID  where  rez < 30000 and  gid=101 and DT>45291 and DT<45324 order by DT 
-- TShift.Prepare: the same with SpeedSelect, ZobrazujSkrty and JenStroj on
select REGISTER.*,TSONDY.VLIV from REGISTER  right join TSONDY on TSondy.SO=REGISTER.SO and TSondy.TID=REGISTER.TID  and tsondy.vliv>0  where  sp=0 and gid=101 and DT>45291 and DT<45324 order by DT 
-- TShift.PrepareGROUP: loads the punches of several persons (nothing calls it)
 select REGISTER.*,TSONDY.VLIV from REGISTER  left join TLD on TLD.TID=REGISTER.TID  join TSONDY on TSondy.SO=REGISTER.SO and TSondy.TID=REGISTER.TID  where  rez < 30000 and  gid in (101, 102) and DT>45291 and DT<45324 order by GID,DT,PKEY 
-- TShift.PrepareGROUP: the same with SpeedSelect and JenStroj on (nothing calls it)
 select REGISTER.*,TSONDY.VLIV from REGISTER  left join TLD on TLD.TID=REGISTER.TID  join TSONDY on TSondy.SO=REGISTER.SO and TSondy.TID=REGISTER.TID  and tsondy.vliv>0  where  rez < 30000 and  sp=0 and gid in (101, 102) and DT>45291 and DT<45324 order by DT 
-- TShiftPriority.VsechnySmeny: loads all shifts
select * from TSMENA
-- TShiftPriority.VyctiShiftPrior: loads the shifts allowed for each group
select SHIFTPRIOR.*,GROUPS.PS, TSMENA.* from SHIFTPRIOR   inner join GROUPS on SHIFTPRIOR.PSID=GROUPS.ID    inner join TSMENA on TSMENA.SM_KEY=SHIFTPRIOR.SM_KEY
-- TFondNastaveni.PrepareData: loads the fund triggers of the probes with their funds
select tld.tid,tld."Tlds",tld.t1,tld.t1d,tld.t2,tld.t2d,fondycross.*,fondyres.* from tld,fondycross,fondyres where tld.tid=fondycross.tid and fondyres.pkey=fondycross.fondkey
-- TStravenky: loads the groups left out of the meal vouchers
select GROUPS.* from STRAVENKY_EXCLUDED,GROUPS where STRAVENKY_EXCLUDED.PSID=GROUPS.ID
-- TStravenky: loads the persons of those groups
select PERSON.* from PERSON,STRAVENKY_EXCLUDED where  STRAVENKY_EXCLUDED.PSID=PERSON.PS
-- TPrevodSalda.GetComplexSaldo: loads the balances of person 101 from September 2023 on, the newest row of a month first
select SALDO.PKEY AS FKEY, SALDO.GID,SALDO.MFROM,SALDO.YEAR_FROM,SALDO.SALDO,SALDO.LCK, SALDO.NHB150, SALDO.SALBRUT,SALDO.COR,SALDO.SALNET,SALDO.YM,SALDO.NHBRUT,SALDO.NHCOR,SALDO.NhNet,SALDO.NhSum, PERSON.PR,PERSON.JM,PERSON.PID,GROUPS.PS AS SKUPINA,GROUPS.ID AS PSID from SALDO left join person ON saldo.gid=person.gid left join GROUPS on saldo.gid=person.gid and groups.id=person.ps where YM>=202309  and saldo.gid=101 order by YM, SALDO.PKEY DESC
-- TPrevodSalda.RecalcRezi: loads the compensatory-leave entries of person 101 booked to a month, struck-out ones left out
select FONDYRES.NHVOLNO,REGISTER.* from REGISTER inner join FONDYRES on FONDYRES.PKEY-20=register.so where GID=101 and Rezi>0 and REGISTER.REZ<30000 and DT>'45170' order by REGISTER.REZI,REGISTER.PKEY
-- TPrevodSalda.SaveResult: takes the key of a month's new balance row
select gen_id(saldo_gen,1) as FKEY from rdb$database
-- TPrevodSalda.GetSuma150: sums the NPP150 hours of person 101 in 2024 up to January
select sum(nhb150) as nhbSum from SALDO where ym>=202401 and ym<=202401 and  saldo.gid=101
-- TPrevodSalda.LoadTabSaldo: loads every balance with its person (nothing calls it)
select SALDO.GID,SALDO.MFROM,SALDO.SALDO,SALDO.NHBRUT,SALDO.LCK,PERSON.PR,PERSON.JM,PERSON.PID,GROUPS.PS AS SKUPINA,GROUPS.ID AS PSID from SALDO left join person ON saldo.gid=person.gid left join GROUPS on saldo.gid=person.gid and groups.id=person.ps 
-- TPrevodSalda.GetGroupSaldo: loads the open compensatory leave from September 2023 on (nothing calls it)
 select GROUPS.ps, PERSON.PR,PERSON.JM, SALDO.* from SALDO  inner join PERSON ON PERSON.GID=SALDO.gid  inner join GROUPS ON GROUPS.ID=PERSON.PS  where YM>=202309 and (nhnet>0.001 or nhNet<-0.001) order by YM,gid 
-- TAutoSaldo.Load: loads the groups with automatic balance carry-over
select GROUPS.* from AUTOSALDO left join GROUPS on AUTOSALDO.PSID=GROUPS.ID 
-- TAutoSaldo.Load: loads the groups that could still be added
 select GROUPS.* from GROUPS where GROUPS.id not in (select psid from AUTOSALDO)  and (groups.id<>3) and (groups.id<>1) order by groups.ps 
-- TNPP150.Load: loads the persons under the NPP150 rule
select PERSON.* from NPP150 inner join PERSON on NPP150.GID=PERSON.GID order by PERSON.PR,PERSON.JM,PERSON.TI
-- TNPP150.Load: loads the persons that could still be added
 select PERSON.* from PERSON where PERSON.GID not in (select gid from NPP150)  AND (PERSON.ps<>3) order by person.pr,person.jm,person.ps 
-- TSaldoFinish.LoadTable: loads the ends of balancing periods
select * from FINSAL
-- TGround.LoadAll: loads every rounding row with its probe and terminal names
select ground.*,tsondy.sos, tld."Tlds" from ground inner join TSONDY on TSONDY.SO=GROUND.so and tsondy.tid=ground.tid inner join tld on tld.tid=ground.tid
-- TGround.LoadAll: loads the groups' own rounding steps for punches without a rounding row
select ID,DPR,DOD,DDEN from GROUPS
-- TGround.SetPsid: loads the rounding rows of group 10 (nothing calls it)
select ground.*,tsondy.sos, tld."Tlds" from ground inner join TSONDY on TSONDY.SO=GROUND.so and tsondy.tid=ground.tid inner join tld on tld.tid=ground.tid where ground.psid=10
-- TTestPritomnosti.SelectDay2: loads the punches of the last 18 days of the shown persons
select REGISTER.DT,REGISTER.SO,REGISTER.GID,REGISTER.PKEY,  TSONDY.SOS,TSONDY.VLIV, TSONDY.TID,  TLD."Tlds",  PERSON.PR,PERSON.JM,PERSON.TI,PERSON.PS as PSID,PERSON.PID as PID,  GROUPS.PS   from TLD,TSONDY,REGISTER,PERSON,GROUPS  where REGISTER.GID in (101, 102, 103) and  GROUPS.ID=PERSON.PS and  DT>45300 and DT<45318.4097222222 and  TLD.TID=TSONDY.TID and REGISTER.TID=TLD.TID and  REGISTER.SO= TSONDY.SO and  PERSON.GID=REGISTER.GID order by GID, DT DESC

-- TWorkaday.ProplatSaldo: writes the paid-out overtime of September 2023 as a fund entry
insert into register (pkey, dt, gid,tid,so,sp,rez,poznamka) values  (gen_id(register_gen,1),'45292.125',101,0,-1,0,0,'Propl. prescas za 9/2023')
-- TWorkaday.ProplatSaldo: writes 30 hours of paid-out overtime as entries below a day each on the first day of January 2024
insert into register (pkey, dt, gid,tid,so,sp,rez,poznamka) select gen_id(register_gen,1),'45292.5',101,0,-1,0,0,'Propl. prescas za 12/2023' from rdb$database union all select gen_id(register_gen,1),'45292.5',101,0,-1,0,0,'Propl. prescas za 12/2023' from rdb$database union all select gen_id(register_gen,1),'45292.25',101,0,-1,0,0,'Propl. prescas za 12/2023' from rdb$database
-- Tdmd.ZmenHeslo, TLogin.ChangeCurrentPassword: writes the password of user 2
update SHAD set LGPASS='tajne' where lgNum=2
-- TPrevodSalda.DuplicitaMesicu: deletes a second balance row of a month
delete from SALDO where pkey=7
-- TPrevodSalda.RecalcRezi: resets the compensatory leave withdrawn in the evaluated month
update SALDO set NHCOR='1E-11',NHNET=NHBRUT where ym=202401 and gid=101
-- TPrevodSalda.RecalcRezi: stores the compensatory leave withdrawn in the evaluated month
update SALDO set NHCOR='0.125',NHNET='0.0416666666666667' where pkey=8
-- TPrevodSalda.SaveResult: stores the gross, correction and net balance of a month
update SALDO set SALBRUT='0.25', COR='0.0833333333333333', SALNET='0.166666666666667' where gid=101 and ym=202401
-- TPrevodSalda.SaveResult: stores the balance of a month
update SALDO set SALDO='0.166666666666667' where GID=101 and YM=202401
-- TPrevodSalda.SaveResult: replaces the balance rows of a month by a new one with its figures, in one statement
execute block as begin delete from SALDO where GID=101 and ym=202401; insert into SALDO (PKEY,GID,MFROM,SALDO,LCK,YEAR_FROM,YM,NHB150,SALBRUT,COR,SALNET,NHBRUT,NHCOR,NHNET) VALUES (57,101,1,'-0.0208333333333333',1,2024,202401,'0.0625','0.0833333333333333','0.0208333333333333','0.0625',NULL,'1E-11','-1E-11'); end
-- TPrevodSalda.SaveNhRegistrace: stores the compensatory leave registered in a month
update SALDO set NHBRUT='0.1666667',NHNET='0.1666667' where gid=101 and ym=202401
-- TPrevodSalda.SaveNhCor: stores the compensatory leave withdrawn in a month
update SALDO set NHCOR='0.0833333', NHNET='0.0833334' where gid=101 and ym=202401
-- TPrevodSalda.SaveNhRegistrace150: stores the NPP150 hours of a month
update SALDO set NHB150='0.0625' where gid=101 and ym=202401
-- TPrevodSalda.SaveNhOdecet: stores a withdrawal booked to a month (nothing calls it)
update SALDO set NHCOR='0.0833333' where gid=101 and ym=202403
-- TPrevodSalda.SaveRow: stores a balance and its lock (nothing calls it)
update SALDO set SALDO='0.5', LCK=1 where gid=101 and ym=202401
-- TShad.AddUser: adds a user with a password (nothing calls it)
insert into SHAD (LGNUM,LGNAME,LGPASS,AKT,ACT,RD,RECEPCE,TESTVSE) VALUES (gen_id(shad_gen,1),'novak','novak',0,1,0,1,0)
-- TShad.ModifyUser: stores the rights of user 2 with a validity window (nothing calls it)
update SHAD set AKT=1, RD=0,ZMENACIPU=0,CIPINFO=1,PRIDEJOSOBU=0,ODEBEROSOBU=0, OMEZPLATNOST=1, AOD='2024-1-1 0:0:0',ADO='2024-12-31 23:59:59',MAZATSKRTY=0, Recepce=1, TestVse=0 where LGNUM=2
-- TShad.ModifyUser: stores the rights of user 2 without a validity window (nothing calls it)
update SHAD set AKT=1, RD=0,ZMENACIPU=0,CIPINFO=1,PRIDEJOSOBU=0,ODEBEROSOBU=0, OMEZPLATNOST=0,MAZATSKRTY=0, Recepce=1, TestVse=0 where LGNUM=2
-- TShad.DeleteUser: gives the punches edited by user 2 to user 1 (nothing calls it)
update REGISTER set SP=1 where SP=2
-- TShad.DeleteUser: deletes the rights of user 2 (nothing calls it)
delete from CRPERM where LGNUM=2
-- TShad.DeleteUser: deletes user 2 (nothing calls it)
delete from SHAD where LGNUM=2
-- TGroupDeltaHandler: deletes a group right (nothing calls it)
delete from CRPERM where PKEY=5
-- TGroupDeltaHandler: adds a right of user 2 on group 10 (nothing calls it)
insert into CRPERM (PKEY,LGNUM,PSID,GID,EDT,PRHL) VALUES (gen_id(crperm_gid,1),2,10,-1,0,1)
-- TGroupDeltaHandler, TPersonDeltaHandler: changes a right (nothing calls it)
update CRPERM set PSID=10,GID=-1,EDT=1,PRHL=1 where PKEY=5
-- TPar.WriteString: deletes the repeated rows of a parameter (nothing calls it)
delete from TINI where prnm='PAUSE1' 
-- TPar.WriteString: adds a parameter (nothing calls it)
insert into TINI (pkey, prnm, vlpar,compname,typ,section,descr) values ( GEN_ID(GEN_INI,1), 'PAUSE1', '9/48','','T','DOCH','Prvni prestavka' )
-- TPar.WriteString: changes a parameter (nothing calls it)
update TINI set VLPAR='9/48', compname='',typ='T',section='DOCH', descr='Prvni prestavka' where PRNM='PAUSE1' 
-- TShiftPriority.AddShift: allows shift 3 for group 10 (nothing calls it)
insert into shiftprior (pkey,sm_key,psid) values(gen_id(gen_shiftprior,1),3,10) 
-- TShiftPriority.RemoveShift: removes an allowed shift (nothing calls it)
delete from shiftprior where pkey=4
-- TStravenky.SetExcludedGroupsTS: rewrites the groups left out of the meal vouchers, groups 10 and 11 (nothing sets them)
execute block as begin delete from STRAVENKY_EXCLUDED; insert into STRAVENKY_EXCLUDED (PKEY,PSID) values (1,10); insert into STRAVENKY_EXCLUDED (PKEY,PSID) values (2,11); end
-- TAutoSaldo.SaveItems: replaces the automatic-balance groups by groups 10 and 11 in one statement (nothing calls it)
execute block as begin delete from AUTOSALDO; insert into AUTOSALDO (pkey,psid,gid) values (gen_id(GEN_AUTOSALDO_ID,1),10,-1); insert into AUTOSALDO (pkey,psid,gid) values (gen_id(GEN_AUTOSALDO_ID,1),11,-1); end
-- TAutoSaldo.SaveItems: empties the automatic-balance groups (nothing calls it)
execute block as begin delete from AUTOSALDO; end
-- TNPP150.SaveItems: replaces the NPP150 persons by person 101 in one statement (nothing calls it)
execute block as begin delete from NPP150; insert into NPP150 (pkey,psid,gid) values (gen_id(GEN_NPP150,1),-1,101); end
-- TSaldoFinish.AddStamp: adds the end of a balancing period (nothing calls it)
insert into FINSAL (PKEY,FINAL) VALUES (gen_id(gen_finsal,1),'06/30/2024 00:00:00') 
-- TSaldoFinish.DeleteStamp: deletes the end of a balancing period (nothing calls it)
delete from FINSAL where Pkey=6
-- TGround.AddRecord: changes the rounding steps of a row (nothing calls it)
update GROUND set dpr=2, dod=3, dden=1 where pkey=6
-- TGround.AddRecord: adds the rounding steps of group 10 at terminal 1, probe 1 (nothing calls it)
insert into GROUND (pkey,psid,tid,so,dpr,dod,dden) values (gen_id(gen_ground,1),10,1,1,2,3,1)
-- TGround.DeleteRecord: deletes a rounding row (nothing calls it)
delete from GROUND where pkey=6
