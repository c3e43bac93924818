// A balance carry-over for the month evaluator's tests: it answers with a set balance and
// paid-out amount and records what the evaluator asks of it, one line per call.
#pragma once

#include <string>
#include <vector>

#include "core/oc.h"
#include "engine/shadow.h"

namespace testsupport {

// The balance carry-over, recording what the evaluator asks of it.
class FakeCarry : public engine::TCarryOver {
public:
  engine::RComplexSaldo in;
  std::vector<std::string> calls;
  engine::RComplexSaldo GetComplexSaldo(int gid, int odI) override {
    calls.push_back("GetComplexSaldo " + std::to_string(gid) + " " + std::to_string(odI));
    return in;
  }
  void SetDi(int odI) override { calls.push_back("SetDi " + std::to_string(odI)); }
  void SetGid(int gid) override { calls.push_back("SetGid " + std::to_string(gid)); }
  void SetNPP150(double v) override { calls.push_back("SetNPP150 " + core::FloatToTime(v)); }
  double GetNPP150() override { return 0; }
  double GetSuma150() override { return 0; }
  double NhCor() const override { return 0; }
  int YM() const override { return 202403; }
  void SetLockSalda(bool v) override {
    calls.push_back(std::string("SetLockSalda ") + (v ? "1" : "0"));
  }
  void SaveResult(const engine::RResultType &r) override {
    (void)r;
    calls.push_back("SaveResult");
  }
  bool SaveNhRegistrace(int gid, int ym, double nh) override {
    calls.push_back("SaveNhRegistrace " + std::to_string(gid) + " " + std::to_string(ym) + " " +
                    core::FloatToTime(nh));
    return false;
  }
  bool SaveNhCor(int gid, int ym, double nh) override {
    calls.push_back("SaveNhCor " + std::to_string(gid) + " " + std::to_string(ym) + " " +
                    core::FloatToTime(nh));
    return false;
  }
};

} // namespace testsupport
