// The Game boost page: the timer switch and the per-game options of every game found.

const gameOptions = [
  // option key sent to the program, the game record's field, the switch's label
  ['priority', 'priority', 'High CPU priority'],
  ['gpu', 'gpu', 'Fastest GPU'],
  ['nofso', 'noFso', 'True fullscreen'],
];

const gamesPage = { timer: null, timerError: '', games: null, gamesError: '' };

pageLoaders.games = () => {
  loadTimer();
  loadGames();
};

function loadTimer() {
  return loadPageData(gamesPage, 'timer', 'timer-panel', 'Reading the timer…', () => call('timer'), drawTimer);
}

function loadGames() {
  return loadPageData(gamesPage, 'games', 'game-list', 'Looking for games…',
    async () => listOf(await call('games')), drawGames);
}

function ms(value) {
  return Number(value || 0).toFixed(2);
}

function drawTimer() {
  const holder = $('timer-panel');
  const t = gamesPage.timer;
  if (!t) {
    holder.replaceChildren(el('p', 'failed', gamesPage.timerError));
    return;
  }
  const toggle = el('input', 'switch');
  toggle.type = 'checkbox';
  toggle.checked = !!t.on;
  toggle.setAttribute('aria-label', '0.5 ms timer resolution');
  toggle.addEventListener('change', () => switchTimer(toggle));
  const desc = el('p', 'card-desc',
    'Asks Windows for its finest timer while Tessarune runs, so games sleep and pace their frames more precisely. Tessarune asks again every time it starts.',
    t.global ? null : ' ',
    t.global ? null : el('strong', null, 'On Windows 11, also turn on “Global timer resolution” in Gaming so games get it too.'));
  holder.replaceChildren(el('div', 'card timer-card' + (t.on ? ' on' : ''),
    el('div', 'card-top',
      el('div', null, el('div', 'card-title', '0.5 ms timer resolution',
        t.on ? el('span', 'chip', `Now ${ms(t.current)} ms`) : null)),
      toggle),
    desc));
}

function switchTimer(toggle) {
  const wanted = toggle.checked;
  return sendSwitch(toggle, 'setTimer', [wanted], (timer) => {
    gamesPage.timer = timer;
    toast(wanted ? `Timer set to ${ms(timer && timer.current)} ms` : 'Timer back to Windows default');
    drawTimer();
  }, drawTimer);
}

function drawGames() {
  const holder = $('game-list');
  if (gamesPage.gamesError) {
    holder.replaceChildren(el('p', 'failed', gamesPage.gamesError));
    return;
  }
  const games = gamesPage.games;
  if (!games) return;
  if (!games.length) {
    holder.replaceChildren(el('div', 'panel',
      el('h2', 'sub-head', 'No games found'),
      el('p', 'muted', 'Epic Games, Steam and Roblox games are found automatically. “Add a game” picks any other game’s .exe.')));
    return;
  }
  const head = el('div', 'game-row game-head', el('span', null, 'Game'),
    ...gameOptions.map(([, , label]) => el('span', 'game-switch', label)));
  holder.replaceChildren(
    el('div', 'game-table', head, ...games.map(gameRow)),
    el('p', 'footnote', 'Changes apply the next time each game starts. Fastest GPU matters on laptops with two graphics chips. True fullscreen turns off fullscreen optimizations.'));
}

function exeFileName(path) {
  return String(path || '').split(/[\\/]/).pop();
}

function gameRow(g) {
  const file = el('span', 'game-exe', `${g.source} · ${exeFileName(g.exe)}`);
  file.title = g.exe;
  let remove = null;
  if (g.source === 'Added by you') {
    remove = el('button', 'link', 'Remove');
    remove.type = 'button';
    bindAction(remove, `removeGame:${g.exe}`, () => removeGame(g));
  }
  const row = el('div', 'game-row',
    el('div', 'game-name',
      el('div', 'card-title', g.name, g.running ? el('span', 'tag accent', 'Running') : null),
      el('div', 'muted', file, remove ? ' ' : null, remove)));
  for (const [key, field, label] of gameOptions) {
    const toggle = el('input', 'switch');
    toggle.type = 'checkbox';
    toggle.checked = !!g[field];
    toggle.setAttribute('aria-label', `${label}: ${g.name}`);
    toggle.dataset.option = key;
    toggle.addEventListener('change', () => switchGameOption(g, key, field, toggle, row));
    row.append(el('span', 'game-switch', toggle));
  }
  markGameRow(g, row);
  return row;
}

function markGameRow(g, row) {
  row.classList.toggle('on', gameOptions.some(([, field]) => g[field]));
}

function switchGameOption(g, key, field, toggle, row) {
  const wanted = toggle.checked;
  return sendSwitch(toggle, 'setGame', [g.exe, key, wanted], (_, late) => {
    // By the time a late answer comes the table may have been drawn anew: read it again.
    if (late) {
      loadGames();
      return;
    }
    g[field] = wanted;
    markGameRow(g, row);
  }, () => {
    toggle.checked = !!g[field];
  });
}

// The game leaves the list even when one of its options could not be switched off, so the
// list is read again either way.
async function removeGame(g) {
  try {
    await call('removeGame', g.exe);
  } finally {
    await loadGames();
  }
}

async function addGame() {
  const path = await call('addGame');
  if (!path) return;
  toast('Game added');
  await loadGames();
}

function initGames() {
  bindAction($('add-game'), 'addGame', addGame);
}
