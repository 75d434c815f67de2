// The page's one way into the program: call(action, ...args) → promise. The program answers
// every call once through window.__resolve(id, result, error).
const bridge = { pending: new Map(), late: new Map(), next: 0 };

// Calls that answer in moments unless something is wrong: status reads, switches, the usage
// poll and the start-up checks. The page stops waiting for them quickCallLimit after the program
// has started them, and shows the failure; every other call (restore points, installs, the update, bulk changes, file
// dialogs) waits however long it takes, its button busy meanwhile.
const quickActions = new Set([
  'usage', 'system', 'tweaks', 'setTweak', 'presets', 'revertPreview', 'closableApps', 'apps',
  'boostStatus', 'timer', 'setTimer', 'games', 'setGame', 'fnTexStatus', 'nvStatus', 'dnsHasBackup',
  'startup', 'setStartup', 'startupCheck', 'elevation', 'fullscreen', 'activity',
]);

// 30 s. A test may set window.__quickCallLimit (milliseconds) before this script runs, to see a
// stalled call fail without waiting that long; nothing in the program sets it.
const quickCallLimit = Number(window.__quickCallLimit) > 0 ? Number(window.__quickCallLimit) : 30000;

// The tweak list reads the state of every tweak, some of them through system tools, so on a
// slow PC it can take far longer than any other read: it gets four times as long. The revert
// preview asks every tweak the same questions, so it gets as long.
const longerReads = { tweaks: 4, revertPreview: 4 };

function call(action, ...args) {
  return callWith({}, action, ...args);
}

// call with hooks: waiting(on) hears when the call starts and stops waiting behind another
// change the program is making.
//
// A quick call is timed from when the program starts it: a change that waits for the one
// before it to end has not failed. When the page has stopped waiting, the failure carries
// lateAnswer, a promise of the answer that may still come ({ result, error }): the change may
// have been made after all, and whoever made the call can catch up with it.
function callWith(hooks, action, ...args) {
  return new Promise((resolve, reject) => {
    if (typeof window.invoke !== 'function') {
      reject(new Error('Not running inside Tessarune'));
      return;
    }
    const id = ++bridge.next;
    const entry = { resolve, reject, action, hooks, limit: 0, timer: 0 };
    bridge.pending.set(id, entry);
    if (quickActions.has(action)) {
      entry.limit = quickCallLimit * (longerReads[action] || 1);
      startClock(id, entry);
    }
    // The host's own promise carries no answer; only a failure to deliver the call matters,
    // so that no call waits forever.
    Promise.resolve()
      .then(() => window.invoke(id, action, JSON.stringify(args)))
      .catch((err) => window.__resolve(id, null, String((err && err.message) || err || 'the call was not delivered')));
  });
}

function startClock(id, entry) {
  clearTimeout(entry.timer);
  entry.timer = setTimeout(() => {
    bridge.pending.delete(id);
    tellWaiting(entry, false);
    const seconds = Math.round(entry.limit / 1000);
    const err = new Error(`Tessarune didn't answer within ${count(seconds, 'second')}. It may still be busy with an earlier change`);
    err.lateAnswer = new Promise((settle) => bridge.late.set(id, settle));
    entry.reject(err);
  }, entry.limit);
}

// who: 'copy' when the change waited for is another copy's of Tessarune (a deployment tool's
// command line, another account's window), else this window's own.
function tellWaiting(entry, on, who) {
  if (entry.waiting === on && entry.who === who) return;
  entry.waiting = on;
  entry.who = who;
  if (entry.hooks.waiting) entry.hooks.waiting(on, who);
}

// The program's word that a call waits for another change to end: its clock stops.
window.__waiting = (id, who) => {
  const entry = bridge.pending.get(id);
  if (!entry) return;
  clearTimeout(entry.timer);
  tellWaiting(entry, true, who === 'copy' ? 'copy' : undefined);
  // Said once while this window's changes wait for another copy's, whichever button asked.
  if (who === 'copy' && !bridge.waitingForCopy && typeof toast === 'function') toast(copyWaitText);
  if (who === 'copy') bridge.waitingForCopy = true;
};

const copyWaitText = 'Waiting for another copy of Tessarune to finish';

// ...and that it has started now: its clock starts from here.
window.__started = (id) => {
  bridge.waitingForCopy = false;
  const entry = bridge.pending.get(id);
  if (!entry) return;
  tellWaiting(entry, false);
  if (entry.limit) startClock(id, entry);
};

// Some actions answer what they left behind beside their error (the fresh low-spec list, for
// one); the error carries it as .result.
function failure(error, result) {
  const err = new Error(error);
  err.result = result;
  return err;
}

window.__resolve = (id, result, error) => {
  const entry = bridge.pending.get(id);
  if (!entry) {
    const settle = bridge.late.get(id);
    bridge.late.delete(id);
    if (settle) settle({ result, error });
    return;
  }
  bridge.pending.delete(id);
  clearTimeout(entry.timer);
  tellWaiting(entry, false);
  if (error) entry.reject(failure(error, result));
  else entry.resolve(result);
};

// Hands the answer that came after the page stopped waiting to take(result, error), when the
// failure was the page giving up.
function catchUp(err, take) {
  if (err && err.lateAnswer) err.lateAnswer.then(({ result, error }) => take(result, error));
}
