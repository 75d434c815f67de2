// Toasts, modal dialogs, results lists and busy buttons.

function toast(text, bad = false) {
  const node = el('div', 'toast' + (bad ? ' bad' : ''), text);
  node.setAttribute('role', bad ? 'alert' : 'status');
  $('toasts').append(node);
  setTimeout(() => node.remove(), bad ? 6500 : 3800);
}

// Open dialogs, topmost last. Escape presses the first button of the topmost one.
const dialogs = [];
let dialogCount = 0;

// buttons: [label, value, style] — the first is always the cancelling or neutral one, the last
// gets the focus. Resolves with the value of the button pressed. Focus stays inside the dialog
// while it is open and goes back to what opened it when it closes.
function dialog(title, body, buttons) {
  return new Promise((resolve) => {
    const opener = focusOwner();
    const box = el('div', 'dialog');
    const ids = ++dialogCount;
    box.setAttribute('role', 'dialog');
    box.setAttribute('aria-modal', 'true');
    box.setAttribute('aria-labelledby', `dialog-title-${ids}`);
    box.setAttribute('aria-describedby', `dialog-body-${ids}`);
    const heading = el('h3', 'dialog-title', title);
    heading.id = `dialog-title-${ids}`;
    const content = el('div', 'dialog-body');
    content.id = `dialog-body-${ids}`;
    for (const part of [].concat(body)) {
      if (part === null || part === undefined || part === false) continue;
      content.append(typeof part === 'string' ? el('p', null, part) : part);
    }
    const row = el('div', 'dialog-buttons');
    const dim = el('div', 'dim', box);
    const entry = {
      box,
      press(value) {
        const at = dialogs.indexOf(entry);
        if (at < 0) return;
        dialogs.splice(at, 1);
        dim.remove();
        focusBack(opener);
        resolve(value);
      },
      first: null,
    };
    const nodes = buttons.map(([label, value, style]) => button(label, style, () => entry.press(value)));
    entry.first = buttons.length ? buttons[0][1] : undefined;
    row.append(...nodes);
    box.append(heading, content, row);
    dialogs.push(entry);
    document.body.append(dim);
    if (nodes.length) nodes[nodes.length - 1].focus();
  });
}

function topDialog() {
  return dialogs[dialogs.length - 1];
}

function focusables(root) {
  return [...root.querySelectorAll('button, input, select, textarea, a[href], [tabindex]')]
    .filter((node) => !node.disabled && node.tabIndex >= 0 && node.getClientRects().length);
}

// Tab and Shift+Tab go round the topmost dialog's controls and never leave it.
function keepTabInDialog(event) {
  const open = topDialog();
  if (!open || event.key !== 'Tab') return;
  event.preventDefault();
  const items = focusables(open.box);
  if (!items.length) return;
  const at = items.indexOf(document.activeElement);
  const step = event.shiftKey ? -1 : 1;
  const next = at < 0 ? (event.shiftKey ? items.length - 1 : 0) : (at + step + items.length) % items.length;
  items[next].focus();
}

// Focus that lands outside the topmost dialog (a click elsewhere, the page's own focus calls)
// is taken back into it.
function keepFocusInDialog(event) {
  const open = topDialog();
  if (!open || open.box.contains(event.target)) return;
  const items = focusables(open.box);
  if (items.length) items[items.length - 1].focus();
}

document.addEventListener('keydown', keepTabInDialog, true);
document.addEventListener('focusin', keepFocusInDialog);

// What has the focus now, or the button of the newest running action when its busy state has
// taken the focus away.
function focusOwner() {
  const now = document.activeElement;
  if (now && now !== document.body) return now;
  return actionButtons[actionButtons.length - 1] || null;
}

// A button that is busy cannot take the focus; it gets it back when its action has ended.
let refocus = null;

function focusBack(node) {
  refocus = null;
  if (!node || !node.isConnected) return;
  if (node.disabled && node.dataset.action) {
    refocus = node;
    return;
  }
  node.focus();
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

// Actions that are running, by name, with how many runs of each. A button bound to a running
// action is busy (also when it is drawn anew meanwhile), and a click on it starts nothing.
const running = new Map();
// The buttons that started the running actions, newest last.
const actionButtons = [];

function setRunning(name, step) {
  const n = (running.get(name) || 0) + step;
  if (n > 0) running.set(name, n);
  else running.delete(name);
  for (const node of document.querySelectorAll('[data-action]')) {
    if (node.dataset.action === name) busy(node, n > 0);
  }
  if (n > 0 || !refocus || refocus.dataset.action !== name || topDialog()) return;
  const node = refocus.isConnected ? refocus
    : [...document.querySelectorAll('[data-action]')].find((b) => b.dataset.action === name);
  refocus = null;
  if (node) node.focus();
}

// Runs an action's work with its buttons busy until it has ended, dialogs and long steps
// included, and shows a failure as a bad toast.
async function runAction(name, work, node) {
  setRunning(name, 1);
  if (node) actionButtons.push(node);
  try {
    await work();
  } catch (err) {
    toast(message(err), true);
  } finally {
    if (node) actionButtons.splice(actionButtons.lastIndexOf(node), 1);
    setRunning(name, -1);
  }
}

// Makes the button start the named action; it is busy while any run of that action goes on.
function bindAction(node, name, work) {
  node.dataset.action = name;
  if (running.has(name)) busy(node, true);
  node.addEventListener('click', () => {
    if (!running.has(name)) runAction(name, () => work(node), node);
  });
  return node;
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
  node.disabled = !!on || node.dataset.off === 'true';
  node.classList.toggle('busy', !!on);
}

// Switches a bound button off while its page has nothing for it to act on; it stays off when a
// run of its action ends meanwhile.
function setOff(node, off) {
  node.dataset.off = String(!!off);
  if (!running.has(node.dataset.action)) node.disabled = !!off;
}

function loadingLine(text) {
  return el('p', 'loading', el('span', 'spinner'), text);
}

// Fetches one piece of a page's data into store[key] (a failure's message into
// store[key + 'Error']) and draws it. The holder shows a loading line only while there is
// neither data nor a failure to show yet, so a reload keeps the last drawing up.
async function loadPageData(store, key, holderId, loadingText, fetch, draw) {
  if (!store[key] && !store[key + 'Error']) $(holderId).replaceChildren(loadingLine(loadingText));
  try {
    store[key] = await fetch();
    store[key + 'Error'] = '';
  } catch (err) {
    store[key] = null;
    store[key + 'Error'] = message(err);
  }
  draw();
}

// Sends a switch's change to the program. The switch is held meanwhile and, while the change
// waits for another one the program is making, says so. made(result, late) takes the change
// once the program has made it; kept() puts the switch back when it has not, the failure shown
// as a bad toast. A change the page stopped waiting for may be made after all: its answer,
// when it comes, is taken by made with late set (or shown, when it is a failure).
async function sendSwitch(toggle, action, args, made, kept) {
  toggle.disabled = true;
  try {
    made(await callWith({ waiting: (on, who) => markWaiting(toggle, on, who) }, action, ...args), false);
  } catch (err) {
    toast(message(err), true);
    kept();
    catchUp(err, (result, error) => {
      if (error) toast(error, true);
      else made(result, true);
    });
  } finally {
    markWaiting(toggle, false);
    toggle.disabled = false;
  }
}

function markWaiting(toggle, on, who) {
  toggle.classList.toggle('waiting', on);
  if (on) {
    toggle.title = who === 'copy' ? copyWaitText : 'Waiting for Tessarune to finish its current change';
    toggle.setAttribute('aria-busy', 'true');
  } else {
    toggle.removeAttribute('title');
    toggle.removeAttribute('aria-busy');
  }
}
