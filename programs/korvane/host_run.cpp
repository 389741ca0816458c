#include "programs/korvane/host_run.hpp"

#include "programs/korvane/host_session.hpp"

namespace korvane::host {

int runHost(const HostOptions& options, std::ostream& out, std::ostream& err) {
  HostSession session(options, out, err);
  if (!session.prepare()) return session.status();
  session.launch();
  session.listen();
  session.run();
  session.finish();
  return session.status();
}

}  // namespace korvane::host
