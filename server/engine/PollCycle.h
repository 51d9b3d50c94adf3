// The poll cycle: one step per tick of the poll timer. A step first serves the requests a local
// client left in shared memory (when clients are not served over TCP), then talks to the UPS
// once, then sets the length of the timer's next sleep.
//
// A UPS that answers commands (mode 0): the port's input is flushed (a late answer to an earlier
// request is not this one's), the command due next (CommandSelection.h) is written, one answer
// of at most 80 bytes is read and matched against the command's expected response; a fitting
// answer feeds the command's variables (VariableUpdate.h) and events (EventFeed.h), and what the
// feed changed is reported: notice 201 to the monitoring clients, notice 301 to all when a
// status variable changed or the events started the shutdown countdown, one data-log record
// when a variable changed band. A data command
// that repeats an earlier one's text feeds that one's variables and events, so a driver can
// ask for its status between its other readings.
//
// Where the expected response ends in CR, the answer's LF after that CR and a stray LF before it
// are dropped first (units that end their lines in CR LF).
//
// An answer that does not fit (or a device error) fails the step, and so does one that fits but
// holds a "," where a number the driver reads from it (a number variable's or an event's formula
// that reads "[X]") would take it: the formulas take the answer as it stands, and the "," would
// split it into arguments the driver never wrote (a Q1 status line with commas for its blanks
// would read as zeros). The eleventh failure in a
// row marks the communications lost (notice 301 and the communications event, the line told so
// that it reopens its device) and makes every init command due again, so that a unit that lost
// its protocol mode is put back in it by the first request after the reopening; the next
// fitting status reading restores them, and an init command given up while they were lost (noise on
// the line, another bit rate) is asked again then: what the line carried then says nothing of the
// request. Such a unit is put back sooner: when a reading is the second
// request in a row that gets no answer at all, the init commands not given up are due again
// (without a word to the clients), so a unit that left its protocol mode answers again long
// before the loss would be declared; the failures count on as before. A step of a user control
// that meets silence right after a reading did reached a unit that has gone: the init commands
// are due again at once, and the step is not taken as sent: it waits (passed over by the
// selection) until a reading of the unit's status (a data command that feeds events) fits, and
// goes again then, unless it was withdrawn meanwhile (the countdown is told,
// CControlOutcomes::OnControlNotDelivered). The steps up to that reading come without the poll
// interval while the unit answers (the countdown may be waiting for the status). One failing command never holds up the others:
// - a data command is asked again only in its turn: the circle goes on at the next step. When
//   the UPS answered it with something unusable (a refusal such as "NA", an answer outside the
//   mask), its variables show kUnavailableText: at once while they never had an answer, else at
//   the second such answer in a row;
// - an init command waits for the data commands' next round before it is asked again; after
//   kInitAttempts unusable answers it is given up, and its variables show kUnavailableText.
//   No answer at all while the request before was answered (a unit that does not know the
//   request and stays silent) gives it up at once, since each try costs the read time-out, and
//   the next step follows without the poll interval, so the status reading is not put off;
//   silence while the UPS answers nothing gives nothing up;
// - a step of a user control is sent once. No answer (a device error aside) lets the control go
//   on; an answer that is the request itself (a unit that does not know the request echoes it)
//   is no answer: a cancel of the UPS's shutdown goes on as after silence; a control that
//   switches the output off, where the driver reads the shutdown status, is judged by the next
//   reading of it ("{control} taken: ..." when it shows the shutdown, else "{control} not taken:
//   ..." with error reply 902 to each asker); any other control is not taken ("{control} not
//   taken: the UPS echoed the request", 902). An answer that does not fit, or one that fits but
//   leaves every reading the step feeds
//   without a value (a self-test result request answered "NA"), is a refusal: the event log gets
//   "{control} refused by the UPS" with the answer, each client that asked for the control gets
//   the same text as error reply 902, and the control ends there (a refused self-test never
//   reads a result). A control that switches the UPS's output off (the driver's shutdown control,
//   or one marked OutputOff) is the exception: only a plain refusal ("NA", "(NAK", or nothing but
//   such refusals, as a unit without "@nnn" gives "NA" to "@" and each digit) refuses it;
//   any other answer is logged ("{control} taken as set on an unknown answer from the UPS") and
//   counts as silence does, since the UPS may have carried it out; the asker hears of no refusal.
//   The silence of the driver's shutdown control is logged too ("{control} taken as set without
//   an answer from the UPS"); where the driver reads no shutdown status, the request that follows
//   (at once) tells first whether the unit heard it: any answer shows the unit there, and the
//   shutdown is taken as set in silence; silence again shows a unit that had just gone silent
//   (out of its protocol mode), and the shutdown is handled as a step sent into a unit already
//   gone (below). A step
//   that reads something and gets no usable answer leaves those readings showing
//   kUnavailableText, and its events are not evaluated.
// - a pause step of a user control (a self-test's wait for its result) sends nothing and holds
//   only that control: its next step waits until the pause has passed on the poll cycle's
//   clock, while the status and the other commands are polled at the poll interval meanwhile.
//
// A unit's own self-test (smart units go to battery for it): while a status reading shows the
// driver's power-failure event's condition (SelfTestTransfer) and the driver names a request for
// the cause of the last transfer, the same step asks every request of the stay, at every reading
// while the stay lasts: the cause, the line (LineCommand), the unit's transfer points
// (LowTransferCommand, HighTransferCommand) and the frequency (FrequencyCommand); the status
// reading tells whether the battery is low (the driver's BatteryLowEvent). CPowerDecision
// (PowerDecision.h) decides from that alone, without I/O, by the rule written there: the doubt
// about the unit's test is bounded in time (SelfTestLength from the stay's start, then the line
// inside the unit's transfer points or every nominal line's window, never past LongestTest), not
// judged by a window learned from the line. A hold on a test is written to the event log once
// ("{event} not taken as a power failure: the UPS is on battery for its self-test"), and a set
// power-failure event the decision takes back is cleared as a return of power clears it (its
// countdown withdrawn). The server's own test is the one its self-test control started (a step
// reads the self-test event's command) within LongestTest. The unit's transfer points are
// forgotten whenever the init commands are due again (the communications lost, the unit out of its
// protocol mode). A reading on the utility ends the stay without a word.
//
// Communications: only a status reading (a data command that feeds events) that fits restores
// them; an init request's answer shows the unit there but not its status.
//
// Every request takes only an answer that fits it, never one owed to the request before: an
// answer that fits only the request before it is that one's, late. So is one that fits both, for a
// request that only reads, while the unit is known to answer late (the last exchange got such an
// answer: its own may come with this one, "196" of the low transfer point fits the high one too)
// or while the request before went without a fitting answer of its own and its pattern says more
// of the answer ("SM" to "V" after "Y"). A refusal ("NA") to a reading is late too while the unit
// is known to answer late. A reading (a data or init command, or a request of a stay:
// the cause, the line, the transfer points, the frequency) is then asked again, once, after the
// line is drained; a step of a user control is not sent twice: what follows at once is its answer,
// else it met silence (a shutdown so met is taken as set), and its own answer, coming with the
// next request, is taken by none. A reading met by silence while the unit is known to answer late
// is asked again, once, without a drain: such a unit may hold each answer until the next request
// comes, and a request before that itself met silence left nothing to come ahead of it.
//
// A contact-closure UPS (modes 1 to 4): clear to send is the on-battery contact and carrier
// detect the battery-low contact, each normally open or normally closed by the mode; their
// states feed variable and event 0 and variable and event 1. A reading of the two inputs is
// this unit's status reading: inputs that cannot be read (an adapter unplugged, or not there
// yet) are a failed answer, counted to the loss of the communications as above, and the states
// stay as they were; the next reading of them restores the communications.
//
// The server object owns one instance and calls OnPollTimer from its poll timer. Everything it
// is given must outlive it; the line may be null (no port: every exchange fails). A step holds
// the server lock to choose the command and again to apply the answer to the tables, events
// and notices, but not while it writes to the UPS and waits for the answer: that wait gives up
// every take of the lock the step's thread holds (the poll timer's own included). The other
// operations expect the caller to hold the lock; PollUps releases it likewise. Only one thread
// polls, and only it uses the line.
#pragma once

#include "CommandSelection.h"
#include "PowerDecision.h"
#include "server/model/UpsSection.h"

#include "server/model/DriverTables.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CControlOutcomes;
class CEventFeed;
class ClientNotifier;
class CPollHost;
class CRecursiveLock;
class CThreadTimer;
class CTimerClock;
class CUpsLine;
class CUpsStatus;
class CVariableUpdate;

struct CPollParts {
  CRecursiveLock& serverLock;
  CUpsLine* line;  // may be null
  CVariableUpdate& variables;
  CEventFeed& events;
  ClientNotifier& notices;
  CPollHost& host;
  CUpsStatus& status;
};

class CPollCycle {
 public:
  static constexpr std::int32_t kMaxAnswer = 80;           // bytes read per step
  static constexpr std::int32_t kReadTimeout = 1000;       // ms, handed to the line
  static constexpr std::int32_t kWriteTimeout = 100;       // ms, handed to the line
  static constexpr std::int32_t kFailuresTolerated = CPowerDecision::kFailuresTolerated;  // the next one loses the UPS
  static constexpr int kInitAttempts = 3;                  // unusable answers before giving up
  static constexpr int kSilentRequestsBeforeInit = 2;      // unanswered in a row: the init commands again

  explicit CPollCycle(const CPollParts& parts);
  CPollCycle(const CPollCycle&) = delete;
  CPollCycle& operator=(const CPollCycle&) = delete;

  // Set before the poll timer starts (they are read by every step, under the server lock).
  // The mode is a UPS_MODE_* of the driver's [UPS] Type.
  void SetMode(int mode) { m_mode = mode; }
  int Mode() const { return m_mode; }
  void SetPollInterval(std::int32_t milliseconds) { m_pollInterval = milliseconds; }
  std::int32_t PollInterval() const { return m_pollInterval; }
  void SetLine(CUpsLine* line) { m_line = line; }
  // The clock the pauses of user controls are measured on (null: the steady clock).
  void SetClock(std::shared_ptr<CTimerClock> clock);
  // Told what became of each user control (null: nobody).
  void SetControlOutcomes(CControlOutcomes* outcomes) { m_outcomes = outcomes; }

  // The poll timer's callback: one step, then the timer's next interval. Returns 0 (the timer
  // goes on for as long as the server runs).
  std::int32_t OnPollTimer(CThreadTimer& timer);
  // One step; returns the milliseconds to sleep before the next one.
  std::int32_t PollStep();
  // Steps one after the other on the calling thread while `pending` holds (asked under the
  // server lock), at most `maxSteps`; true when it no longer holds. For the server's way out,
  // once its poll timer has ended (only one thread polls).
  bool StepWhile(const std::function<bool()>& pending, int maxSteps);

  // One exchange with the UPS. `selection` tells what was sent (empty in contact-closure mode).
  // Returns the pause in seconds of a pause step (nothing is sent; the control waits that long
  // for its next step), 0 after a fitting answer and after a contact-closure poll that read the
  // inputs, 1 when nothing was sent or the answer (or the inputs' reading) failed.
  std::int32_t PollUps(CCommandSelection& selection);

  // Whether user control `index` waits in a pause step now.
  bool ControlHeld(int index) const;

  // Failed answers in a row since the last fitting one (or since the UPS was declared lost).
  std::int32_t FailureCount() const { return m_decision.FailureCount(); }

  // Milliseconds of a pause of `seconds`, within 0 .. the largest 32-bit interval.
  static std::int32_t PauseMilliseconds(std::int32_t seconds);

 private:
  std::int32_t PollSmart(CCommandSelection& selection);
  std::int32_t PollContacts();
  // The exchange itself, without the server lock; false on a device error (nothing reached or
  // came from the UPS).
  bool Exchange(const CCommandSelection& selection, std::string& response);
  // One read of the answer to `selection` (the line must be there); false on a device error.
  bool ReadAnswer(const CCommandSelection& selection, std::string& response);
  // The exchange with the server lock given up for its length, then the line feeds around a
  // final CR dropped (ResponseMatch.h).
  bool ExchangeUnlocked(const CCommandSelection& selection, std::string& response);
  // Whether `response` (as read for `selection`) is a late answer of the request before it: it
  // fits that request and not `selection`; or, for a request that may be asked again
  // (`mayAskAgain`: it only reads), it fits both while the unit is known to answer late or while
  // that one went without a fitting answer of its own (`previousFitted` false) and its pattern
  // says more of the answer. A refusal is late only for such a request, while the unit is known
  // to answer late.
  bool IsLateAnswer(const CCommandSelection& selection, const std::string& response, bool previousFitted,
                    bool mayAskAgain) const;
  // One exchange of `selection` whose answer is its own: an answer late from the request before
  // is not taken. A request that only reads (`mayAskAgain`) is then asked again, once, after the
  // line is drained; a control is not sent twice: what follows at once is its answer, else it
  // met silence. A request that only reads and meets silence while the unit is known to answer
  // late is asked again, once (its answer may come only with the next request). False on a device
  // error.
  bool ExchangeOwnAnswer(const CCommandSelection& selection, bool mayAskAgain, std::string& response);
  // A request of a stay went out: the next request's answer is checked against it.
  void NoteFollowUpExchange(const CCommandSelection& selection, bool fitted);
  // How much an expected response says of its answer: its literal characters (line ends aside),
  // and one each for a length and a mask.
  static int PatternWeight(const CCommandSelection& selection);
  // Reads and drops what is still on its way from the UPS, with the server lock given up.
  void DrainUnlocked();
  // Whether `response` fits the selection's expected response (or its second accepting answer);
  // on success the response becomes the captured data.
  static bool MatchSelection(const CCommandSelection& selection, std::string& response);
  // Books a failed answer: `answer` is what came (empty when nothing did), `deviceFailed`
  // whether the line itself failed, `previousFitted` whether the exchange of the step before
  // fitted, `unitGone` whether a user-control step met silence right after a reading did (it
  // reached nobody and goes again once the unit's status has been read).
  void BookFailure(const CCommandSelection& selection, const std::string& answer, bool deviceFailed,
                   bool previousFitted, bool unitGone);
  // The command record (and its type) whose variables and events the selection's answer feeds;
  // false when it feeds none.
  static bool FeedTarget(const CCommandSelection& selection, int& record, int& type);
  // Whether data record `dataRecord` reads the unit's status: it feeds events (or no data
  // command does).
  static bool IsStatusReading(int dataRecord);
  void AdvanceDataCircle();
  void RestoreDeferredInit();
  void MarkUnavailable(int recordIndex, int commandType);
  // The UPS refused a step of user control `control` with `answer`: the event-log line, error
  // reply 902 to each client that asked for the control, and the control ends.
  void RefuseUserControl(int control, const std::string& answer);
  // User control `control` (ended) was not taken: `text` (its event-log line) goes to `askers` as
  // error reply 902, and the outcome is told.
  void TellNotTaken(int control, const std::vector<std::uint64_t>& askers, const std::string& text);
  // The UPS echoed a step of user control `control`: a request it does not know. The cancel of
  // the UPS's shutdown goes on as after silence; a shutdown waits for the next reading of the
  // shutdown status where the driver reads one (JudgeEchoedShutdown); any other control is not
  // taken.
  void TakeEcho(int control);
  // A reading of the shutdown status came: an echoed shutdown is taken when it shows the
  // shutdown active, else not (logged, told to its askers).
  void JudgeEchoedShutdown(bool shutdownActive);
  // The event-log line "{control} {phrase}", with the shown `answer` when there is one; returns
  // the line. `control` must name a user control.
  std::string LogControlAnswer(int control, const char* phrase, const std::string& answer);
  // A control that switches the output off, `control`, got `answer`, neither fitting nor a plain
  // refusal: the event-log line, and the control goes on as after silence (the UPS may have
  // carried it out).
  void TakeShutdownAsSet(int control, const std::string& answer);
  // A step of user control `control` is done (`answered`: with a fitting answer, not silence);
  // after its last step the outcome is told.
  void CompleteUserStep(int control, bool answered);
  void CountFailure();
  // Every init command is due again, with its tries counted afresh, and the follow-up requests
  // given up are asked again.
  void ResendInitCommands();
  // The init commands not given up are due again, and the follow-up requests given up are
  // asked again (a unit that stopped answering).
  void RependInitCommands();
  // The communications are back: the init commands given up while they were lost are due again.
  void RetryInitCommandsGivenUp();
  // The exchange after the driver's shutdown control met silence (where the driver reads no
  // shutdown status) came: `silentAgain` when it met silence too. An answer of any kind shows the
  // unit there, and the shutdown is taken as set in silence; silence again shows a unit that had
  // just gone, and the shutdown is not delivered: it waits for a status reading, as a step sent
  // into a unit already gone does.
  void JudgeSilentShutdown(bool silentAgain);
  // The driver's shutdown control `control` met silence: the event-log line (it counts as set).
  void LogShutdownTakenInSilence(int control);
  // The events of one answered command; a reading of the shutdown-active status is also told
  // to the control outcomes.
  void EvaluateEvents(const std::string& response, int recordIndex, int commandType);
  // The event a reading of the command must pass over: the power-failure event while the unit is
  // on battery for its own self-test (CPowerDecision decides); -1 otherwise. A set power-failure
  // event the decision takes back is cleared here. May talk to the UPS.
  int HeldTransferEvent(const std::string& response, int recordIndex, int commandType);
  // What the unit shows of a stay on battery: the cause it names, the line, the transfer points
  // and the frequency, and whether `response` (the status reading) shows the battery low. Talks to
  // the UPS.
  CStayReading ReadStay(const CSelfTestTransfer& transfer, const std::string& response, int recordIndex,
                        int commandType);
  // One exchange of the driver's command `text` within the step, its fitting answer's capture;
  // nothing when the driver has no such command or no fitting answer came.
  std::optional<std::string> AskFollowUp(const std::string& text);
  // The user control that runs the self-test (one of its steps reads the self-test event's
  // command); -1 when there is none.
  int SelfTestControl() const;
  // A step of user control `control` goes out: the first one of the self-test control starts it.
  void NoteSelfTestSending(int control);
  // Whether the self-test the server started is at most the longest test ago.
  bool OwnSelfTestUnderWay() const;
  // A fitting answer; `statusReading`: a reading of the unit's status (only that restores the
  // communications).
  void NoteSuccess(bool statusReading);
  void SetCommunicationsEvent(std::int32_t state);
  // Updates the variables, then evaluates the events of one answered command; returns whether
  // the variables were fed.
  bool Feed(const std::string& response, int recordIndex, int commandType);
  // `response` is the captured data, `answer` the answer as it came.
  // `feedIndex` and `feedType`: the record the answer feeds, as FeedTarget gives it.
  void BookAndFeed(const CCommandSelection& selection, const std::string& response, const std::string& answer,
                   int feedIndex, int feedType);
  void ReportChanges();
  void ReportContactChanges();
  void SendStatus();

  CRecursiveLock& m_serverLock;
  CUpsLine* m_line;
  CVariableUpdate& m_variables;
  CEventFeed& m_events;
  ClientNotifier& m_notices;
  CPollHost& m_host;
  CUpsStatus& m_status;

  std::shared_ptr<CTimerClock> m_clock;
  CControlOutcomes* m_outcomes = nullptr;
  // Per user control: when its pause ends, in the clock's milliseconds.
  std::array<std::int64_t, MAX_USER_CONTROLS> m_resumeAt{};
  int m_mode = UPS_MODE_SMART;
  std::int32_t m_pollInterval = 1000;
  // Per command record: unusable answers in a row (data commands), unusable answers so far
  // (init commands), whether the record was ever answered, and init commands waiting for the
  // next round of the data commands.
  std::array<int, MAX_DATA_COMMANDS> m_dataUnusable{};
  std::array<bool, MAX_DATA_COMMANDS> m_dataAnswered{};
  std::array<int, MAX_INIT_COMMANDS> m_initUnusable{};
  std::array<bool, MAX_INIT_COMMANDS> m_initDeferred{};
  std::array<bool, MAX_INIT_COMMANDS> m_initRetryAtRestore{};  // given up on unusable answers while lost
  // Whether the last exchange's answer fitted (the UPS answers), and that exchange's request.
  bool m_previousFitted = false;
  std::optional<CCommandSelection> m_requestBefore;
  // The last exchange's first answer was one owed to the request before it: the unit answers
  // late, and this request's own answer may come with the next one.
  bool m_answerOwed = false;
  // Whether notice 301 went out since the answer began to be fed.
  bool m_statusSent = false;
  // The power decision: the stays on battery and the communications.
  CPowerDecision m_decision;
  // Unanswered exchanges in a row (silence, not a device error).
  int m_silentRun = 0;
  // The next poll step comes at once (a request the unit does not know took the read time-out).
  bool m_nextStepAtOnce = false;
  // Whether the server's self-test control went out, and when on the clock.
  bool m_ownTestSent = false;
  std::int64_t m_ownTestSentAt = 0;
  // Whether the last exchange was a reading (or an init request) that met silence.
  bool m_previousSilentReading = false;
  // Per user control: a step that reached nobody waits for a reading of the unit's status.
  std::array<bool, MAX_USER_CONTROLS> m_waitsForStatus{};
  // The driver's shutdown control met by silence, waiting for the next exchange to tell whether
  // the unit heard it (-1: none).
  int m_silentShutdown = -1;
  // The shutdown control the UPS echoed, waiting for the shutdown status (-1: none), and the
  // clients that asked for it.
  int m_echoJudged = -1;
  std::vector<std::uint64_t> m_echoAskers;
};
