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
    if (c === 5) actions.append(button('Restart Explorer', '', restartExplorer));
    actions.append(button('Undo all', '', (b) => undoAll(c, b)));
    actions.append(c === 4
      ? button('Disable all safe ones', 'primary', (b) => disableSafe(c, b))
      : button('Turn all on', 'primary', (b) => turnAllOn(c, b)));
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

function drawCategory(c) {
  const section = $('page-cat' + c);
  const tabs = categories.map((cat, i) => {
    const mine = catTweaks(i);
    const tab = el('button', 'tab' + (i === c ? ' current' : ''), cat.short,
      el('span', 'count', `${mine.filter((t) => t.on).length}/${mine.filter((t) => t.available).length}`));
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
  section.querySelector('.filters').replaceChildren(...filters);

  const test = filterNames.find(([key]) => key === state.filters[c])[2];
  const shown = mine.filter(test);
  const cards = section.querySelector('.cat-cards');
  if (shown.length) cards.replaceChildren(...shown.map((t) => tweakCard(t)));
  else cards.replaceChildren(el('p', 'empty', 'Nothing here with this filter.'));
}

function turnAllOn(c, node) {
  const ids = catTweaks(c).filter((t) => t.available).map((t) => t.id);
  return applyTweaks(ids, node, `${categories[c].name}: tweaks applied`, 'Some changes take full effect after a restart.');
}

async function disableSafe(c, node) {
  const safe = catTweaks(c).filter((t) => t.available && !t.on && !t.note);
  if (!safe.length) {
    toast('All services without side effects are already off');
    return;
  }
  const answer = await confirmList(`Disable ${safe.length} services?`,
    'Only services with no side effects for a home gaming PC are included. They stay off after restarts, and you can switch each one back on at any time.',
    safe.map((t) => t.name), 'Disable them');
  if (answer !== 'yes') return;
  await applyTweaks(safe.map((t) => t.id), node, 'Services disabled', 'Restart your PC to finish.');
}

async function undoAll(c, node) {
  const touched = catTweaks(c).filter((t) => t.backed || t.on);
  await whileBusy(node, async () => {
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
    busy(node, false);
    await dialog(`${categories[c].name}: settings restored`, resultsList(results), doneButton);
  });
}

async function restartExplorer(node) {
  await whileBusy(node, async () => {
    await call('restartExplorer');
    toast('Explorer restarted');
  });
}
