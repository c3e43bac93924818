// The main figures of a person's month as the monthly results leave them: worked time, plan,
// funds, balance, lunches, working days and the person's names. The per-day summary writes them
// into its closing rows.
#pragma once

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

} // namespace engine
