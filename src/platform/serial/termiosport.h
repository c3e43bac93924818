// The serial port of a Linux machine through termios. Port numbers count from 1, as the terminal
// link's settings give them; which device a number names is a setting of the port object.
#pragma once

#include <string>

#include "platform/serial/serialport.h"

namespace serial {

// Port number n names the device Prefix followed by n - 1: "/dev/ttyS0" for port 1 by default,
// "/dev/ttyUSB0" for port 1 of a USB adapter.
struct TPortNames {
  std::string Prefix = "/dev/ttyS";

  static TPortNames Usb() { return {"/dev/ttyUSB"}; }
  // The device of port n; empty for a number below 1.
  std::string DeviceFor(int n) const;
};

class TTermiosPort : public TSerialPort {
public:
  explicit TTermiosPort(TPortNames names = {});
  ~TTermiosPort() override;
  TTermiosPort(const TTermiosPort &) = delete;
  TTermiosPort &operator=(const TTermiosPort &) = delete;

  const TPortNames &Names() const { return names_; }
  void SetNames(TPortNames names) { names_ = std::move(names); }

  // Exclusive means both an advisory lock on the device, which other programs of this kind
  // respect, and the terminal driver's exclusive mode, which keeps out other users but root.
  bool Open(int n) override;
  bool IsOpen() const override { return fd_ >= 0; }
  bool Close() override;
  TPortProbe Probe(int n) override;

  TConfigureResult Configure(int baudRate) override;

  TLineResult SetRts(bool on) override;
  TLineResult SetDtr(bool on) override;
  TLineResult ModemStatus(uint8_t &status) override;

  bool Purge() override;
  size_t InCount() override;
  int Read(uint8_t *buf, size_t n) override;
  int Write(const uint8_t *buf, size_t n) override;

private:
  TLineResult SetLine(int bit, bool on);

  TPortNames names_;
  int fd_ = -1;
};

} // namespace serial
