// The Game boost page's "What a boost stops": the services a boost would stop on this PC,
// whether each runs now, and a button that stops the running ones at once.

const boostStops = { services: null, servicesError: '' };

alsoOnOpen('games', loadBoostServices);

function loadBoostServices() {
  return loadPageData(boostStops, 'services', 'boost-services', 'Looking for services…',
    async () => listOf(await call('unneededServices')), drawBoostServices);
}

function drawBoostServices() {
  const holder = $('boost-services');
  const list = boostStops.services;
  setOff($('stop-services'), !list || !list.some((s) => s.running));
  if (!list) {
    holder.replaceChildren(el('p', 'failed', boostStops.servicesError));
    return;
  }
  if (!list.length) {
    holder.replaceChildren(el('p', 'muted', 'None of the services a boost stops are on this PC.'));
    return;
  }
  holder.replaceChildren(el('ul', 'app-list service-list', ...list.map((s) => {
    const name = el('span', 'startup-command', s.id);
    return el('li', 'app-row' + (s.running ? ' on' : ''),
      el('div', 'app-text',
        el('span', 'app-name', s.label, s.impact ? el('span', 'tag warn', s.impact) : null),
        el('span', 'app-note', s.desc),
        name),
      el('span', 'app-status' + (s.running ? ' running' : ''), s.running ? 'Running' : 'Not running'));
  })));
}

const stopStatusTexts = { notRunning: "wasn't running", missing: 'not on this PC' };

async function stopServicesNow() {
  const running = listOf(boostStops.services).filter((s) => s.running);
  if (!running.length) {
    toast('None of these services are running');
    return;
  }
  const answer = await dialog(`Stop ${count(running.length, 'service')} now?`, [
    "They stay stopped until you restart your PC. Restore doesn't start them again, because no boost stopped them.",
    'Like a boost, this also closes background apps, so save your work in them first.',
    bullets(running.map((s) => s.label)),
  ], [['Cancel', 'cancel'], ['Stop them', 'stop', 'primary']]);
  if (answer !== 'stop') return;
  const report = await call('stopServices', running.map((s) => s.id), false);
  const rows = listOf(report && report.results).map((r) => ({
    name: stopStatusTexts[r.status] ? `${r.label}: ${stopStatusTexts[r.status]}` : r.label,
    ok: r.status !== 'failed',
    error: r.error,
  }));
  const closed = (report && report.killed && report.killed.count) || 0;
  await loadBoostServices();
  await dialog('Services stopped', resultsList(rows,
    `Stopped ${count(report.stopped || 0, 'service')} and closed ${count(closed, 'background process', 'es')}.`), doneButton);
}

function initBoostStops() {
  bindAction($('stop-services'), 'stopServices', stopServicesNow);
}
