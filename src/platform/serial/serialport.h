// A serial port as the terminal link uses it: opened by port number, set to a baud rate with raw
// 8N1 framing, the RTS and DTR lines driven by hand (an adapter is powered from them), the modem
// status read back, and bytes read without blocking. TTermiosPort is the real one; tests put a
// scripted port in its place.
//
// Every wait and poll of the code above goes through TSerialHooks, so that a test's clock and
// sleep decide how long a time-out lasts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/rtl/clock.h"

namespace serial {

// The modem status bits as the protocol code tests them; they are not the kernel's TIOCM bits.
constexpr uint8_t MS_CTS_ON = 0x10;
constexpr uint8_t MS_DSR_ON = 0x20;
constexpr uint8_t MS_RING_ON = 0x40;
constexpr uint8_t MS_RLSD_ON = 0x80;

// What a look at a port number found; the values are those the protocol code hands out.
enum class TPortProbe : uint8_t {
  OtherFailure = 0, // the device exists but cannot be opened now (held by someone, no access)
  Openable = 1,
  NoSuchPort = 2,
};

// The result of driving a modem line or reading the modem status.
enum class TLineResult {
  Done,
  Failed,
  NoModemLines, // the device has no modem-control lines (a pseudo-terminal, a plain file)
};

enum class TConfigureResult {
  Applied,
  SettingsUnreadable, // no port open, or its current settings cannot be read
  ApplyFailed,        // an unsupported baud rate, or the driver refused the settings
};

class TSerialPort {
public:
  virtual ~TSerialPort() = default;

  // Opens port number n exclusively; false when it cannot be opened. An open port is not closed
  // first: the caller closes it.
  virtual bool Open(int n) = 0;
  virtual bool IsOpen() const = 0;
  // False when closing failed; the port counts as closed either way. Nothing when none is open.
  virtual bool Close() = 0;
  // Looks at port number n with a handle of its own; an open port of this object is untouched.
  virtual TPortProbe Probe(int n) = 0;

  // The baud rate, 8 data bits, no parity, one stop bit, raw bytes and no flow control of any
  // kind; the driver never drives RTS or DTR by itself.
  virtual TConfigureResult Configure(int baudRate) = 0;

  virtual TLineResult SetRts(bool on) = 0;
  virtual TLineResult SetDtr(bool on) = 0;
  // The MS_* bits of the lines that are on.
  virtual TLineResult ModemStatus(uint8_t &status) = 0;

  // Drops whatever waits to be sent or read.
  virtual bool Purge() = 0;
  // The number of bytes waiting to be read; 0 when none or when it cannot be told.
  virtual size_t InCount() = 0;
  // Reads at most n waiting bytes without waiting for more: the count read (0 when none is
  // waiting), or -1 when the read failed.
  virtual int Read(uint8_t *buf, size_t n) = 0;
  // The count written (0 when the driver took nothing this time), or -1 when the write failed.
  virtual int Write(const uint8_t *buf, size_t n) = 0;
};

// The clocks, the sleep and the host's message pump of a protocol object.
struct TSerialHooks {
  // The local date and time, for the dates exchanged with the devices.
  rtl::Clock Now = rtl::Now;
  // What every time-out and every reported duration is measured on, so that a change of the date
  // and time (by hand, or to and from summer time) neither stretches nor cuts a wait.
  rtl::MonotonicClock Monotonic = rtl::SinceBoot;
  std::function<void(int ms)> Sleep = SleepMs;
  // Called between the steps of a long operation so that a host's user interface stays alive.
  std::function<void()> ProcessMessages = [] {};

  // Blocks the calling thread for ms milliseconds.
  static void SleepMs(int ms);
};

} // namespace serial
