// The termios port on a pseudo-terminal pair: the port opens the slave side by number, sets it to
// raw bytes and exchanges them with the master side, which stands for the adapter. A
// pseudo-terminal has no modem lines, and the port says so instead of pretending to drive them.
#include "platform/serial/termiosport.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/tempfile.h"

namespace serial {
namespace {

TEST(SerialPortNames, NumberToDevice) {
  const struct {
    TPortNames names;
    int n;
    const char *device;
  } cases[] = {
      {TPortNames{}, 1, "/dev/ttyS0"},
      {TPortNames{}, 4, "/dev/ttyS3"},
      {TPortNames::Usb(), 1, "/dev/ttyUSB0"},
      {TPortNames{"/dev/pts/"}, 12, "/dev/pts/11"},
      {TPortNames{}, 0, ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.names.DeviceFor(c.n), c.device) << c.n;
}

// The master side of a pseudo-terminal and the port number under which the slave is reached.
class PtyPair {
public:
  PtyPair() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
      return;
    const std::string slave = ::ptsname(master_);
    number_ = std::stoi(slave.substr(std::string("/dev/pts/").size())) + 1;
  }
  ~PtyPair() {
    if (master_ >= 0)
      ::close(master_);
  }
  bool Ok() const { return number_ > 0; }
  int Number() const { return number_; }
  static TPortNames Names() { return {"/dev/pts/"}; }

  void Send(const std::vector<uint8_t> &bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  }
  // Whatever the slave side sent within a second, stopping once n bytes are there.
  std::vector<uint8_t> Receive(size_t n) {
    std::vector<uint8_t> got;
    for (int i = 0; i < 1000 && got.size() < n; ++i) {
      uint8_t buf[64];
      const ssize_t r = ::read(master_, buf, sizeof buf);
      if (r > 0)
        got.insert(got.end(), buf, buf + r);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return got;
  }

private:
  int master_ = -1;
  int number_ = 0;
};

// Waits up to a second, in real time, for n bytes in the port's input queue.
bool WaitForInput(TSerialPort &port, size_t n) {
  for (int i = 0; i < 1000; ++i) {
    if (port.InCount() >= n)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class SerialPty : public ::testing::Test {
protected:
  void SetUp() override {
    if (!pty.Ok())
      GTEST_SKIP() << "no pseudo-terminals on this machine";
    ASSERT_TRUE(port.Open(pty.Number()));
  }
  PtyPair pty;
  TTermiosPort port{PtyPair::Names()};
};

TEST_F(SerialPty, RawBytesBothWays) {
  ASSERT_EQ(port.Configure(57600), TConfigureResult::Applied);
  // Interrupt, flow-control, carriage-return and end-of-file bytes must pass untouched.
  const std::vector<uint8_t> in = {0x03, 0x11, 0x13, 0x0D, 0x0A, 0x04, 0x00, 0xFF, 0x7F};
  pty.Send(in);
  ASSERT_TRUE(WaitForInput(port, in.size()));
  EXPECT_EQ(port.InCount(), in.size());
  std::vector<uint8_t> got(in.size() + 4);
  EXPECT_EQ(port.Read(got.data(), got.size()), int(in.size()));
  got.resize(in.size());
  EXPECT_EQ(got, in);
  EXPECT_EQ(port.Read(got.data(), got.size()), 0) << "an empty queue reads nothing, at once";

  const std::vector<uint8_t> out = {0x01, 0xF0, 0x0A, 0x0D, 0x03, 0x00};
  EXPECT_EQ(port.Write(out.data(), out.size()), int(out.size()));
  EXPECT_EQ(pty.Receive(out.size()), out);
}

TEST_F(SerialPty, PurgeDropsWaitingInput) {
  ASSERT_EQ(port.Configure(57600), TConfigureResult::Applied);
  pty.Send({1, 2, 3});
  ASSERT_TRUE(WaitForInput(port, 3));
  EXPECT_TRUE(port.Purge());
  EXPECT_EQ(port.InCount(), 0u);
}

TEST_F(SerialPty, ReportsThatThereAreNoModemLines) {
  uint8_t status = 0xAA;
  EXPECT_EQ(port.SetRts(true), TLineResult::NoModemLines);
  EXPECT_EQ(port.SetDtr(false), TLineResult::NoModemLines);
  EXPECT_EQ(port.ModemStatus(status), TLineResult::NoModemLines);
}

TEST_F(SerialPty, RefusesBaudRatesItCannotSet) {
  EXPECT_EQ(port.Configure(12345), TConfigureResult::ApplyFailed);
  port.Close();
  EXPECT_EQ(port.Configure(57600), TConfigureResult::SettingsUnreadable);
}

TEST_F(SerialPty, OpenIsExclusiveAndAProbeLeavesTheOpenPortAlone) {
  TTermiosPort other(PtyPair::Names());
  EXPECT_FALSE(other.Open(pty.Number()));
  EXPECT_EQ(other.Probe(pty.Number()), TPortProbe::OtherFailure);
  EXPECT_EQ(port.Probe(pty.Number()), TPortProbe::OtherFailure);

  ASSERT_EQ(port.Configure(9600), TConfigureResult::Applied);
  pty.Send({0x42});
  ASSERT_TRUE(WaitForInput(port, 1)) << "the probe closed or replaced the open port";

  EXPECT_TRUE(port.Close());
  EXPECT_EQ(other.Probe(pty.Number()), TPortProbe::Openable);
  EXPECT_TRUE(other.Open(pty.Number()));
}

TEST(SerialProbe, MissingDeviceIsNoSuchPort) {
  TTermiosPort port(TPortNames{"/dev/ravk-no-such-port"});
  EXPECT_EQ(port.Probe(1), TPortProbe::NoSuchPort);
  EXPECT_EQ(port.Probe(0), TPortProbe::NoSuchPort);
  EXPECT_FALSE(port.Open(1));
  EXPECT_FALSE(port.IsOpen());
}

TEST(SerialProbe, AFileThatIsNoTerminalIsNotAPort) {
  testsupport::TempFolder folder;
  std::ofstream(folder.path() / "port0") << "not a terminal";
  TTermiosPort port(TPortNames{(folder.path() / "port").string()});
  EXPECT_EQ(port.Probe(1), TPortProbe::OtherFailure);
  EXPECT_FALSE(port.Open(1));
}

} // namespace
} // namespace serial
