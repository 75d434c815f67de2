// The page's one way into the program: call(action, ...args) → promise. The program answers
// every call once through window.__resolve(id, result, error).
const bridge = { pending: new Map(), next: 0 };

function call(action, ...args) {
  return new Promise((resolve, reject) => {
    if (typeof window.invoke !== 'function') {
      reject(new Error('Not running inside Tessarune'));
      return;
    }
    const id = ++bridge.next;
    bridge.pending.set(id, { resolve, reject });
    // The host's own promise carries no answer; only a failure to deliver the call matters,
    // so that no call waits forever.
    Promise.resolve()
      .then(() => window.invoke(id, action, JSON.stringify(args)))
      .catch((err) => window.__resolve(id, null, String((err && err.message) || err || 'the call was not delivered')));
  });
}

window.__resolve = (id, result, error) => {
  const entry = bridge.pending.get(id);
  if (!entry) return;
  bridge.pending.delete(id);
  if (error) entry.reject(new Error(error));
  else entry.resolve(result);
};
