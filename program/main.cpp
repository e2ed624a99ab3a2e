// The desktop program's entry: reads the command line, chooses the window or, for a headless
// run, the headless backend, and hands the run to the program shell.
#include <cstdio>

#include "app/settings.h"
#include "app/texts.h"
#include "engine/log.h"
#include "program/desktop_entry.h"
#include "program/program.h"

int main(int argc, char** argv) {
  program::Options options;
  if (auto error = program::parseCommandLine({argv + 1, argv + argc}, options)) {
    std::fputs(program::commandLineErrorText(*error).c_str(), stderr);
    return 2;
  }
  if (options.help) {
    std::fputs(program::usageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(program::versionText().c_str(), stdout);
    return 0;
  }
  program::catchStopSignals();
  eng::log::setVerbose(options.verbose);
  texts::setLanguage(
      texts::choose(options.language, settings::current().language, texts::fromEnvironment()));
  program::DesktopEntry entry;
  program::Shell shell(options, entry);
  shell.start();
  return shell.status();
}
