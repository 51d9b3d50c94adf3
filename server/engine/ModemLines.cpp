#include "ModemLines.h"

#include <cerrno>
#include <sys/ioctl.h>

namespace {

class CSystemModemLines final : public CModemLines {
 public:
  int Get(int fd, int& lines) override { return ::ioctl(fd, TIOCMGET, &lines) == 0 ? 0 : errno; }
  int Raise(int fd, int lines) override { return ::ioctl(fd, TIOCMBIS, &lines) == 0 ? 0 : errno; }
  int Lower(int fd, int lines) override { return ::ioctl(fd, TIOCMBIC, &lines) == 0 ? 0 : errno; }
};

}  // namespace

std::shared_ptr<CModemLines> SystemModemLines() {
  static const auto lines = std::make_shared<CSystemModemLines>();
  return lines;
}
