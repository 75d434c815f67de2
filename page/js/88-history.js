// The History page: the activity log, newest first, and what the start-up clean-up of old
// copies did.

const historyPage = { entries: null, entriesError: '' };

const historyEmpty = 'Nothing yet. Changes you make in Tessarune show up here.';

pageLoaders.history = () => {
  loadCleanupLine();
  loadPageData(historyPage, 'entries', 'history-list', 'Reading the history…',
    async () => listOf(await call('activity')), drawHistory);
};

// "2026-03-05T14:07:00+01:00" → "Mar 5, 2:07 PM" in the PC's own time zone; a time that does
// not read is shown as it came.
function historyTime(text) {
  const when = new Date(text);
  if (Number.isNaN(when.getTime())) return String(text || '');
  const day = when.toLocaleDateString(undefined, { month: 'short', day: 'numeric' });
  const time = when.toLocaleTimeString(undefined, { hour: 'numeric', minute: '2-digit' });
  return `${day}, ${time}`;
}

function drawHistory() {
  const holder = $('history-list');
  const entries = historyPage.entries;
  // A failed read shows the same text as an empty log: the page has nothing it can list.
  if (!entries || !entries.length) {
    holder.replaceChildren(el('p', 'muted history-empty', historyEmpty));
    return;
  }
  holder.replaceChildren(el('ul', 'app-list history-list', ...entries.map((e) =>
    el('li', 'app-row history-row',
      el('span', 'history-time', historyTime(e.time)),
      el('span', 'history-text', el('strong', null, e.action), e.detail ? ' ' : null, e.detail || null)))));
}

// The start-up clean-up's outcome as result rows: removed copies succeeded, copies that were
// open right now could not be removed.
function cleanupResults(report) {
  const removed = listOf(report && report.removed);
  const open = listOf(report && report.kept).filter((k) => String(k).includes('open right now'));
  return {
    removed,
    open,
    rows: [
      ...removed.map((name) => ({ name, ok: true })),
      ...open.map((name) => ({ name, ok: false, error: 'close it, then start Tessarune again to remove it' })),
    ],
  };
}

async function loadCleanupLine() {
  const holder = $('history-cleanup');
  let report = null;
  try {
    report = await call('cleanupReport');
  } catch {
    // The line only adds to the page; without the report the page shows no line.
  }
  const { removed, open, rows } = cleanupResults(report);
  if (!rows.length) {
    holder.replaceChildren();
    return;
  }
  const parts = [];
  if (removed.length) parts.push(`removed ${count(removed.length, 'old version')} of Tessarune`);
  if (open.length) parts.push(`couldn't remove ${open.length} that ${open.length === 1 ? 'was' : 'were'} open`);
  const details = el('button', 'link', 'See details');
  details.type = 'button';
  details.addEventListener('click', () =>
    dialog('Start-up clean-up', resultsList(rows, 'What Tessarune tidied up when it started:'), doneButton));
  holder.replaceChildren(el('p', 'panel history-cleanup', `At start-up, Tessarune ${parts.join(' and ')}. `, details));
}
