// The start-up overlay and the page's start.

// "Tessarune 3.9.2.exe (open right now)" → "Tessarune 3.9.2.exe"
function entryName(entry) {
  const at = String(entry).indexOf(' (');
  return at < 0 ? String(entry) : String(entry).slice(0, at);
}

function setStep(id, outcome, title, detail) {
  const step = $(id);
  step.classList.add(outcome);
  step.querySelector('.step-title').textContent = title;
  step.querySelector('.step-detail').textContent = detail;
}

function closeOverlay() {
  const overlay = $('overlay');
  if (!overlay || overlay.classList.contains('closing')) return;
  overlay.classList.add('closing');
  setTimeout(() => overlay.remove(), 350);
}

function showStartup(report) {
  const cleanup = (report && report.cleanup) || {};
  const removed = listOf(cleanup.removed);
  const open = listOf(cleanup.kept).filter((k) => String(k).includes('open right now'));
  if (!removed.length && !open.length) {
    $('step-cleanup').classList.add('hidden');
  } else {
    const detail = open.length
      ? `Close ${open.map(entryName).join(', ')} to remove ${open.length > 1 ? 'them' : 'it'} too`
      : removed.length ? removed.map(entryName).join(', ') : 'This is the only copy on your PC';
    setStep('step-cleanup', 'done',
      removed.length ? `Removed ${count(removed.length, 'old version')}` : 'No old versions found', detail);
  }

  const update = (report && report.update) || {};
  if (update.available) {
    setStep('step-update', 'done', 'A new BETA is available', firstLines(update.notes, 1) || 'Installs in a few seconds and keeps your settings');
    showUpdate(update);
    $('overlay-buttons').classList.remove('hidden');
  } else if (report && report.updateErr) {
    setStep('step-update', 'failed', "Couldn't check for updates", report.updateErr);
    setTimeout(closeOverlay, 1400);
  } else {
    setStep('step-update', 'done', "You're up to date", 'You have the latest BETA');
    setTimeout(closeOverlay, 1400);
  }
}

function beginStartupCheck() {
  call('elevation')
    .then((r) => $('admin-note').classList.toggle('hidden', !(r && r.admin === false)))
    .catch((err) => toast(message(err), true));
  loadBoost();
  call('startupCheck').then(showStartup, (err) => {
    closeOverlay();
    // A start-up check the page stopped waiting for still brings news of an update.
    catchUp(err, (report) => {
      const update = report && report.update;
      if (update && update.available) showUpdate(update);
    });
  });
}

function initSidebar() {
  $('run-admin').addEventListener('click', () => askFor('runAsAdmin'));
  bindAction($('discord'), 'openDiscord', () => call('openDiscord'));
  bindAction($('revert-all'), 'revertEverything', revertEverything);
  $('overlay-later').addEventListener('click', closeOverlay);
  bindAction($('overlay-update'), 'installUpdate', installUpdate);
}

function start() {
  buildCategoryPages();
  initNav();
  initSearch();
  initOverview();
  initChangedBack();
  initBoost();
  initPresets();
  initGames();
  initBoostStops();
  initApps();
  initCleanup();
  initNvidia();
  initNetTest();
  initRepair();
  initUpdate();
  initSidebar();
  drawCategories();
  drawBoost();
  go('home');

  beginStartupCheck();
  $('label').textContent = 'BETA';
  loadTweaks();
  loadSystem();
  pollUsage();
}

start();
