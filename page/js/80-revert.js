// "Revert everything" from the sidebar.

function revertLines(p) {
  const lines = [];
  if (p.tweaks > 0) lines.push(`${count(p.tweaks, 'tweak')}, back to your original settings`);
  if (p.unsaved > 0) lines.push(`${count(p.unsaved, 'tweak')} whose originals weren't saved, back to Windows' default settings`);
  if (p.gameOptions > 0) lines.push(`${count(p.gameOptions, 'game boost setting')}`);
  if (p.dns) lines.push('your DNS');
  if (p.fortnite) lines.push('Fortnite graphics settings');
  if (p.nvidia) lines.push('NVIDIA graphics settings');
  if (p.potato > 0) lines.push(`Potato graphics in ${count(p.potato, 'game')}`);
  if (p.timer) lines.push('the 0.5 ms timer');
  return lines;
}

// Changes other accounts made to their own settings stay theirs to put back.
function otherAccountsLine(p) {
  if (!(p.others > 0)) return null;
  const whose = listOf(p.otherAccounts).join(', ');
  return el('p', 'muted', `${count(p.others, 'change')} made by other accounts (${whose}) ${p.others === 1 ? 'is' : 'are'} kept: ${p.others === 1 ? 'it goes' : 'they go'} back when that account uses Revert everything.`);
}

async function revertEverything() {
  const preview = await askFor('revertPreview');
  if (preview === FAILED) return;
  if (!preview || !(preview.total > 0)) {
    toast('Nothing to revert. Your PC is on its original settings.');
    return;
  }
  const answer = await dialog('Revert everything?', [
    'This puts back:',
    bullets(revertLines(preview)),
    preview.fortniteRunning ? el('p', 'warn-line', "Close Fortnite first, or its settings can't be restored.") : null,
    otherAccountsLine(preview),
    'Removed or installed apps and switched-off startup apps are not undone. Services stopped by a boost come back after a restart.',
  ], [['Cancel', 'cancel'], ['Revert everything', 'revert', 'primary']]);
  if (answer !== 'revert') return;
  const results = listOf(await call('revertAll'));
  await refresh();
  if (state.page === 'games' || state.page === 'nvidia') {
    const load = pageLoaders[state.page];
    if (load) load();
  }
  const problems = results.filter((r) => !r.ok).length;
  await dialog(problems ? `Reverted, with ${count(problems, 'problem')}` : 'Everything reverted',
    resultsList(results, 'Restart your PC so Windows fully returns to your original settings.'), doneButton);
}
