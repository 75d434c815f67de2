// Tweak cards, switching one, and redrawing everything that shows the tweak list.

function tweakTags(t) {
  if (t.needsAdmin) return [el('span', 'tag warn', 'Needs admin')];
  if (!t.available) return [el('span', 'tag', 'Not on this PC')];
  const tags = [];
  if (changedBack(t)) tags.push(el('span', 'tag warn', 'Changed back outside Tessarune'));
  if (t.noEffect) tags.push(el('span', 'tag scope', t.noEffect));
  if (t.recommended) tags.push(el('span', 'tag accent', 'Recommended'));
  if (t.advanced) tags.push(el('span', 'tag', 'Advanced'));
  if (t.note) tags.push(el('span', 'tag warn', t.note));
  if (t.limits) tags.push(el('span', 'tag scope', t.limits));
  return tags;
}

// The name under which Microsoft documents the setting; a click opens that documentation.
function documentedLine(t) {
  if (!t.source) return null;
  const link = el('button', 'link', `Documented as ${t.source}`);
  link.type = 'button';
  link.addEventListener('click', () => call('openURL', t.sourceUrl).catch((err) => toast(message(err), true)));
  return el('div', 'card-doc', link);
}

// Switches waiting for their answer, by tweak id, with the wanted state: every card of that
// tweak keeps that position and stays disabled until the answer is in, whatever is redrawn.
const switching = new Map();

// opts.withCat shows the category name; opts.highlight marks that word in name and description.
function tweakCard(t, opts = {}) {
  const waiting = switching.has(t.id);
  const on = waiting ? switching.get(t.id) : !!t.on;
  const toggle = el('input', 'switch');
  toggle.type = 'checkbox';
  toggle.checked = on;
  toggle.disabled = waiting || !t.available;
  toggle.setAttribute('aria-label', t.name);
  toggle.addEventListener('change', () => switchTweak(t.id, toggle.checked));
  const head = el('div', null,
    opts.withCat ? el('div', 'card-cat', (categories[t.cat] || {}).name || '') : null,
    el('div', 'card-title', highlighted(t.name, opts.highlight)));
  const tags = tweakTags(t);
  const card = el('div', 'card' + (on ? ' on' : ''),
    el('div', 'card-top', head, toggle),
    el('div', 'card-desc', highlighted(t.desc, opts.highlight)),
    tags.length ? el('div', 'tags', ...tags) : null,
    documentedLine(t));
  card.dataset.id = t.id;
  return card;
}

// Shows a switch waiting on every card of its tweak (the category page's and the search's).
function switchesOf(id) {
  return [...document.querySelectorAll('.card[data-id]')].filter((card) => card.dataset.id === id)
    .map((card) => card.querySelector('.switch'));
}

function showSwitching(id, wanted) {
  for (const toggle of switchesOf(id)) {
    toggle.closest('.card').classList.toggle('on', wanted);
    toggle.checked = wanted;
    toggle.disabled = true;
  }
}

async function switchTweak(id, wanted) {
  const t = tweakById(id);
  if (!t || switching.has(id)) return;
  switching.set(id, wanted);
  showSwitching(id, wanted);
  try {
    const waiting = (on, who) => switchesOf(id).forEach((toggle) => markWaiting(toggle, on, who));
    const view = await callWith({ waiting }, 'setTweak', id, wanted);
    const at = state.tweaks.findIndex((x) => x.id === id);
    if (view && at >= 0) state.tweaks[at] = view;
    const name = (view && view.name) || t.name;
    toast(wanted ? `${name} is on` : `${name} is off, original setting restored`);
  } catch (err) {
    // The list still holds the state from before, so the card goes back to it; a switch the
    // page stopped waiting for may have been made after all.
    toast(message(err), true);
    catchUp(err, () => refresh());
  } finally {
    switching.delete(id);
  }
  await refresh();
}

function takeTweaks(list) {
  state.tweaks = listOf(list);
  state.listed = true;
  state.listError = '';
}

// Asks for the list; a failure keeps the old one. Answers the error, or null.
async function fetchTweaks() {
  try {
    takeTweaks(await call('tweaks'));
    return null;
  } catch (err) {
    if (!state.listed) state.listError = message(err);
    // A list that comes after the page stopped waiting is taken while no list has come at all.
    catchUp(err, (list, error) => {
      if (error || state.listed) return;
      takeTweaks(list);
      drawTweaks();
    });
    return err;
  }
}

// Reloads the list and redraws everything that shows it.
async function refresh() {
  await fetchTweaks();
  drawTweaks();
}

// The first load of the list; a failure shows on the meter and in the sidebar status. Optimize
// stays busy until it ends.
async function loadTweaks() {
  setRunning('optimize', 1);
  try {
    await fetchTweaks();
    drawTweaks();
  } finally {
    setRunning('optimize', -1);
  }
}

// For actions that work on tweak states: until the list has arrived nothing can say which
// tweaks are on, so a list that failed is asked for again. False, with the failure shown,
// when it failed again.
async function haveTweakList() {
  if (!state.listed) await loadTweaks();
  if (!state.listed) toast(state.listError, true);
  return state.listed;
}

// In place of what the tweak list would show while it has not arrived: the load error, or
// that it is being read.
function tweakListNote() {
  if (state.listed) return null;
  return state.listError ? el('p', 'failed', state.listError) : loadingLine('Reading settings…');
}

function drawTweaks() {
  drawOverview();
  drawChangedBack();
  drawCategories();
  drawPresets();
  if (state.page === 'search') drawSearch();
}

function makeRestorePoint() {
  toast('Creating a restore point. This can take a minute…');
  return call('restorePoint').then(() => toast('Restore point created'));
}

// Makes a restore point; when that fails, asks whether to go on without one.
async function restorePointFirst(advice) {
  try {
    await makeRestorePoint();
    return true;
  } catch (err) {
    const answer = await dialog("Couldn't create a restore point", [message(err), advice],
      [['Cancel', 'cancel'], ['Apply anyway', 'apply', 'primary']]);
    return answer === 'apply';
  }
}

// Turns the tweaks on, refreshes and shows what happened.
async function applyTweaks(ids, title, intro) {
  const results = await call('applyMany', ids);
  await refresh();
  await dialog(title, resultsList(results, intro), doneButton);
}

function confirmList(title, lead, names, yes, extra = []) {
  return dialog(title, [lead, bullets(names), ...extra], [['Cancel', 'cancel'], [yes, 'yes', 'primary']]);
}
