// The Potato graphics page's low-spec cards: Fortnite, Roblox, Minecraft and Windows turned down
// one by one, each with its own backup, and Fortnite's settings file with its lock.

const lowSpec = {
  games: null, // the last list of potatoGame, in the program's order
  error: '', // why the list could not be read
  errors: {}, // the last failure per game, shown on its card until the next change
  levels: {}, // the level each game was last set to from this page
  fortnite: null, // the last fnStatus
  fortniteError: '',
  fileOpen: false, // the settings file's section is open
};

const lowSpecGames = {
  // name, what each level changes, why it is not found, what to do after a change
  fortnite: ['Fortnite',
    'Potato: Performance mode at 50% 3D resolution and the nearest view distance. Clear: Performance mode at full 3D resolution and a near view distance.',
    "Fortnite's settings file wasn't found. Launch Fortnite once, close it, then check again.",
    'Restart Fortnite to see the change.'],
  roblox: ['Roblox',
    'Potato: lowest textures and graphics quality. Clear: low textures, a little more detail. Both turn off grass, anti-aliasing and post effects.',
    'Roblox wasn’t found. Install it and open it once, then check again.',
    'Restart Roblox to see the change.'],
  minecraft: ['Minecraft',
    'Potato: Fast graphics, 4-chunk render distance, minimal particles. Clear: Fast graphics, 8-chunk render distance, fewer particles. Both turn off clouds, shadows and smooth lighting.',
    "Minecraft Java Edition's settings weren't found. Open it once, then check again.",
    'Restart Minecraft to see the change.'],
  windows: ['Windows',
    'Turns off window and taskbar animations, shadows, Peek and transparency. Windows has one level, so Potato and Clear do the same.',
    '',
    'Sign out and back in to see every change.'],
};

const levelNames = { potato: 'Potato', clear: 'Clear' };

// Warnings while the game runs: the program refuses to change Fortnite and Minecraft then,
// because they write their settings back when they exit.
const runningWarnings = {
  fortnite: 'Close Fortnite first. It rewrites its settings file when it exits',
  minecraft: 'Close Minecraft first. It saves its settings when it closes and would undo the change',
  roblox: 'Roblox is running. Restart it to see the change',
};

alsoOnOpen('potato', loadLowSpec);

function loadLowSpec() {
  loadLowSpecList();
  loadFortniteFile();
}

function loadLowSpecList() {
  return loadPageData(lowSpec, 'games', 'potato-games', 'Looking for your games…',
    async () => listOf(await call('potatoStatus')), drawLowSpec);
}

async function loadFortniteFile() {
  try {
    lowSpec.fortnite = await call('fnStatus');
    lowSpec.fortniteError = '';
  } catch (err) {
    lowSpec.fortnite = null;
    lowSpec.fortniteError = message(err);
  }
  drawLowSpec();
}

function drawLowSpec() {
  const holder = $('potato-games');
  if (!lowSpec.games) {
    if (lowSpec.error) holder.replaceChildren(el('p', 'failed', lowSpec.error));
    return;
  }
  holder.replaceChildren(...lowSpec.games.filter((g) => lowSpecGames[g.id]).map(lowSpecCard));
}

function lowSpecState(g) {
  if (!g.installed) return 'Not found';
  if (!g.applied) return 'Normal graphics';
  const level = levelNames[lowSpec.levels[g.id]];
  return level ? `${level} on` : 'Low-spec on';
}

function lowSpecCard(g) {
  const [name, levels, missing, restart] = lowSpecGames[g.id];
  const card = el('div', 'card potato-card' + (g.applied ? ' on' : ''));
  card.dataset.game = g.id;
  card.append(el('div', 'card-top',
    el('h3', 'card-title', name, g.running ? el('span', 'tag accent', 'Running') : null),
    el('span', 'chip', lowSpecState(g))));
  if (!g.installed) {
    card.append(el('p', 'card-desc', missing));
    return card;
  }
  card.append(el('p', 'card-desc', levels));
  if (g.applied) {
    card.append(el('p', 'muted potato-backup', g.id === 'windows'
      ? 'Restore puts your own visual effects back.'
      : 'Your original settings are backed up. Restore puts them back.'));
  }
  if (g.running && runningWarnings[g.id]) card.append(el('p', 'warn-line', runningWarnings[g.id]));
  if (lowSpec.errors[g.id]) card.append(el('p', 'failed-text', lowSpec.errors[g.id]));
  const buttons = el('div', 'nv-buttons potato-buttons',
    bindAction(button('Potato'), `potatoApply:${g.id}`, () => changeLowSpec(g, 'potatoApply', 'potato')));
  if (g.id !== 'windows') {
    buttons.append(bindAction(button('Clear'), `potatoApply:${g.id}`, () => changeLowSpec(g, 'potatoApply', 'clear')));
  }
  if (g.applied) buttons.append(bindAction(button('Restore'), `potatoRestore:${g.id}`, () => changeLowSpec(g, 'potatoRestore')));
  card.append(buttons, el('p', 'footnote', restart));
  if (g.id === 'fortnite') card.append(fortniteFile());
  return card;
}

// Every answer carries the fresh list, a failed one too; the card is drawn from it either way.
async function changeLowSpec(g, action, level) {
  const name = lowSpecGames[g.id][0];
  let failed = '';
  try {
    lowSpec.games = listOf(level ? await call(action, g.id, level) : await call(action, g.id));
  } catch (err) {
    failed = message(err);
    if (Array.isArray(err.result)) lowSpec.games = err.result;
  }
  lowSpec.errors[g.id] = failed;
  if (!failed) {
    if (level) lowSpec.levels[g.id] = level;
    else delete lowSpec.levels[g.id];
  }
  drawLowSpec();
  if (g.id === 'fortnite') loadFortniteFile();
  if (g.id === 'windows') refresh();
  if (failed) toast(failed, true);
  else if (!level) toast(`${name}'s original graphics are back`);
  else toast(`${name} set to ${levelNames[level]}. ${lowSpecGames[g.id][3]}`);
}

// ---- Fortnite's settings file ----------------------------------------------------------------

const fpsCaps = [0, 30, 60, 120, 144, 165, 240];
const viewDistances = ['Near', 'Medium', 'Far', 'Epic'];

function picker(label, options, value) {
  const select = el('select', 'nv-cap');
  for (const [v, text] of options) {
    const option = el('option', null, text);
    option.value = String(v);
    select.append(option);
  }
  // A value the list lacks (set in the game itself) is offered as it stands.
  if (!options.some(([v]) => v === value) && value >= 0) {
    const option = el('option', null, String(value));
    option.value = String(value);
    select.prepend(option);
  }
  select.value = String(value);
  select.setAttribute('aria-label', label);
  return { row: el('label', 'fn-option', el('span', null, label), select), select };
}

function fortniteFile() {
  const f = lowSpec.fortnite;
  const box = el('details', 'fn-file');
  box.append(el('summary', null, 'Fortnite settings file'));
  box.open = lowSpec.fileOpen;
  box.addEventListener('toggle', () => { lowSpec.fileOpen = box.open; });
  if (!f) {
    box.append(el('p', 'failed-text', lowSpec.fortniteError || 'Reading Fortnite’s settings…'));
    return box;
  }
  box.append(el('p', 'muted', `Now: ${f.mode || 'unknown'} mode, ${f.fps > 0 ? `${f.fps} FPS cap` : 'no FPS cap'}, ${f.resolution >= 0 ? `${f.resolution}% 3D resolution` : '3D resolution not set'}, view distance ${viewDistances[f.view] || 'not set'}, frame counter ${f.showFps ? 'on' : 'off'}.`));
  const fps = picker('Frame-rate cap', fpsCaps.map((v) => [v, v ? `${v} FPS` : 'No cap']), f.fps > 0 ? f.fps : 0);
  const resolution = picker('3D resolution', [25, 50, 75, 100].map((v) => [v, `${v}%`]), f.resolution > 0 ? f.resolution : 100);
  const view = picker('View distance', viewDistances.map((text, v) => [v, text]), f.view >= 0 && f.view <= 3 ? f.view : 0);
  const performance = checkbox('Performance mode', f.mode === 'Performance');
  const showFps = checkbox('Show the frame counter', f.showFps);
  const lock = checkbox('Lock the file so Fortnite can’t change these', f.locked);
  lock.input.addEventListener('change', () => lockFortniteFile(lock.input));
  const apply = bindAction(button('Apply settings', 'primary'), 'fnApply', () => applyFortniteFile({
    fps: Number(fps.select.value),
    resolution: Number(resolution.select.value),
    view: Number(view.select.value),
    performance: performance.input.checked,
    showFps: showFps.input.checked,
    lock: lock.input.checked,
  }));
  const buttons = el('div', 'nv-buttons', apply);
  if (f.hasBackup) buttons.prepend(bindAction(button('Restore my settings'), 'fnRestore', restoreFortniteFile));
  box.append(el('div', 'fn-options', fps.row, resolution.row, view.row),
    performance.row, showFps.row, lock.row);
  box.append(buttons);
  return box;
}

async function fortniteFileChange(work, done) {
  lowSpec.fortnite = await work();
  drawLowSpec();
  loadLowSpecList();
  toast(done);
}

function applyFortniteFile(options) {
  return fortniteFileChange(() => call('fnApply', options), 'Fortnite settings saved. Restart Fortnite to see them');
}

function restoreFortniteFile() {
  return fortniteFileChange(() => call('fnRestore'), "Fortnite's own settings are back");
}

async function lockFortniteFile(input) {
  const wanted = input.checked;
  input.disabled = true;
  try {
    lowSpec.fortnite = await call('fnLock', wanted);
    toast(wanted ? 'Fortnite can’t change its settings file now' : 'Fortnite can change its settings file again');
  } catch (err) {
    toast(message(err), true);
  }
  drawLowSpec();
}
