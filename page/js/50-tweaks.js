// Tweak cards, switching one, and redrawing everything that shows the tweak list.

function tweakTags(t) {
  if (t.needsAdmin) return [el('span', 'tag warn', 'Needs admin')];
  if (!t.available) return [el('span', 'tag', 'Not on this PC')];
  const tags = [];
  if (t.recommended) tags.push(el('span', 'tag accent', 'Recommended'));
  if (t.advanced) tags.push(el('span', 'tag', 'Advanced'));
  if (t.note) tags.push(el('span', 'tag warn', t.note));
  return tags;
}

// opts.withCat shows the category name; opts.highlight marks that word in name and description.
function tweakCard(t, opts = {}) {
  const toggle = el('input', 'switch');
  toggle.type = 'checkbox';
  toggle.checked = !!t.on;
  toggle.disabled = !t.available;
  toggle.setAttribute('aria-label', t.name);
  toggle.addEventListener('change', () => switchTweak(t.id, toggle));
  const head = el('div', null,
    opts.withCat ? el('div', 'card-cat', (categories[t.cat] || {}).name || '') : null,
    el('div', 'card-title', highlighted(t.name, opts.highlight)));
  const tags = tweakTags(t);
  const card = el('div', 'card' + (t.on ? ' on' : ''),
    el('div', 'card-top', head, toggle),
    el('div', 'card-desc', highlighted(t.desc, opts.highlight)),
    tags.length ? el('div', 'tags', ...tags) : null);
  card.dataset.id = t.id;
  return card;
}

async function switchTweak(id, toggle) {
  const t = tweakById(id);
  if (!t) return;
  const before = t.on;
  const wanted = toggle.checked;
  toggle.disabled = true;
  try {
    const view = await call('setTweak', id, wanted);
    const at = state.tweaks.indexOf(t);
    if (view && at >= 0) state.tweaks[at] = view;
    const name = (view && view.name) || t.name;
    toast(wanted ? `${name} is on` : `${name} is off, original setting restored`);
  } catch (err) {
    toast(message(err), true);
    t.on = before;
  }
  await refresh();
}

// Asks for the list; a failure keeps the old one. Answers the error, or null.
async function fetchTweaks() {
  try {
    state.tweaks = listOf(await call('tweaks'));
    state.listed = true;
    return null;
  } catch (err) {
    return err;
  }
}

// Reloads the list and redraws everything that shows it.
async function refresh() {
  await fetchTweaks();
  drawTweaks();
}

// The first load of the list, which shows a failure on the meter. Optimize stays busy until
// it ends.
async function loadTweaks() {
  const hero = $('optimize');
  busy(hero, true);
  try {
    const err = await fetchTweaks();
    drawTweaks();
    if (err) $('meter-title').textContent = message(err);
  } finally {
    busy(hero, false);
  }
}

// For actions that pick the tweaks that are off: until the list has arrived nothing can say
// which those are, so a list that failed is asked for again. False when it failed again.
async function haveTweakList() {
  if (!state.listed) await loadTweaks();
  return state.listed;
}

function drawTweaks() {
  drawOverview();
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
async function applyTweaks(ids, node, title, intro) {
  await whileBusy(node, async () => {
    const results = await call('applyMany', ids);
    await refresh();
    if (node) busy(node, false);
    await dialog(title, resultsList(results, intro), doneButton);
  });
}

function confirmList(title, lead, names, yes, extra = []) {
  return dialog(title, [lead, bullets(names), ...extra], [['Cancel', 'cancel'], [yes, 'yes', 'primary']]);
}
