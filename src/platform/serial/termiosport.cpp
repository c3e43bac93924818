// termios, ioctl and an advisory lock behind the serial-port interface.
#include "platform/serial/termiosport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace serial {

namespace {

// Opens a device as a port: read and write, never as the controlling terminal, never waiting for
// a carrier, locked against a second opener. Returns the descriptor, or -1 with errno set.
int OpenExclusive(const std::string &device) {
  if (device.empty()) {
    errno = ENOENT;
    return -1;
  }
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return -1;
  termios settings{};
  int error = 0;
  if (::tcgetattr(fd, &settings) != 0)
    error = ENOTTY;
  else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    error = EBUSY;
  if (error != 0) {
    ::close(fd);
    errno = error;
    return -1;
  }
  // Root passes the driver's exclusive mode, so the lock above is what keeps two of ours apart.
  ::ioctl(fd, TIOCEXCL);
  return fd;
}

// Errors that mean there is no port behind the number: no device node, or a node without hardware.
bool IsMissingDevice(int error) {
  return error == ENOENT || error == ENODEV || error == ENXIO || error == EIO;
}

bool BaudToSpeed(int baudRate, speed_t &speed) {
  static constexpr std::pair<int, speed_t> Rates[] = {
      {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
      {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
      {230400, B230400}, {460800, B460800}, {921600, B921600},
  };
  for (const auto &[rate, value] : Rates)
    if (rate == baudRate) {
      speed = value;
      return true;
    }
  return false;
}

TLineResult LineError() {
  return errno == ENOTTY || errno == EINVAL ? TLineResult::NoModemLines : TLineResult::Failed;
}

} // namespace

std::string TPortNames::DeviceFor(int n) const {
  return n < 1 ? std::string() : Prefix + std::to_string(n - 1);
}

TTermiosPort::TTermiosPort(TPortNames names) : names_(std::move(names)) {}

TTermiosPort::~TTermiosPort() { Close(); }

bool TTermiosPort::Open(int n) {
  if (fd_ >= 0)
    return false;
  fd_ = OpenExclusive(names_.DeviceFor(n));
  return fd_ >= 0;
}

bool TTermiosPort::Close() {
  if (fd_ < 0)
    return true;
  ::ioctl(fd_, TIOCNXCL);
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  return closed;
}

TPortProbe TTermiosPort::Probe(int n) {
  const int fd = OpenExclusive(names_.DeviceFor(n));
  if (fd < 0)
    return IsMissingDevice(errno) ? TPortProbe::NoSuchPort : TPortProbe::OtherFailure;
  ::ioctl(fd, TIOCNXCL);
  ::close(fd);
  return TPortProbe::Openable;
}

TConfigureResult TTermiosPort::Configure(int baudRate) {
  termios settings{};
  if (fd_ < 0 || ::tcgetattr(fd_, &settings) != 0)
    return TConfigureResult::SettingsUnreadable;
  speed_t speed;
  if (!BaudToSpeed(baudRate, speed))
    return TConfigureResult::ApplyFailed;
  ::cfmakeraw(&settings);
  settings.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK | IGNPAR | PARMRK);
  settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
  settings.c_cflag |= CS8 | CLOCAL | CREAD;
  // Reads return at once with what is there; the protocol code polls the queue itself.
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  if (::cfsetispeed(&settings, speed) != 0 || ::cfsetospeed(&settings, speed) != 0 ||
      ::tcsetattr(fd_, TCSANOW, &settings) != 0)
    return TConfigureResult::ApplyFailed;
  return TConfigureResult::Applied;
}

TLineResult TTermiosPort::SetLine(int bit, bool on) {
  if (fd_ < 0)
    return TLineResult::Failed;
  return ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0 ? TLineResult::Done : LineError();
}

TLineResult TTermiosPort::SetRts(bool on) { return SetLine(TIOCM_RTS, on); }

TLineResult TTermiosPort::SetDtr(bool on) { return SetLine(TIOCM_DTR, on); }

TLineResult TTermiosPort::ModemStatus(uint8_t &status) {
  int bits = 0;
  if (fd_ < 0)
    return TLineResult::Failed;
  if (::ioctl(fd_, TIOCMGET, &bits) != 0)
    return LineError();
  status = 0;
  if (bits & TIOCM_CTS)
    status |= MS_CTS_ON;
  if (bits & TIOCM_DSR)
    status |= MS_DSR_ON;
  if (bits & TIOCM_RNG)
    status |= MS_RING_ON;
  if (bits & TIOCM_CAR)
    status |= MS_RLSD_ON;
  return TLineResult::Done;
}

bool TTermiosPort::Purge() { return fd_ >= 0 && ::tcflush(fd_, TCIOFLUSH) == 0; }

size_t TTermiosPort::InCount() {
  int count = 0;
  if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &count) != 0 || count < 0)
    return 0;
  return static_cast<size_t>(count);
}

int TTermiosPort::Read(uint8_t *buf, size_t n) {
  if (fd_ < 0)
    return -1;
  const ssize_t got = ::read(fd_, buf, n);
  if (got < 0)
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
  return static_cast<int>(got);
}

int TTermiosPort::Write(const uint8_t *buf, size_t n) {
  if (fd_ < 0)
    return -1;
  const ssize_t put = ::write(fd_, buf, n);
  if (put < 0)
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
  return static_cast<int>(put);
}

} // namespace serial
