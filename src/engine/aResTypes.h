// Records that the evaluators, the monthly results and the per-day summary hand each other: the
// main figures of a person's month as the monthly results leave them (worked time, plan, funds,
// balance, lunches, working days and the person's names), which the per-day summary writes into
// its closing rows; the balances of the months before an evaluated month; the running figures of
// an evaluation; one punch as the month evaluator reads it; and the detail line that the month
// evaluator hands the data module.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

struct RResultType {
  int Gid = 0;
  double DenBezfondu = 0; // worked time without funds
  double Prescas = 0;     // the month's day overtime
  double PrevedenyPrescas = 0;
  double FoDen = 0;  // fund time counted as worked time
  double FoPlan = 0; // fund time that lowers the plan
  double DenPlusFondy = 0;
  double Plan = 0;
  double UpravenyPlan = 0; // plan less FoPlan
  double Saldo = 0;
  double ObedCelkem = 0;
  int ObedDnu = 0;
  int PracDnu = 0; // working days of the period
  int FoDeni = 0;
  int FoPlani = 0;
  int OdpracDnu = 0;
  double Noc = 0;
  int Noci = 0;
  std::string Gids;
  std::string Pr;
  std::string Jm;
  std::string PID;
  int Psid = 0;
  std::string Psids;
  double ProplatitPrescas = 0;
  double SaldoCiste = 0; // balance less the overtime carried over
  double NhRegistruj = 0;
  double NhOdecti = 0;
};

// The balances of the four months before an evaluated month and its compensatory leave, as the
// balance carry-over reads them from table SALDO (month k is the k-th month before the evaluated
// one, month 0 the evaluated month itself). A month without a row keeps its zeros.
struct RComplexSaldo {
  double p4 = 0, p3 = 0, p2 = 0, p1 = 0;     // SALDO
  double cr1 = 0, cr2 = 0, cr3 = 0, cr4 = 0; // COR: overtime paid out
  // SALNET; when p1 is positive the negative ones are 0.
  double sn1 = 0, sn2 = 0, sn3 = 0, sn4 = 0;
  double snp1 = 0, snp2 = 0, snp3 = 0, snp4 = 0; // never filled
  double proplatit = 0;                          // p1 - sn1 - sn2 when p1 is positive
  // Compensatory leave of month 4 not withdrawn, to be paid out, with its month and year; 0 when
  // there is none.
  double proplatitNh = 0;
  uint8_t proplatitMesic = 0;
  int32_t proplatitRok = 0;
  double SaldoFloat = 0; // SALDO of month 1: the balance carried into the evaluated month
  double nhb0 = 0, nhb4 = 0, nhb3 = 0, nhb2 = 0, nhb1 = 0; // NHBRUT: registered
  double ncr0 = 0, ncr4 = 0, ncr3 = 0, ncr2 = 0, ncr1 = 0; // NHCOR: withdrawn
  double net0 = 0, net4 = 0, net3 = 0, net2 = 0, net1 = 0; // NHBRUT - NHCOR
  double nhs0 = 0, nhs4 = 0, nhs3 = 0, nhs2 = 0, nhs1 = 0; // never filled
};

// The running figures of one line of an evaluator. The shift evaluator keeps the running worked
// time, plan and balance of its day rows in Soucet_ke_Dnu, Plan_ke_dnu and Saldo; the month
// evaluator also the balances of the months before (ComplexSaldo) and the compensatory leave.
struct SumaLine {
  double key_p = 0;
  double key_o = 0;
  double Pr = 0;
  double Od = 0;
  double Sc = 0;
  double Den = 0;
  double Pres = 0;
  double Soucet_ke_Dnu = 0;
  double Soucet_Gid = 0;
  double Soucet_Tid = 0;
  double Plan_ke_dnu = 0;
  double Saldo = 0;
  double Saldo_MinMesic = 0;
  double npp150 = 0;
  int32_t npp150i = 0;
  double nhRegistruj = 0;
  double nhOdecti = 0;
  int32_t nhRezi = 0;
  RComplexSaldo ComplexSaldo;
  std::string Poznamka;
};

// One punch as the month evaluator's pairing reads it: the probe's influence and the punch's REZ,
// terminal, probe and editor.
struct rLine {
  int32_t vliv = 0;
  int32_t Rezerva = 0;
  int32_t Tid = 0;
  int32_t so = 0;
  int32_t sp = 0;
};

// The month evaluator's detail line after its second pass. Gid -2 asks the receiver to empty its
// detail table; -1 stands before the first day.
struct RFinType {
  int32_t di = 0;     // the day last totalled
  int32_t lastDi = 0; // the day of the last lunch-entitled fund
  int32_t Gid = 0;
  double Soucet = 0; // sum of the day sums
  double Obed = 0;   // sum of the lunches
  double Den = 0;    // the last day's time, or the last fund's amount
  double DenSoucet = 0;
  double Prescas = 0; // overtime of the last day whose overtime exceeded a minute
  double Soucet_Celkem = 0;
  double Plan_Celkem = 0;
  double Saldo_Celkem = 0;
  double CSaldo_Celkem = 0; // the balance less the balance carried in
  double Soucet_Narok_obed = 0;
  double Prevedeny_Prescas = 0; // the balance carried in
};

} // namespace engine
