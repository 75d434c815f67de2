// Tweaks changed back behind Tessarune's back, usually by a Windows update: their backup is
// kept but they are off. Their cards say so, and the overview offers to apply them again.

function changedBack(t) {
  return !!(t.available && t.backed && !t.on);
}

function changedBackTweaks() {
  return state.tweaks.filter(changedBack);
}

function drawChangedBack() {
  const list = changedBackTweaks();
  $('changed-back').classList.toggle('hidden', !list.length);
  if (!list.length) return;
  $('changed-back-title').textContent = `${count(list.length, 'tweak')} ${list.length === 1 ? 'was' : 'were'} changed back outside Tessarune`;
  $('changed-back-names').textContent = list.map((t) => t.name).join(', ');
}

// Applies exactly the tweaks shown, through the usual bulk apply.
async function applyAgain() {
  const ids = changedBackTweaks().map((t) => t.id);
  if (!ids.length) return;
  await applyTweaks(ids, 'Tweaks applied again', restartIntro);
}

function initChangedBack() {
  bindAction($('apply-again'), 'applyAgain', applyAgain);
}
