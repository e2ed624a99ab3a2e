// Reading the command line: every value checked, every mistake one line.
#include "server/options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/decimal_text.h"

namespace board {

namespace {

// The end check refuses trailing text such as "80x", and empty text fails in from_chars. A number
// outside the range is still written to `out` ("70000" as a port leaves 70000 there), so callers
// may use `out` only after true.
bool wholeNumber(const std::string& s, int64_t min, int64_t max, int64_t& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && out >= min && out <= max;
}

bool number(const std::string& s, double min, double max, double& out) {
  return eng::readDecimal(s, out) && std::isfinite(out) && out >= min && out <= max;
}

// HOST:PORT, [IPV6]:PORT or :PORT (every address).
std::optional<std::string> readListen(const std::string& text, ServerOptions& out) {
  // The last colon splits the text, so the colons of an IPv6 address stay with the host:
  // "[::1]:8080" gives "[::1]" and "8080".
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return "--listen takes HOST:PORT, got '" + text + "'";
  std::string host = text.substr(0, colon);
  // The brackets come off here, so `host` holds the bare address. A host that still has a colon
  // without them is refused, since "::1:8080" could be read as an address alone or as an address
  // with a port.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  else if (host.find(':') != std::string::npos)
    return "--listen: an IPv6 address goes in brackets ([::1]:8080), got '" + text + "'";
  int64_t port;
  if (!wholeNumber(text.substr(colon + 1), 0, 65535, port))
    return "--listen: the port is a whole number from 0 to 65535, got '" + text + "'";
  // `out` changes only once both the host and the port have passed, so a refused --listen leaves
  // the earlier address in place.
  out.host = host.empty() ? "0.0.0.0" : host;
  out.port = static_cast<int>(port);
  return std::nullopt;
}

}  // namespace

std::string serverUsage() {
  // Apart from the database URL, the defaults in this text are typed by hand. The address, port
  // and two request limits must be changed together with the initialisers in ServerOptions.
  return "usage: mirajion-server [--listen HOST:PORT] [--database URL] [--site DIR]\n"
         "  --listen HOST:PORT    the address to serve on (default 127.0.0.1:8080; port 0: any)\n"
         "  --database URL        sqlite:PATH (default: " +
         defaultDatabaseUrl() +
         ")\n"
         "                        or postgresql://USER@HOST:PORT/DATABASE\n"
         "  --site DIR            also serve this folder (the browser build) at /\n"
         "  --game PATH           the game program that plays replays (default: beside this one)\n"
         "  --workers N           verification workers (default: one per core; 0: none here)\n"
         "  --verify-seconds S    time one replay may take (default 30)\n"
         "  --verify-memory MIB   memory one replay may take (default 512; 0: no limit)\n"
         "  --submit-limit N      entries a minute from one address (default 20; 0: no limit)\n"
         "  --read-limit N        board reads a minute from one address (default 240; 0: none)\n"
         "  --forwarded-by ADDR   a proxy at ADDR names the client in X-Forwarded-For\n"
         "  --help, --version\n";
}

std::string defaultDatabaseUrl() {
  std::string base;
  // A relative or empty XDG_DATA_HOME counts as not set. With it unset and HOME=/srv/b, the result
  // is sqlite:/srv/b/.local/share/mirajion-server/board.db; without either, the path starts at the
  // working directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::string(home) + "/.local/share";
  else
    base = ".";
  return "sqlite:" + base + "/mirajion-server/board.db";
}

// Arguments are read left to right, and a repeated option overwrites the earlier value. An error
// returns at once with the options before it already stored. --help and --version only set a flag,
// so a mistake after them is still reported.
std::optional<std::string> parseServerOptions(const std::vector<std::string>& args,
                                              ServerOptions& out) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help") {
      out.help = true;
      continue;
    }
    if (a == "--version") {
      out.version = true;
      continue;
    }
    static const char* const kValued[] = {
        "--listen",         "--database",      "--site",         "--game",       "--workers",
        "--verify-seconds", "--verify-memory", "--submit-limit", "--read-limit", "--forwarded-by"};
    // Checked before the value is looked for, so an unknown last argument is called unknown rather
    // than short of a value. A name added to the list also needs a branch below, or its value is
    // consumed without effect.
    bool known = false;
    for (const char* k : kValued) known = known || a == k;
    if (!known) return "unknown option '" + a + "'";
    if (i + 1 >= args.size()) return a + " needs a value";
    // The next argument is taken as it stands, even when it looks like an option: "--site --help"
    // sets the site to "--help".
    const std::string& v = args[++i];
    int64_t n = 0;
    double d = 0;
    if (a == "--listen") {
      if (auto e = readListen(v, out)) return e;
    } else if (a == "--database") {
      out.database = v;
    } else if (a == "--site") {
      out.site = v;
    } else if (a == "--game") {
      out.game = v;
    } else if (a == "--workers") {
      // A negative count is refused, which keeps -1 free to mean that the option was not given; 0
      // is a real choice.
      if (!wholeNumber(v, 0, 256, n)) return "--workers takes 0 to 256, got '" + v + "'";
      out.workers = static_cast<int>(n);
    } else if (a == "--verify-seconds") {
      if (!number(v, 0.01, 3600, d)) return "--verify-seconds takes 0.01 to 3600, got '" + v + "'";
      out.budget.seconds = d;
    } else if (a == "--verify-memory") {
      if (!wholeNumber(v, 0, 1 << 20, n))
        return "--verify-memory takes MiB from 0, got '" + v + "'";
      out.budget.memoryMiB = static_cast<size_t>(n);
    } else if (a == "--submit-limit" || a == "--read-limit") {
      if (!number(v, 0, 1e9, d)) return a + " takes a number from 0, got '" + v + "'";
      (a == "--submit-limit" ? out.submitPerMinute : out.readPerMinute) = d;
    } else if (a == "--forwarded-by") {
      out.forwardedBy = v;
    }
  }
  return std::nullopt;
}

}  // namespace board
