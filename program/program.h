// The program around the game: its command line, the scripts it plays, the scenes a script can
// start with, a run's session, the shell that plays a run, and the state dump. The program's
// entries (main.cpp here, the page's in web/) choose a backend and hand the run to the shell;
// tests use the parts directly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/texts.h"
#include "engine/input.h"
#include "engine/json.h"

class GameApplication;

namespace eng {
class Backend;
class TemporaryFolder;
}  // namespace eng

namespace autoplay {
class Player;
}

namespace program {

// ---------------------------------------------------------------------------------------------
// Command line (cli.cpp)

// Seeds fit the signed 64-bit integers the trace writes.
inline constexpr uint64_t kMaxSeed = 9223372036854775807ull;

// Script touch points further than this from the origin, either way on either axis, are taken
// at this distance: far off the 480 x 720 screen all the same, and small enough that no sum of
// points and camera offsets leaves the numbers the game computes with.
inline constexpr double kFarPoint = 100000.0;

struct Options {
  bool help = false;
  bool version = false;
  bool fullscreen = false;
  bool headless = false;
  bool demo = false;      // the engine demo scene as the first scene
  bool autoplay = false;  // the built-in player has the touches from the start
  bool verbose = false;   // the start-up and host-call lines on standard error
  std::string scriptPath;
  std::string tracePath;
  std::string recordPath;
  std::string profilePath;
  std::optional<uint64_t> seed;
  std::optional<texts::Language> language;  // --lang: beats the settings and the locale
};

// Reads the arguments after the program name. Returns the error (one line, without the
// program's name) or nothing when the arguments are good.
std::optional<std::string> parseCommandLine(const std::vector<std::string>& args, Options& out);
std::string usageText();
// What a bad command line gets on standard error: the error and where to read more (two lines).
std::string commandLineErrorText(const std::string& error);
// --version: the version, the copyright and the licence.
std::string versionText();

// The folder of the game's built assets, or nothing with the reason (one line naming every
// place looked in) when there is none (asset_dir.cpp).
std::optional<std::string> findAssetDir(std::string* why);

// One line on standard error, after the program's name.
void say(const std::string& line);

// The signals that ask a desktop run to stop (SIGTERM, SIGHUP, SIGINT), caught from now on: the
// run ends after its frame as when the window is closed, its status 128 plus the signal's number.
// A second one ends the program at once (stop_signals.cpp).
void catchStopSignals();
// The signal that asked the run to stop, or 0.
int stopSignal();
// The largest script read: a recorded hour of play is a few megabytes.
inline constexpr size_t kMaxScriptBytes = size_t{64} << 20;
// A script file's text into `out`: a regular file (links followed) of at most kMaxScriptBytes;
// false with the reason in `why` for anything else (nothing there, a folder, a device, a FIFO,
// a file too large).
bool readScriptFile(const std::string& path, std::string& out, std::string& why);

// ---------------------------------------------------------------------------------------------
// Scripts (script.cpp)

enum class Op {
  Seed,
  Store,
  Start,
  Frames,  // also `wait`, converted to frames
  Down,
  Move,
  Up,
  Tap,
  Drag,
  Background,
  Foreground,
  Autoplay,
  Key,    // one key press, as the window delivers it
  Focus,  // the keyboard focus lost (on = false) or regained
  Dump,
  Screenshot,
  WindowShot,
  Quit,
};

struct Command {
  Op op = Op::Quit;
  int line = 0;          // 1-based line in the script file
  std::string text;      // store key, start target, picture file
  int64_t count = 0;     // frames to run, drag frames, the start target's number
  uint64_t seed = 0;     // seed
  double value = 0;      // store value (an int key holds a whole number)
  bool isFloat = false;  // store: the key holds a float
  bool on = false;       // autoplay on / off, focus in / out
  eng::input::Key key = eng::input::Key::Escape;  // key
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;           // touch points (x1, y1: the end of a drag)
};

struct Script {
  std::string name;  // the file name as given, for messages
  std::vector<Command> commands;
};

// Parses a whole script. On failure returns "NAME:LINE: reason" and leaves nothing to run.
std::optional<std::string> parseScript(const std::string& text, const std::string& name,
                                       Script& out);

// The seed the script asks for, if any (its last `seed` line).
std::optional<uint64_t> scriptSeed(const Script& script);

// True for the commands that set up the run (seed, store, start): they come before the rest.
bool isSetupCommand(Op op);

// ---------------------------------------------------------------------------------------------
// Profile keys as the dump and the `store` command know them (dump.cpp)

struct ProfileKey {
  const char* name;
  bool isFloat;
  double defaultValue;
  double min, max;  // the values the game accepts for the key
};
const std::vector<ProfileKey>& profileKeys();
const ProfileKey* findProfileKey(const std::string& name);

// ---------------------------------------------------------------------------------------------
// First scenes (starts.cpp)

// What `start NAME [N]` can run as the first scene. `run` makes the scene and runs it; it
// returns false (with a reason in *error) when it could not.
struct StartTarget {
  const char* name;
  bool takesNumber;  // `start battle N`
  bool (*run)(GameApplication& app, int64_t number, std::string* error);
};
const std::vector<StartTarget>& startTargets();
const StartTarget* findStartTarget(const std::string& name);

// What launching opens (the application object's launchFinished): the first scene when neither
// the script nor the command line names one.
bool runLaunchScene(GameApplication& app, std::string* error);

// The view every scene relies on (480 x 720, whole area shown, 60 frames per second): what the
// application object sets up at launch, and the shell and the first scenes that do not go
// through launchFinished before them.
void prepareView();

// ---------------------------------------------------------------------------------------------
// A run's session (session.cpp)

// The backend and the application object of a run. `begin` installs the backend and makes the
// application object through the native entry; the end of the session tears everything down in
// order: scenes and textures before the application object and the backend that drew them, then
// the trace and the store closed.
struct Session {
  Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();
  void begin(std::unique_ptr<eng::Backend> backend);

  std::unique_ptr<eng::Backend> backend;
  std::unique_ptr<GameApplication> app;
};

// ---------------------------------------------------------------------------------------------
// Running a script (run.cpp)

// The app going to the background and coming back, as the window and the scripts report it:
// traced, then told to the application object.
void enterBackground(GameApplication& app);
void enterForeground(GameApplication& app);

// Plays a parsed script one game frame at a time, so that the host loop drives it alike on every
// platform. Runtime failures (a screenshot that cannot be written) are said on
// standard error and make the run's status 1; the run goes on.
class ScriptRunner {
 public:
  // `stepFrame` runs one game frame (the host loop shows it).
  ScriptRunner(const Script& script, GameApplication& app, std::function<void()> stepFrame);
  ~ScriptRunner();

  // Writes the script's `store` keys and opens the first scene: the script's `start`, else
  // `fallback` (null: what launching opens). False with the reason when no scene could be made.
  bool begin(const StartTarget* fallback, std::string* error);
  // Runs commands up to and including the next game frame. False once the script has ended
  // (by `quit` or at its end); no frame ran then.
  bool advance();
  // 0, or 1 after a runtime failure.
  int status() const { return status_; }
  // Hands the touches to the built-in player (seeded from the game's seed), or takes them back;
  // what `autoplay on|off` does. While the player has them, the script's own touches are refused.
  void setAutoplay(bool on);

 private:
  enum class Progress { Instant, Frame, FrameLast };
  Progress execute(const Command& cmd);
  void runtimeError(const Command& cmd, const std::string& what);

  const Script& script_;
  GameApplication& app_;
  std::function<void()> stepFrame_;
  size_t next_ = 0;   // the command being run
  int64_t step_ = 0;  // how far the command has got (frames run, drag moves sent)
  bool ended_ = false;
  int status_ = 0;
  std::unique_ptr<autoplay::Player> player_;  // made the first time autoplay goes on
  bool autoplay_ = false;
};

// ---------------------------------------------------------------------------------------------
// The desktop around the game (desktop.cpp)

namespace desktop {
// Takes the keys and the keyboard focus (Esc, P and M on each screen; losing the focus pauses a
// battle, unless the built-in player plays the attract mode), opens the game's own screens for
// the host's pages, and sets the player's volumes.
void install(bool attract);
void uninstall();
// The app went to the background (minimised) or came back: the sound is held meanwhile.
void inBackground(bool background);
// After each game frame: a battle that began gets its record keeper.
void afterFrame();
// What Esc would go back from on the screen now: a panel (which has its own Back button), the
// battle (which Esc pauses and resumes), the manual or the stage select (which have none), or
// nothing (the title, where Esc twice quits). The page shows a back button for the last two and
// takes the browser's Back as an Esc wherever there is something to go back from.
enum class Back { None, Panel, Battle, Manual, StageSelect };
Back backTarget();
}  // namespace desktop

// ---------------------------------------------------------------------------------------------
// The keyboard's and the gamepad's focus over the running screen's buttons (menu_focus.cpp)

namespace focus {
// An arrow shows the focus (on the first button) or moves it to the nearest button that way;
// Enter presses the focused button, or first shows the focus. False for the other keys.
bool onKey(eng::input::Key key);
// The name of the button the focus is on, empty while it is not shown.
std::string current();
}  // namespace focus

// ---------------------------------------------------------------------------------------------
// Each battle's replay for the online board (board_replay.cpp)

namespace board_replay {
// Records every battle from its set-up (the board client gets the won ones that raised the best
// stage or beat the stage's time), except in the attract mode: what comes into the input queue
// (as --record has it) from the battle's first frame on screen. The desktop's install and
// uninstall call these.
void install(bool attract);
void uninstall();
// The app went to the background or came back.
void lifecycle(bool background);
// After each frame: notes the battle's first frame on screen.
void afterFrame();
// The host was told of a new best stage during this battle.
void bestRaised();
// The battle is over (its records were written): `frames` of play when won.
void battleOver(bool won, int frames);
// The replay recorded so far (for the tests).
const std::string& replay();
}  // namespace board_replay

// ---------------------------------------------------------------------------------------------
// Recording a window run as a script (record.cpp)

// A touch point or a float key as a recording writes it (it reads back as the same float).
std::string recordedNumber(float v);
// The `store` lines that set a fresh profile's keys to what the store holds now (each line
// ended).
std::string recordedProfile();
// The script line that queues what the input queue took.
std::string recordedCommand(const eng::input::Queued& q);

class Recorder {
 public:
  Recorder() = default;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;
  ~Recorder();

  bool open(const std::string& path, std::string* error);
  // Before the first scene: the seed, the profile keys now in the store, the `start` line
  // (empty: what launching opens); then it watches the input queue: touches, key presses and
  // focus changes (not the focus in the attract mode, which does not pause for it).
  void begin(uint64_t seed, const std::string& start, bool attract = false);
  // The app went to the background ("background") or came back ("foreground").
  void lifecycle(const char* command);
  // Writes the frames up to now and `quit`, and closes the file.
  void finish();

 private:
  void line(const std::string& text);
  void queued(const eng::input::Queued& q);
  void catchUp(uint64_t frame);

  std::FILE* out_ = nullptr;
  int watcher_ = 0;  // its input queue watcher; 0: none
  bool attract_ = false;
  uint64_t written_ = 0;  // frames the script has run so far
};

// ---------------------------------------------------------------------------------------------
// The program shell (shell.cpp): one run, as both entries play it

// What an entry (the desktop program, the page) supplies around a run: its backend, where its
// assets are, and what its platform does before the first scene and after the last frame.
class Entry {
 public:
  virtual ~Entry() = default;
  // Before anything is opened: false with the reason when these options cannot run here (a
  // window with no display). The run ends with status 1.
  virtual bool canRun(const Options& options, std::string* why) {
    (void)options;
    (void)why;
    return true;
  }
  // The folder of the built assets, or nothing with the reason (the run ends with status 1).
  virtual std::optional<std::string> assetDir(std::string* why) = 0;
  // The profile when no --profile is given (empty: the store's own default).
  virtual std::string defaultProfile() { return {}; }
  virtual std::unique_ptr<eng::Backend> makeBackend(const Options& options) = 0;
  // Once the application object is made and the view set up, before the first scene: opens the
  // window or the canvas. False with the reason when it cannot (the run ends with status 1).
  virtual bool open(const Options& options, GameApplication& app, std::string* why) = 0;
  // A run in a window or the page has ended and its profile is durable: the window's state is
  // kept for the next run.
  virtual void closed() {}
  // The run is over with this status (also when it could not start); the session still stands.
  virtual void exited(int status) { (void)status; }
};

// One run of the program: the script read and its seed, the trace and the recording opened, the
// profile (a temporary one for the attract mode unless one is given), the session, the first
// scene, and the host loop that plays it (the script's frames, else the player's or the built-in
// player's). Standard error gets one line for what stops a run; the status is 2 for a script,
// trace or recording that cannot be used, 1 for a run that cannot open its window or first scene
// or whose script failed on the way, else 0.
class Shell {
 public:
  Shell(Options options, Entry& entry);
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;
  ~Shell();

  // Plays the run. Returns once it is over, except under the browser, which drives the frames:
  // there it returns while the run goes on. The entry is told the status once either way. False
  // when the run could not start (no frame ran).
  bool start();
  bool over() const { return over_; }
  int status() const { return status_; }
  // The backend and application object of the run (null before start and after a failed one).
  Session& session() { return session_; }

 private:
  bool prepare();
  bool gameFrame();
  void finish();
  bool fail(int status);  // false
  void exit(int status);

  Options options_;
  Entry& entry_;
  std::optional<Script> script_;
  std::unique_ptr<eng::TemporaryFolder> attractProfile_;  // outlives the session's store
  Session session_;
  Recorder recorder_;  // ends its file before the session goes
  std::unique_ptr<ScriptRunner> runner_;
  std::unique_ptr<autoplay::Player> player_;  // the attract mode
  int status_ = 0;
  bool over_ = false;
};

// ---------------------------------------------------------------------------------------------
// State dump (dump.cpp)

// The name the dump gives the running scene ("title", "stage", "battle", "demo").
std::string runningSceneName();
// Writes the whole dump object: frame, scene, stagelv, store with present, then the running
// scene's own fields.
void writeDump(eng::JsonWriter& out);
std::string dumpLine();

}  // namespace program
