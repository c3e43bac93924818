// ravkservice: the attendance web application run as a system service.
#include "programs/startup.h"

int main(int argc, char **argv) {
  return programs::RunProgram([&] {
    const auto server = web::CreateServerController(programs::ParseOptions(argc, argv));
    return programs::Serve(*server);
  });
}
