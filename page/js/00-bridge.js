// The page's one way into the program: call(action, ...args) → promise. The program answers
// every call once through window.__resolve(id, result, error).
const bridge = { pending: new Map(), late: new Map(), next: 0 };

// Calls that answer in moments unless something is wrong: status reads, switches, the usage
// poll and the start-up checks. The page stops waiting for them after quickCallLimit and shows
// the failure; every other call (restore points, installs, the update, bulk changes, file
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

// What to do with the answer to a quick call that came after the page stopped waiting, by
// action: the change may have happened after all, so the page catches up with it.
const lateAnswers = {};

function call(action, ...args) {
  return new Promise((resolve, reject) => {
    if (typeof window.invoke !== 'function') {
      reject(new Error('Not running inside Tessarune'));
      return;
    }
    const id = ++bridge.next;
    const entry = { resolve, reject, action, timer: 0 };
    bridge.pending.set(id, entry);
    if (quickActions.has(action)) {
      const limit = quickCallLimit * (longerReads[action] || 1);
      entry.timer = setTimeout(() => {
        bridge.pending.delete(id);
        bridge.late.set(id, action);
        const seconds = Math.round(limit / 1000);
        reject(new Error(`Tessarune didn't answer within ${count(seconds, 'second')}. It may still be busy with an earlier change`));
      }, limit);
    }
    // The host's own promise carries no answer; only a failure to deliver the call matters,
    // so that no call waits forever.
    Promise.resolve()
      .then(() => window.invoke(id, action, JSON.stringify(args)))
      .catch((err) => window.__resolve(id, null, String((err && err.message) || err || 'the call was not delivered')));
  });
}

window.__resolve = (id, result, error) => {
  const entry = bridge.pending.get(id);
  if (!entry) {
    const action = bridge.late.get(id);
    bridge.late.delete(id);
    if (action && lateAnswers[action]) lateAnswers[action](result, error);
    return;
  }
  bridge.pending.delete(id);
  clearTimeout(entry.timer);
  if (error) entry.reject(new Error(error));
  else entry.resolve(result);
};
