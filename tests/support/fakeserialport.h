// A serial port for tests. Its far end is a device function that sees every complete write and
// answers by queuing bytes; the script decides which ports exist, what the modem lines show and
// which calls fail. Every write takes a millisecond of the test's clock, as bytes on a line do,
// so that a loop that keeps sending always comes to its time limit.
#pragma once

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/serial/serialport.h"
#include "support/manualclock.h"

namespace testsupport {

class TFakeSerialPort : public serial::TSerialPort {
public:
  using TDevice =
      std::function<void(const std::vector<uint8_t> &written, std::deque<uint8_t> &answer)>;

  // A change of a modem line and when it happened.
  struct TLineChange {
    std::string line; // "RTS" or "DTR"
    bool on;
    rtl::TDateTime at;
  };

  explicit TFakeSerialPort(TManualMachineClock &clock) : clock_(clock) {}

  // The script.
  std::set<int> Existing{1, 2, 3};
  std::set<int> HeldElsewhere;
  TDevice Device;
  std::function<uint8_t()> Modem = [] { return uint8_t(0); };
  serial::TLineResult LineResult = serial::TLineResult::Done;
  serial::TConfigureResult ConfigureResult = serial::TConfigureResult::Applied;
  bool CloseFails = false;
  bool ReadFails = false;
  std::deque<int> WriteResults; // what the next writes report; then everything is written

  // What happened.
  int OpenNumber = 0;
  int Baud = 0;
  std::vector<TLineChange> Lines;
  std::vector<std::vector<uint8_t>> Writes;
  std::deque<uint8_t> Input;

  bool Open(int n) override {
    if (OpenNumber != 0 || !Existing.count(n) || HeldElsewhere.count(n))
      return false;
    OpenNumber = n;
    return true;
  }
  bool IsOpen() const override { return OpenNumber != 0; }
  bool Close() override {
    OpenNumber = 0;
    return !CloseFails;
  }
  serial::TPortProbe Probe(int n) override {
    if (!Existing.count(n))
      return serial::TPortProbe::NoSuchPort;
    return HeldElsewhere.count(n) || n == OpenNumber ? serial::TPortProbe::OtherFailure
                                                     : serial::TPortProbe::Openable;
  }
  serial::TConfigureResult Configure(int baudRate) override {
    if (!IsOpen())
      return serial::TConfigureResult::SettingsUnreadable;
    if (ConfigureResult == serial::TConfigureResult::Applied)
      Baud = baudRate;
    return ConfigureResult;
  }
  serial::TLineResult SetRts(bool on) override { return SetLine("RTS", on); }
  serial::TLineResult SetDtr(bool on) override { return SetLine("DTR", on); }
  serial::TLineResult ModemStatus(uint8_t &status) override {
    if (!IsOpen())
      return serial::TLineResult::Failed;
    status = Modem();
    return serial::TLineResult::Done;
  }
  bool Purge() override {
    Input.clear();
    return IsOpen();
  }
  size_t InCount() override { return Input.size(); }
  int Read(uint8_t *buf, size_t n) override {
    if (!IsOpen() || ReadFails)
      return -1;
    size_t got = 0;
    for (; got < n && !Input.empty(); ++got) {
      buf[got] = Input.front();
      Input.pop_front();
    }
    return static_cast<int>(got);
  }
  int Write(const uint8_t *buf, size_t n) override {
    clock_.Advance(std::chrono::milliseconds(1));
    if (!IsOpen())
      return -1;
    int result = static_cast<int>(n);
    if (!WriteResults.empty()) {
      result = WriteResults.front();
      WriteResults.pop_front();
    }
    if (result > 0)
      Writes.emplace_back(buf, buf + result);
    if (result == static_cast<int>(n) && Device)
      Device(Writes.back(), Input);
    return result;
  }

private:
  serial::TLineResult SetLine(const std::string &line, bool on) {
    if (!IsOpen())
      return serial::TLineResult::Failed;
    if (LineResult == serial::TLineResult::Done)
      Lines.push_back({line, on, clock_.Clock()()});
    return LineResult;
  }

  TManualMachineClock &clock_;
};

} // namespace testsupport
