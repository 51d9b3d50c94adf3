/*
 * Runs the installation without windows for scripts: it recognises the batch and help arguments,
 * parses the options and drives the shared installation steps with answers fixed in advance. Three
 * adapters stand in for the windows: a prompter that answers every question yes, a copy observer
 * that drops progress and ends the copying at the first error, and a finishing user that answers
 * the server-start question from a flag. Every message goes through Say to the environment's
 * stream. RunBatchInstall runs every check that can refuse the run before ending any running
 * program, and ends them just before copying.
 */
#include "install/BatchInstall.h"
#include "install/UpsWatch.h"

#include "install/InstallCopy.h"
#include "install/InstallProfile.h"
#include "install/InstallSteps.h"
#include "install/OtherInstallation.h"
#include "install/RunningPrograms.h"

#include <filesystem>
#include <sstream>

namespace gw::install {
namespace {

// Maps an exact lowercase name to its component; any other spelling, the empty name included,
// gives nullopt.
std::optional<Component> ComponentNamed(const std::string& name) {
  if (name == "client") return Component::Client;
  if (name == "server") return Component::Server;
  if (name == "shutdown") return Component::Shutdown;
  if (name == "drivers") return Component::Drivers;
  return std::nullopt;
}

// Prefixes each message with 'install: ', drops trailing newlines so each ends in exactly one, and
// flushes so messages appear in order even on a buffered stream.
void Say(std::FILE* out, const std::string& text) {
  std::string line = text;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  std::fprintf(out, "install: %s\n", line.c_str());
  std::fflush(out);
}

class BatchPrompter : public Prompter {
 public:
  explicit BatchPrompter(std::FILE* out) : m_out(out) {}
  // Every question is answered yes and echoed with its answer, so the log shows what was decided.
  bool AskYesNo(const std::string& question) override {
    Say(m_out, question + " Yes.");
    return true;
  }
  void ShowError(const std::string& text) override { Say(m_out, text); }

 private:
  std::FILE* m_out;
};

class BatchObserver : public CopyObserver {
 public:
  explicit BatchObserver(std::FILE* out) : m_out(out) {}
  // Status, completion and progress have nowhere to show in batch mode and are dropped.
  void SetStatus(const std::string&) override {}
  void SetCompletion(const std::string&) override {}
  void SetProgress(int) override {}
  // Reports the failed pair with its failure and answers Exit, so the first file that cannot be
  // copied ends the copying.
  CopyErrorAnswer OnCopyError(const std::string& source, const std::string& target,
                              const CopyFailure& failure) override {
    Say(m_out, "cannot copy " + source + " to " + target + ": " + DescribeFailure(failure));
    return CopyErrorAnswer::Exit;
  }
  void OnProfileMissing() override { Say(m_out, kProfileLostText); }
  void OnRefusedLine(const ProfileEntry& entry) override { Say(m_out, entry.refusal); }

 private:
  std::FILE* m_out;
};

class BatchFinishingUser : public FinishingUser {
 public:
  BatchFinishingUser(std::FILE* out, bool startServer) : m_out(out), m_startServer(startServer) {}
  // The same answer goes to every question: yes exactly when the server is to be started.
  bool AskYesNo(const std::string& question) override {
    Say(m_out, question + (m_startServer ? " Yes." : " No."));
    return m_startServer;
  }
  void ShowCritical(const std::string& text) override { Say(m_out, text); }
  void ShowWarning(const std::string& text) override { Say(m_out, text); }
  void Note(const std::string& text) override { Say(m_out, text); }
  void ShowClosing() override {}

 private:
  std::FILE* m_out;
  bool m_startServer;
};

}  // namespace

bool WantsBatch(const std::vector<std::string>& args) {
  for (const auto& arg : args)
    if (arg == "--batch") return true;
  return false;
}

std::optional<std::string> HelpText(const std::vector<std::string>& args) {
  bool help = false;
  // --help counts wherever it stands among the arguments.
  for (const auto& arg : args) help = help || arg == "--help";
  if (!help) return std::nullopt;
  // Without --batch the general usage is returned; with it, the batch options are described in
  // full.
  if (!WantsBatch(args)) {
    return std::string(
               "usage: install\n"
               "       install --batch --target DIR [--components client,server,shutdown,drivers] [--end-running]\n"
               "                       [--start-server] [--take-over]\n"
               "       install --help | --batch --help\n"
               "\n"
               "Run it in the folder of the installation media. Without options it installs Gridwarden with its\n"
               "windows; with --batch it installs without them (install --batch --help says how).\n");
  }
  return std::string(kBatchUsage) +
         "\n\n"
         "Installs Gridwarden from the installation media in the current folder, without windows; every\n"
         "message goes to standard error.\n"
         "  --target DIR        the installation folder, created when missing\n"
         "  --components LIST   what to install, separated by \",\": client, server, shutdown, drivers\n"
         "                      (all that the media holds when not given)\n"
         "  --end-running       end the running programs of the installation in DIR just before the\n"
         "                      copying (a server is started again when the run ends); without it\n"
         "                      they end the run\n"
         "  --start-server      start the server when the installation is done\n"
         "  --take-over         install even when the menu entries or the server's start belong to an\n"
         "                      installation in another folder, which then is no longer started from them;\n"
         "                      refused while that installation's server runs (stop it first)\n"
         "\n"
         "Exit status: 0 installed; 1 not installed, or not wholly (the messages say why); 2 installed by\n"
         "root, but the server's unit is only written, not registered; 3 not installed: the menu entries or\n"
         "the server's start belong to an installation in another folder (see --take-over).\n";
}

std::optional<BatchOptions> ParseBatchArguments(const std::vector<std::string>& args, std::string& error) {
  BatchOptions options;
  bool batch = false;
  bool targetGiven = false;
  // Options may come in any order, and a repeated --target or --components replaces the earlier
  // value. An option taking a value consumes the next argument whatever it is, so '--target
  // --batch' sets the folder to '--batch'.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--batch") {
      batch = true;
    } else if (arg == "--end-running") {
      options.endRunning = true;
    } else if (arg == "--start-server") {
      options.startServer = true;
    } else if (arg == "--take-over") {
      options.takeOver = true;
    } else if (arg == "--target" || arg == "--components") {
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return std::nullopt;
      }
      const std::string& value = args[++i];
      if (arg == "--target") {
        if (value.empty()) {
          error = "--target needs a folder";
          return std::nullopt;
        }
        options.target = value;
        targetGiven = true;
        continue;
      }
      options.componentsGiven = true;
      // Clears every choosable component first, so the list names exactly what is installed
      // instead of adding to the default.
      for (int c = 0; c < kChoosableComponents; ++c) options.selection.Set(static_cast<Component>(c), false);
      std::istringstream names(value);
      std::string name;
      // An empty name between commas, as in client,,server, is refused as unknown; a trailing
      // comma reads no further name, so 'client,' is accepted.
      while (std::getline(names, name, ',')) {
        const auto component = ComponentNamed(name);
        if (!component) {
          error = "unknown component \"" + name + "\" (client, server, shutdown, drivers)";
          return std::nullopt;
        }
        options.selection.Set(*component, true);
      }
      // An empty value reads no name at all and ends here.
      if (!options.selection.AnySelected()) {
        error = "--components names no component";
        return std::nullopt;
      }
    } else {
      error = "unknown argument \"" + arg + "\"";
      return std::nullopt;
    }
  }
  // These are checked after the loop, so an unknown argument is reported before a missing --batch
  // or --target.
  if (!batch) {
    error = "--batch is missing";
    return std::nullopt;
  }
  if (!targetGiven) {
    error = "--target is missing";
    return std::nullopt;
  }
  return options;
}

int RunBatchInstall(const BatchOptions& options, const BatchEnvironment& environment) {
  std::FILE* out = environment.messages;
  // Without an injected seam, the platform's own actions serve both the ending of programs and the
  // finishing steps.
  SystemActions& actions = environment.actions ? *environment.actions : CurrentSystemActions();

  // The lock object stays in scope until the function returns; a non-empty text from Acquire is
  // the reason for refusing, and the run ends with 1.
  InstallerLock instance;
  if (const std::string refused = instance.Acquire(environment.finishing.locations); !refused.empty()) {
    Say(out, refused);
    return 1;
  }
  if (!InstallProfilePresent(environment.mediaFolder)) {
    Say(out, kNoProfileText);
    return 1;
  }
  UseMediaLanLibrary(environment.mediaFolder);
  // A missing date or an unwritable profile is only reported; the run goes on.
  switch (WriteInstallDate()) {
    case InstallDateResult::Written: break;
    case InstallDateResult::DateUnknown: Say(out, kDateErrorText); break;
    case InstallDateResult::ProfileNotWritten: Say(out, ProfileWriteErrorText()); break;
  }

  std::error_code error;
  const std::string target = AbsoluteInstallationFolder(options.target);
  // The non-throwing overload is used; the media folder is made absolute and normalised so the
  // paths built from it below are absolute.
  const std::string source = std::filesystem::absolute(environment.mediaFolder, error).lexically_normal().string();
  if (const std::string problem = InstallationFolderProblem(target); !problem.empty()) {
    Say(out, problem);
    return 1;
  }
  // The one unit and the one set of entries are another installation's: not taken over unasked.
  if (const auto others = OtherInstallations(target, environment.finishing.locations, options.selection); !others.empty()) {
    Say(out, OtherInstallationText(others, target, false));
    // Without --take-over the run stops with exit code 3 before anything is ended or copied; with
    // it, a running server of the other installation still refuses the run.
    if (!options.takeOver) return kExitOtherInstallation;
    const std::string running = RunningOtherServerText(others, options.selection, environment.procRoot, environment.self);
    if (!running.empty()) {
      Say(out, running);
      return 1;
    }
    Say(out, "--take-over: installing into " + target + " anyway");
  }

  RunningProgramsCheck check(environment.procRoot, InstallationFolders(target), environment.self,
                             WatchedPrograms(source));
  // The list is taken once and reused: it decides whether the run may go on, which server was
  // running, and what is ended just before copying.
  const std::vector<RunningProgram> running = check.ListAll();
  if (!running.empty()) {
    for (const RunningProgram& program : running)
      Say(out, "running: " + RunningProgramText(program));
    if (!options.endRunning) {
      Say(out, "programs of the installation are running; end them or pass --end-running");
      return 1;
    }
  }

  // Only what the media holds, and only when it fits.
  ComponentSelection selection = options.selection;
  InstallProfile profile;
  int profileError = 0;
  // When the profile cannot be read here, the selection stays as given and no space is checked;
  // the copy request still names the same profile file.
  if (ReadInstallProfile(source + "/" + kProfileName, profile, profileError)) {
    // Without --components the run installs what the media holds: a component the build does not
    // ship (the remote shutdown client) is no news then.
    for (const std::string& title : KeepOnlyComponentsOnMedia(selection, ComponentsOnMedia(profile, source)))
      if (options.componentsGiven) Say(out, "the installation media holds no files of \"" + title + "\"; it is not installed");
    if (!selection.AnySelected()) {
      Say(out, "none of the chosen components is on the installation media");
      return 1;
    }
    // An upgrade replaces files one at a time: it needs room for what it adds, not for all of it.
    const std::uint64_t required = SpaceRequiredAt(profile, source, target, selection);
    if (const auto problem = SpaceProblem(target, required, FreeSpace(target))) {
      Say(out, *problem);
      return 1;
    }
  }
  BatchPrompter prompter(out);
  // Any outcome but Ready ends the run with 1; the prompter answers yes to whatever
  // PrepareDestination asks.
  if (PrepareDestination(target, selection, prompter) != DestinationOutcome::Ready) return 1;

  FinishingSetup finishingSetup = environment.finishing;
  // The batch run never starts the setup program, whatever the environment's finishing setup says.
  finishingSetup.startSetupProgram = false;
  if (!finishingSetup.actions) finishingSetup.actions = &actions;
  // The UPS port's holder is read where the run reads the processes.
  if (!finishingSetup.upsWatchGap) {
    // procRoot is captured by value; the lambda's own target parameter, not the outer variable, is
    // what ServiceUpsWatchGap receives.
    finishingSetup.upsWatchGap = [procRoot = environment.procRoot](const std::string& target) {
      return ServiceUpsWatchGap(target, procRoot);
    };
  }
  // EndedServer is asked only when something runs; with nothing running, no server was ended.
  const ServerBefore ended = running.empty() ? ServerBefore::None : EndedServer(running);
  // A server that ran before is started again: the run ended it only to replace its files.
  BatchFinishingUser user(out, options.startServer || ended != ServerBefore::None);
  InstallFinisher finisher(std::move(finishingSetup), user);

  // Nothing of the installation is ended before the run has passed every check that can refuse
  // it: a refused run leaves the UPS watched. Whatever ends the run from here on starts the
  // server again (the guard is armed before anything is ended).
  if (!running.empty()) {
    finisher.ServerEnded(ended, target);
    // Every force-end question is answered yes and echoed; programs that still run afterwards are
    // only reported, and the copying goes ahead.
    const auto left = check.EndPrograms(running, actions, environment.wait, [&](const RunningProgram& program) {
      Say(out, ForceEndQuestion(program) + " Yes.");
      return true;
    });
    if (ended == ServerBefore::Service) Say(out, std::string("stopped the service ") + kServerUnitName);
    for (const RunningProgram& program : left)
      Say(out, "still running: " + program.path + " (process " + std::to_string(program.pid) + ")");
  }

  CopyRequest request;
  request.profilePath = source + "/" + kProfileName;
  request.source = source;
  request.target = target;
  request.selection = selection;
  request.finishing = &finisher;
  BatchObserver observer(out);
  const CopyOutcome outcome = CopyInstallFiles(request, observer);
  Say(out, std::to_string(outcome.copied) + " files copied to " + target);
  // On an incomplete copy the files left behind are named, and the server ended earlier is started
  // again through the finisher before exit code 1.
  if (!outcome.Complete()) {
    if (const std::string left = LeftBehindText(outcome, target); !left.empty()) Say(out, left);
    if (const std::string stopped = finisher.RestoreServer(target); !stopped.empty()) Say(out, stopped);
    return 1;
  }
  // The finishing steps run only after a complete copy; when the finisher reports a failure the
  // exit code is 1, otherwise the completion message is said and an unregistered unit turns the
  // code into 2.
  finisher.FinishInstallation(target, selection);
  if (finisher.Failed()) return 1;
  Say(out, kCompleteText);
  if (finisher.UnitNotRegistered()) {
    Say(out, "installed, but the server's unit is not registered (exit status " +
                 std::to_string(kExitUnitNotRegistered) + ")");
    return kExitUnitNotRegistered;
  }
  return 0;
}

}  // namespace gw::install
