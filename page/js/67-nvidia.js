// The NVIDIA graphics settings page, the sidebar's "Tuned" mark, and the Fortnite potato
// textures card of the Potato graphics page: all of them NVIDIA driver profile settings.

const nvCaps = [60, 117, 141, 162, 200, 237, 300];

// wanted: setting key (and "pstate") → ticked; cap: the chosen frame-rate cap.
const nvPage = { status: null, statusError: '', wanted: {}, cap: 141 };

pageLoaders.nvidia = loadNvidia;

function loadNvidia() {
  return loadPageData(nvPage, 'status', 'nvidia-body', 'Reading your NVIDIA settings…',
    () => call('nvStatus'), () => {
      takeNvStatus(nvPage.status, true);
      drawNvidia();
    });
}

// The twelve driver settings, without the frame-rate cap, which is the user's own choice.
function nvTuningRows(status) {
  return listOf(status && status.settings).filter((s) => s.key !== 'fpscap');
}

function markTuned(status) {
  const rows = nvTuningRows(status);
  const tuned = !!(status && status.found) && rows.length > 0 && rows.every((s) => s.on);
  $('nav-nvidia').textContent = tuned ? 'Tuned' : '';
}

// A status from the program; fresh wanted values when the page (re)loads.
function takeNvStatus(status, fresh) {
  markTuned(status);
  if (!status || !fresh) return;
  const settings = listOf(status.settings);
  const firstUse = status.found && !settings.some((s) => s.on);
  nvPage.wanted = {};
  for (const s of settings) {
    if (!status.found) nvPage.wanted[s.key] = false;
    else if (firstUse) nvPage.wanted[s.key] = s.key !== 'fpscap';
    else nvPage.wanted[s.key] = !!s.on;
  }
  nvPage.wanted.pstate = !!status.pstate;
  if (status.fpsCap) nvPage.cap = status.fpsCap;
}

function drawNvidia() {
  const holder = $('nvidia-body');
  const status = nvPage.status;
  if (!status) {
    holder.replaceChildren(el('p', 'failed', nvPage.statusError));
    return;
  }
  if (!status.found) {
    const again = button('Check again');
    bindAction(again, 'nvStatus', loadNvidia);
    holder.replaceChildren(el('div', 'panel nv-missing',
      el('h2', 'sub-head', 'No NVIDIA graphics card found'),
      el('p', 'muted', status.error || 'This page works with NVIDIA GeForce and RTX cards.'),
      el('p', 'muted', "Install the latest driver from NVIDIA's website, then check again."),
      el('div', 'nv-buttons', again)));
    return;
  }
  const drifted = listOf(status.drifted);
  const rows = nvTuningRows(status).map((s) => nvRow(s, drifted.includes(s.key)));
  const cap = listOf(status.settings).find((s) => s.key === 'fpscap');
  const buttons = el('div', 'nv-buttons');
  if (drifted.length) {
    buttons.append(bindAction(button('Apply again'), 'nvApply', applyNvidiaAgain));
  }
  if (status.changed) {
    buttons.append(bindAction(button('Restore my original settings'), 'nvRestore', restoreNvidia));
  }
  buttons.append(bindAction(button('Apply', 'primary'), 'nvApply', applyNvidia));
  holder.replaceChildren(
    el('h2', 'nv-gpu', status.gpu),
    el('p', 'muted nv-hint', 'Tick what you want, then press Apply. Unticking something Tessarune changed puts your old value back.'),
    el('div', 'nv-table', ...rows, cap ? capRow(cap) : null, pstateRow()),
    buttons,
    el('p', 'footnote', "A game's own V-Sync and frame-rate settings still win over these. Only the global profile changes; per-game profiles are not touched."));
}

function nvCheck(key, label) {
  const box = el('input');
  box.type = 'checkbox';
  box.checked = !!nvPage.wanted[key];
  box.dataset.key = key;
  box.setAttribute('aria-label', label);
  box.addEventListener('change', () => { nvPage.wanted[key] = box.checked; });
  return box;
}

function nvRow(s, drifted) {
  return el('label', 'nv-row' + (s.on ? ' on' : ''),
    el('div', 'nv-text',
      el('div', 'card-title', s.name, el('span', 'tag accent', s.set)),
      el('p', 'card-desc', s.on ? el('strong', 'nv-now', 'Set now') : null, s.on ? ' ' : null, s.desc),
      driftNote(drifted)),
    nvCheck(s.key, s.name));
}

// A row whose value in the driver is no longer what Tessarune applied: the driver's own panel,
// a driver update or a refused write may have changed it, so the note does not guess which.
function driftNote(drifted) {
  return drifted ? el('p', 'nv-drift', 'Changed outside Tessarune') : null;
}

function capLabel() {
  return nvPage.wanted.fpscap ? `${nvPage.cap} FPS` : 'No cap';
}

function capRow(s) {
  const sub = el('span', 'tag accent', capLabel());
  const picker = el('select', 'nv-cap');
  picker.setAttribute('aria-label', 'Frame-rate cap');
  const caps = nvCaps.includes(nvPage.cap) ? nvCaps : [...nvCaps, nvPage.cap].sort((a, b) => a - b);
  for (const fps of caps) {
    const option = el('option', null, `${fps} FPS`);
    option.value = String(fps);
    option.selected = fps === nvPage.cap;
    picker.append(option);
  }
  picker.hidden = !nvPage.wanted.fpscap;
  picker.addEventListener('change', () => {
    nvPage.cap = Number(picker.value);
    sub.textContent = capLabel();
  });
  const box = nvCheck('fpscap', s.name);
  box.addEventListener('change', () => {
    picker.hidden = !box.checked;
    sub.textContent = capLabel();
  });
  const drifted = listOf(nvPage.status && nvPage.status.drifted).includes(s.key);
  return el('div', 'nv-row' + (s.on ? ' on' : ''),
    el('div', 'nv-text',
      el('div', 'card-title', s.name, sub),
      el('p', 'card-desc', s.on ? el('strong', 'nv-now', 'Set now') : null, s.on ? ' ' : null, s.desc),
      driftNote(drifted),
      picker),
    box);
}

function pstateRow() {
  const on = !!(nvPage.status && nvPage.status.pstate);
  return el('label', 'nv-row' + (on ? ' on' : ''),
    el('div', 'nv-text',
      el('div', 'card-title', 'Keep GPU clocks up', el('span', 'tag accent', 'Disable dynamic P-states')),
      el('p', 'card-desc', on ? el('strong', 'nv-now', 'Set now') : null, on ? ' ' : null,
        'Stops the card dropping to its power-saving clock states while you play. Takes effect after a restart.')),
    nvCheck('pstate', 'Keep GPU clocks up'));
}

// An answer with an error carries no status to the page, so the page reads it afresh: it
// always shows what the driver really holds.
async function nvAfterFailure(err) {
  toast(message(err), true);
  try {
    nvPage.status = await call('nvStatus');
    takeNvStatus(nvPage.status, false);
  } catch (readErr) {
    nvPage.status = null;
    nvPage.statusError = message(readErr);
  }
  drawNvidia();
}

async function applyNvidia() {
  const ticks = { ...nvPage.wanted };
  await sendNvApply(ticks, ticks.fpscap ? nvPage.cap : 0, false,
    ticks.pstate ? 'NVIDIA settings applied. Restart your PC for the clock change' : 'NVIDIA settings applied');
}

// "Apply again": the rows changed outside Tessarune get the values applied before (the cap the
// user chose, not the page's default); every other row stays as the driver holds it now, so
// nothing the user has ticked or unticked without applying goes with it.
async function applyNvidiaAgain() {
  const status = nvPage.status;
  const drifted = listOf(status.drifted);
  const ticks = { pstate: !!status.pstate };
  for (const s of listOf(status.settings)) ticks[s.key] = !!s.on || drifted.includes(s.key);
  const fps = !ticks.fpscap ? 0
    : drifted.includes('fpscap') ? (status.appliedCap || nvPage.cap) : (status.fpsCap || nvPage.cap);
  await sendNvApply(ticks, fps, true, 'NVIDIA settings applied');
}

// Calls nvApply and redraws from its answer; fresh: the ticks then follow what the driver holds.
async function sendNvApply(ticks, fps, fresh, done) {
  try {
    nvPage.status = await call('nvApply', ticks, fps);
  } catch (err) {
    await nvAfterFailure(err);
    return;
  }
  takeNvStatus(nvPage.status, fresh);
  drawNvidia();
  toast(done);
}

async function restoreNvidia() {
  const answer = await dialog('Restore your NVIDIA settings?',
    'Puts every NVIDIA setting Tessarune changed back to what it was before.',
    [['Cancel', 'cancel'], ['Restore', 'restore', 'primary']]);
  if (answer !== 'restore') return;
  try {
    await call('nvRestore');
  } catch (err) {
    toast(message(err), true);
    await loadNvidia();
    return;
  }
  await loadNvidia();
  toast('Original NVIDIA settings restored');
}

// The sidebar's mark is there from the start, not only once the page has been opened.
function initNvidia() {
  call('nvStatus').then(markTuned, () => {});
}

// The Potato graphics page: Fortnite's potato textures card.

const potatoPage = { textures: null, texturesError: '' };

const textureLevels = { blurry: 'Blurry', flat: 'Flat colours', custom: 'Custom' };

pageLoaders.potato = loadTextures;

function loadTextures() {
  return loadPageData(potatoPage, 'textures', 'potato-textures', 'Reading Fortnite’s textures…',
    () => call('fnTexStatus'), drawTextures);
}

function drawTextures() {
  const holder = $('potato-textures');
  const t = potatoPage.textures;
  if (!t) {
    holder.replaceChildren(el('p', 'failed', potatoPage.texturesError));
    return;
  }
  const stateText = !t.available ? 'Needs an NVIDIA graphics card'
    : t.level ? `${textureLevels[t.level] || t.level} textures on` : 'Normal textures';
  const card = el('div', 'card texture-card' + (t.available && t.level ? ' on' : ''),
    el('div', 'card-top',
      el('div', 'card-title', 'Fortnite potato textures'),
      el('span', 'chip', stateText)),
    el('p', 'card-desc', "Makes Fortnite's textures flat and blurry, so the game runs faster and players are easier to see."));
  if (t.available) {
    const buttons = el('div', 'nv-buttons',
      bindAction(button('Blurry (+3)'), 'fnTexApply', () => changeTextures('fnTexApply', 'blurry')),
      bindAction(button('Flat colours (+15)'), 'fnTexApply', () => changeTextures('fnTexApply', 'flat')));
    if (t.changed) {
      buttons.append(bindAction(button('Restore normal textures'), 'fnTexRestore', () => changeTextures('fnTexRestore')));
    }
    card.append(buttons, el('p', 'footnote', 'Restart Fortnite after changing this.'));
  } else {
    card.append(el('p', 'failed-text', t.error || ''));
  }
  holder.replaceChildren(card);
}

async function changeTextures(action, level) {
  try {
    potatoPage.textures = level ? await call(action, level) : await call(action);
  } catch (err) {
    toast(message(err), true);
    await loadTextures();
    return;
  }
  drawTextures();
  toast(action === 'fnTexRestore' ? "Fortnite's normal textures are back. Restart Fortnite"
    : 'Potato textures on. Restart Fortnite to see them');
}
