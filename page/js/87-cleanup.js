// The Clean up page (junk folders and the Recycle Bin, measured and emptied) and the Startup
// apps page (the programs Windows starts at sign-in, each with a switch).

const cleanPage = {
  targets: null, targetsError: '',
  chosen: new Set(), // target ids ticked
  freed: null, // id → bytes freed by the last clean, until the next scan
};

pageLoaders.clean = () => {
  if (!cleanPage.targets && !cleanPage.targetsError) scanJunk();
};

function scanJunk() {
  cleanPage.targets = null;
  cleanPage.targetsError = '';
  cleanPage.freed = null;
  cleanPage.chosen = new Set();
  drawCleanTotal();
  return loadPageData(cleanPage, 'targets', 'clean-list', 'Measuring junk files…', async () => {
    const targets = listOf(await call('scanJunk'));
    cleanPage.chosen = new Set(targets.filter((t) => t.bytes > 0 && t.id !== 'recycle').map((t) => t.id));
    return targets;
  }, drawClean);
}

function chosenBytes() {
  return listOf(cleanPage.targets).filter((t) => cleanPage.chosen.has(t.id)).reduce((sum, t) => sum + Number(t.bytes || 0), 0);
}

function drawClean() {
  const holder = $('clean-list');
  const targets = cleanPage.targets;
  drawCleanTotal();
  if (!targets) {
    holder.replaceChildren(el('p', 'failed', cleanPage.targetsError));
    return;
  }
  const freed = cleanPage.freed;
  holder.replaceChildren(el('div', 'app-list', ...targets.map((t) => {
    const box = appBox(t.name, cleanPage.chosen.has(t.id), (on) => {
      if (on) cleanPage.chosen.add(t.id);
      else cleanPage.chosen.delete(t.id);
      drawCleanTotal();
    });
    box.disabled = !!freed || !(t.bytes > 0);
    const answered = freed && Object.prototype.hasOwnProperty.call(freed, t.id);
    const amount = answered ? `${size(freed[t.id])} freed` : t.error ? "Couldn't read" : t.bytes > 0 ? size(t.bytes) : 'Empty';
    // A folder the program won't touch says why in place of its description.
    const row = appRow(box, t.name, t.error ? `Couldn't read: ${t.error}` : t.desc, el('span', 'app-status clean-size', amount));
    row.dataset.target = t.id;
    return row;
  })));
}

function drawCleanTotal() {
  const freed = cleanPage.freed;
  let text;
  if (freed) {
    text = `${size(Object.values(freed).reduce((sum, n) => sum + Number(n || 0), 0))} freed`;
  } else {
    text = cleanPage.chosen.size && cleanPage.targets ? `${size(chosenBytes())} selected` : 'Nothing selected';
  }
  $('clean-total').textContent = text;
  setOff($('clean-run'), !!freed || !cleanPage.targets || !cleanPage.chosen.size);
}

async function cleanChosen() {
  const ids = listOf(cleanPage.targets).filter((t) => cleanPage.chosen.has(t.id)).map((t) => t.id);
  if (!ids.length) return;
  if (ids.includes('recycle')) {
    const sure = await dialog('Empty the Recycle Bin?', 'Files in the Recycle Bin will be permanently deleted.',
      [['Cancel', false], ['Empty it', true, 'primary']]);
    if (!sure) return;
  }
  const freed = (await call('cleanJunk', ids)) || {};
  cleanPage.freed = freed;
  cleanPage.chosen = new Set();
  drawClean();
  toast(`Cleaned up ${size(Object.values(freed).reduce((sum, n) => sum + Number(n || 0), 0))}`);
  loadSystem();
}

// ---- Startup apps ----

const startupPage = { items: null, itemsError: '' };

pageLoaders.startup = () => loadStartup();

function loadStartup() {
  return loadPageData(startupPage, 'items', 'startup-list', 'Reading startup apps…',
    async () => listOf(await call('startup')), drawStartup);
}

function drawStartup() {
  const holder = $('startup-list');
  const items = startupPage.items;
  if (!items) {
    holder.replaceChildren(el('p', 'failed', startupPage.itemsError));
    return;
  }
  if (!items.length) {
    holder.replaceChildren(el('p', 'empty', 'No startup apps found. Nothing launches automatically when you sign in.'));
    return;
  }
  holder.replaceChildren(el('div', 'app-list', ...items.map((item) => {
    const toggle = el('input', 'switch');
    toggle.type = 'checkbox';
    toggle.checked = !!item.enabled;
    toggle.setAttribute('aria-label', item.name);
    toggle.addEventListener('change', () => switchStartup(item, toggle));
    return el('div', 'app-row startup-row',
      el('div', 'app-text',
        el('span', 'app-name', item.name, el('span', 'tag', item.scope)),
        el('code', 'startup-command', item.command)),
      toggle);
  })));
}

function switchStartup(item, toggle) {
  const wanted = toggle.checked;
  return sendSwitch(toggle, 'setStartup', [item.source, item.name, wanted], (_, late) => {
    item.enabled = wanted;
    toast(wanted ? `${item.name} will start with Windows` : `${item.name} won't start with Windows anymore`);
    if (late) loadStartup();
  }, () => {
    toggle.checked = !!item.enabled;
  });
}

function initCleanup() {
  bindAction($('clean-scan'), 'scanJunk', scanJunk);
  bindAction($('clean-run'), 'cleanJunk', cleanChosen);
  bindAction($('startup-refresh'), 'startup', loadStartup);
  drawCleanTotal();
}
