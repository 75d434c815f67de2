// Toasts, modal dialogs, results lists and busy buttons.

function toast(text, bad = false) {
  const node = el('div', 'toast' + (bad ? ' bad' : ''), text);
  node.setAttribute('role', bad ? 'alert' : 'status');
  $('toasts').append(node);
  setTimeout(() => node.remove(), bad ? 6500 : 3800);
}

// Open dialogs, topmost last. Escape presses the first button of the topmost one.
const dialogs = [];

// buttons: [label, value, style] — the first is always the cancelling or neutral one, the last
// gets the focus. Resolves with the value of the button pressed.
function dialog(title, body, buttons) {
  return new Promise((resolve) => {
    const box = el('div', 'dialog');
    box.setAttribute('role', 'dialog');
    box.setAttribute('aria-modal', 'true');
    const content = el('div', 'dialog-body');
    for (const part of [].concat(body)) {
      if (part === null || part === undefined || part === false) continue;
      content.append(typeof part === 'string' ? el('p', null, part) : part);
    }
    const row = el('div', 'dialog-buttons');
    const dim = el('div', 'dim', box);
    const entry = {
      press(value) {
        const at = dialogs.indexOf(entry);
        if (at < 0) return;
        dialogs.splice(at, 1);
        dim.remove();
        resolve(value);
      },
      first: null,
    };
    const nodes = buttons.map(([label, value, style]) => button(label, style, () => entry.press(value)));
    entry.first = buttons.length ? buttons[0][1] : undefined;
    row.append(...nodes);
    box.append(el('h3', 'dialog-title', title), content, row);
    dialogs.push(entry);
    document.body.append(dim);
    if (nodes.length) nodes[nodes.length - 1].focus();
  });
}

function topDialog() {
  return dialogs[dialogs.length - 1];
}

const doneButton = [['Done', 'done', 'primary']];

// The outcome of a bulk action: one line per entry, a check mark or a cross with the error.
function resultsList(results, intro) {
  const list = listOf(results);
  if (!list.length) return [el('p', null, 'Nothing needed changing. Everything was already set.')];
  const rows = list.map((r) =>
    el('li', r.ok ? 'ok' : 'bad', el('span', 'mark', r.ok ? '✓' : '✕'),
      el('span', null, r.name, r.ok ? null : el('span', 'error', r.error || ''))));
  return [intro ? el('p', null, intro) : null, el('ul', 'results', ...rows)];
}

// Runs a button's work with the button busy and shows a failure as a bad toast. The work may
// end the busy state itself before it opens a dialog.
async function whileBusy(node, work) {
  if (node) busy(node, true);
  try {
    await work();
  } catch (err) {
    toast(message(err), true);
  } finally {
    if (node) busy(node, false);
  }
}

// What askFor answers when the call failed; the failure has been shown by then.
const FAILED = Symbol('failed');

// Asks the program for what the next step needs, showing a failure as a bad toast.
async function askFor(action, ...args) {
  try {
    return await call(action, ...args);
  } catch (err) {
    toast(message(err), true);
    return FAILED;
  }
}

function busy(node, on) {
  if (!node.querySelector(':scope > .spinner')) node.prepend(el('span', 'spinner'));
  node.disabled = !!on;
  node.classList.toggle('busy', !!on);
}
