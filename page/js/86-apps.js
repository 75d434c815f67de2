// The Remove bloat and Install apps pages: Store apps grouped by kind with a box each, and
// popular programs installed or updated one after another through winget.

const appsPage = {
  bloat: null, bloatError: '',
  installs: null, installsError: '',
  chosenBloat: new Set(), // package names ticked
  chosenInstalls: new Set(), // winget ids ticked
  status: new Map(), // winget id → { text, error } shown beside the program
  installing: false,
};

// Items under their group's heading, groups in order of first appearance.
function groupedRows(items, row) {
  const groups = new Map();
  for (const item of items) {
    if (!groups.has(item.group)) groups.set(item.group, []);
    groups.get(item.group).push(item);
  }
  return [...groups].map(([name, members]) =>
    el('div', 'app-group', el('h2', 'app-group-title', name), el('div', 'app-list', ...members.map(row))));
}

function appRow(box, name, note, status, cls) {
  return el('div', 'app-row' + (cls ? ' ' + cls : ''),
    el('label', 'check', box, el('span', 'app-text', el('span', 'app-name', name), note ? el('span', 'app-note', note) : null)),
    status);
}

function appBox(label, checked, onChange) {
  const input = el('input');
  input.type = 'checkbox';
  input.checked = !!checked;
  input.setAttribute('aria-label', label);
  input.addEventListener('change', () => onChange(input.checked));
  return input;
}

// ---- Remove bloat ----

pageLoaders.debloat = () => loadBloat();

function loadBloat() {
  return loadPageData(appsPage, 'bloat', 'bloat-list', 'Looking for preinstalled apps…',
    async () => {
      const apps = listOf(await call('bloat'));
      appsPage.chosenBloat = new Set(apps.filter((a) => a.suggested).map((a) => a.package));
      return apps;
    }, drawBloat);
}

function drawBloat() {
  const holder = $('bloat-list');
  const apps = appsPage.bloat;
  drawRemoveButton();
  if (!apps) {
    holder.replaceChildren(el('p', 'failed', appsPage.bloatError));
    return;
  }
  if (!apps.length) {
    holder.replaceChildren(el('p', 'empty', 'Nothing to remove. None of the usual preinstalled apps are on this PC.'));
    return;
  }
  const pick = (which) => {
    appsPage.chosenBloat = new Set(apps.filter(which).map((a) => a.package));
    drawBloat();
  };
  const links = el('div', 'app-links',
    el('button', 'link', 'Select suggested'), el('button', 'link', 'Clear'));
  const [suggested, clear] = links.children;
  suggested.type = clear.type = 'button';
  suggested.addEventListener('click', () => pick((a) => a.suggested));
  clear.addEventListener('click', () => pick(() => false));
  holder.replaceChildren(links, ...groupedRows(apps, (a) => {
    const box = appBox(a.name, appsPage.chosenBloat.has(a.package), (on) => {
      if (on) appsPage.chosenBloat.add(a.package);
      else appsPage.chosenBloat.delete(a.package);
      drawRemoveButton();
    });
    const status = el('span', 'app-status');
    status.dataset.package = a.package;
    return appRow(box, a.name, a.note, status);
  }));
}

function chosenBloat() {
  return listOf(appsPage.bloat).filter((a) => appsPage.chosenBloat.has(a.package));
}

function drawRemoveButton() {
  const n = chosenBloat().length;
  const node = $('remove-bloat');
  setLabel(node, n ? `Remove ${count(n, 'app')}` : 'Remove selected');
  setOff(node, n === 0);
}

async function removeChosenBloat() {
  const apps = chosenBloat();
  if (!apps.length) return;
  const answer = await dialog(`Remove ${count(apps.length, 'app')}?`,
    [bullets(apps.map((a) => a.name)), 'You can reinstall any of these from the Microsoft Store later.'],
    [['Cancel', false], ['Remove', true, 'primary']]);
  if (!answer) return;
  for (const node of $('bloat-list').querySelectorAll('.app-status')) {
    if (appsPage.chosenBloat.has(node.dataset.package)) node.textContent = 'Removing…';
  }
  try {
    const results = await call('removeBloat', apps.map((a) => a.package));
    await dialog('Apps removed', resultsList(results), doneButton);
  } finally {
    // Also after a failure: the list then shows what is still there instead of "Removing…".
    await loadBloat();
  }
}

// ---- Install apps ----

// An empty list is asked for again: it came from a moment when the program could not tell.
pageLoaders.install = () => {
  if (!listOf(appsPage.installs).length) loadInstalls();
};

function loadInstalls() {
  return loadPageData(appsPage, 'installs', 'install-list', 'Checking which apps are installed…',
    async () => listOf(await call('installables')), drawInstalls);
}

function drawInstalls() {
  const holder = $('install-list');
  const apps = appsPage.installs;
  setOff($('update-installed'), !apps);
  drawInstallButton();
  if (!apps) {
    holder.replaceChildren(el('p', 'failed', appsPage.installsError));
    return;
  }
  holder.replaceChildren(...groupedRows(apps, (a) => {
    const shown = appsPage.status.get(a.id) || (a.installed ? { text: 'Installed' } : null);
    const box = appBox(a.name, !a.installed && appsPage.chosenInstalls.has(a.id), (on) => {
      if (on) appsPage.chosenInstalls.add(a.id);
      else appsPage.chosenInstalls.delete(a.id);
      drawInstallButton();
    });
    box.disabled = a.installed || appsPage.installing;
    const status = el('span', 'app-status' + (shown && shown.error ? ' failed-text' : ''), shown ? shown.text : '');
    if (shown && shown.error) status.title = shown.error;
    return appRow(box, a.name, a.desc, status, a.installed ? 'done' : '');
  }));
}

function chosenInstalls() {
  return listOf(appsPage.installs).filter((a) => !a.installed && appsPage.chosenInstalls.has(a.id));
}

function drawInstallButton() {
  const n = chosenInstalls().length;
  const node = $('install-selected');
  setLabel(node, n ? `Install ${count(n, 'app')}` : 'Install selected');
  setOff(node, n === 0);
}

// Runs installApp for each program in turn, showing its progress and outcome beside it.
async function installEach(apps, upgrade, busyText, outcome) {
  let ok = 0;
  let failed = 0;
  appsPage.installing = true;
  try {
    for (const a of apps) {
      appsPage.status.set(a.id, { text: busyText });
      drawInstalls();
      let error = null;
      try {
        await call('installApp', a.id, upgrade);
      } catch (err) {
        error = message(err);
      }
      const shown = outcome(a, error);
      appsPage.status.set(a.id, shown);
      if (shown.error) failed++;
      else ok++;
    }
  } finally {
    appsPage.installing = false;
    drawInstalls();
  }
  return { ok, failed };
}

async function installChosen() {
  const apps = chosenInstalls();
  if (!apps.length) return;
  const { ok, failed } = await installEach(apps, false, 'Installing…', (a, error) => {
    // A failed app stays ticked, ready to be tried again.
    if (error) return { text: 'Failed', error };
    appsPage.chosenInstalls.delete(a.id);
    a.installed = true;
    return { text: 'Installed' };
  });
  if (failed) toast(`Installed ${ok}, ${failed} failed. Hover “Failed” for the reason`, true);
  else toast(`Installed ${count(ok, 'app')}`);
}

async function updateInstalled() {
  const apps = listOf(appsPage.installs).filter((a) => a.installed);
  if (!apps.length) {
    toast('None of these apps are installed yet');
    return;
  }
  const { ok, failed } = await installEach(apps, true, 'Updating…', (a, error) =>
    !error || error.includes('up to date') ? { text: 'Up to date' } : { text: 'Failed', error });
  if (failed) toast(`${ok} up to date, ${failed} failed`, true);
  else toast(`All ${ok} apps are up to date`);
}

function initApps() {
  bindAction($('remove-bloat'), 'removeBloat', removeChosenBloat);
  bindAction($('install-selected'), 'installSelected', installChosen);
  bindAction($('update-installed'), 'updateInstalled', updateInstalled);
  drawRemoveButton();
  drawInstallButton();
}
