// The six category pages: tabs, bulk buttons, filters and cards.

const filterNames = [
  ['all', 'All', () => true],
  ['on', 'On', (t) => t.on],
  ['off', 'Off', (t) => t.available && !t.on],
  ['safe', 'No side effects', (t) => !t.advanced],
];

function catTweaks(c) {
  return state.tweaks.filter((t) => t.cat === c);
}

function buildCategoryPages() {
  const holder = $('cat-pages');
  categories.forEach((cat, c) => {
    const actions = el('div', 'actions');
    if (c === 5) actions.append(bindAction(button('Restart Explorer'), 'restartExplorer', restartExplorer));
    actions.append(bindAction(button('Undo all'), `undo${c}`, () => undoAll(c)));
    actions.append(c === 4
      ? bindAction(button('Disable all safe ones', 'primary'), `safe${c}`, () => disableSafe(c))
      : bindAction(button('Turn all on', 'primary'), `all${c}`, () => turnAllOn(c)));
    const section = el('section', 'page',
      el('div', 'tabs'),
      el('div', 'page-head', el('div', null, el('h1', null, cat.name), el('p', 'lede', cat.lede)), actions),
      el('div', 'filters'),
      el('div', 'grid cat-cards'));
    section.id = 'page-cat' + c;
    holder.append(section);
  });
}

function drawCategories() {
  categories.forEach((cat, c) => drawCategory(c));
}

// Until the tweak list has arrived the page shows no counts and no cards, only why.
function drawCategory(c) {
  const section = $('page-cat' + c);
  const listed = state.listed;
  const tabs = categories.map((cat, i) => {
    const mine = catTweaks(i);
    const tab = el('button', 'tab' + (i === c ? ' current' : ''), cat.short,
      el('span', 'count', listed ? `${mine.filter((t) => t.on).length}/${mine.filter((t) => t.available).length}` : ''));
    tab.type = 'button';
    tab.addEventListener('click', () => go('cat' + i));
    return tab;
  });
  section.querySelector('.tabs').replaceChildren(...tabs);

  const mine = catTweaks(c);
  const filters = filterNames.map(([key, label, test]) => {
    const chip = el('button', 'filter' + (state.filters[c] === key ? ' current' : ''),
      `${label} ${mine.filter(test).length}`);
    chip.type = 'button';
    chip.addEventListener('click', () => {
      state.filters[c] = key;
      drawCategory(c);
    });
    return chip;
  });
  section.querySelector('.filters').replaceChildren(...(listed ? filters : []));

  const test = filterNames.find(([key]) => key === state.filters[c])[2];
  const shown = mine.filter(test);
  const cards = section.querySelector('.cat-cards');
  const note = tweakListNote();
  if (note) cards.replaceChildren(note);
  else if (shown.length) cards.replaceChildren(...shown.map((t) => tweakCard(t)));
  else cards.replaceChildren(el('p', 'empty', 'Nothing here with this filter.'));
}

async function turnAllOn(c) {
  if (!await haveTweakList()) return;
  const ids = catTweaks(c).filter((t) => t.available).map((t) => t.id);
  await applyTweaks(ids, `${categories[c].name}: tweaks applied`, 'Some changes take full effect after a restart.');
}

async function disableSafe(c) {
  if (!await haveTweakList()) return;
  const safe = catTweaks(c).filter((t) => takesEffect(t) && !t.on && !t.note);
  if (!safe.length) {
    toast('All services without side effects are already off');
    return;
  }
  const answer = await confirmList(`Disable ${safe.length} services?`,
    'Only services with no side effects for a home gaming PC are included. They stay off after restarts, and you can switch each one back on at any time.',
    safe.map((t) => t.name), 'Disable them');
  if (answer !== 'yes') return;
  await applyTweaks(safe.map((t) => t.id), 'Services disabled', 'Restart your PC to finish.');
}

async function undoAll(c) {
  if (!await haveTweakList()) return;
  const touched = catTweaks(c).filter((t) => t.backed || t.on);
  // Tweaks switched on outside Tessarune have no backup: switch them off one by one.
  for (const t of touched.filter((t) => t.on && !t.backed)) {
    try {
      await call('setTweak', t.id, false);
    } catch (err) {
      // ignored: the refresh below shows what stayed on
    }
  }
  const backed = touched.filter((t) => t.backed).map((t) => t.id);
  if (!backed.length) {
    await refresh();
    toast("Back to Windows' default settings");
    return;
  }
  const results = await call('undoMany', backed);
  await refresh();
  await dialog(`${categories[c].name}: settings restored`, resultsList(results), doneButton);
}

async function restartExplorer() {
  await call('restartExplorer');
  toast('Explorer restarted');
}
