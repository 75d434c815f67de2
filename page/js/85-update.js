// Updates: the overview banner, the sidebar check and installing.

function firstLines(text, n) {
  return String(text || '').split(/\r?\n/).slice(0, n).join('\n');
}

function showUpdate(info) {
  state.update = info;
  $('banner-notes').textContent = firstLines(info.notes, 4) || 'Installs in a few seconds. Your tweaks and settings are kept.';
  $('update-banner').classList.remove('hidden');
  $('update-badge').classList.remove('hidden');
}

function hideUpdate() {
  state.update = null;
  $('update-banner').classList.add('hidden');
  $('update-badge').classList.add('hidden');
}

// The program closes itself once the new version is in place.
async function installUpdate(node) {
  busy(node, true);
  setLabel(node, 'Downloading…');
  try {
    await call('installUpdate');
    setLabel(node, 'Restarting…');
  } catch (err) {
    toast(message(err), true);
    setLabel(node, 'Update now');
    busy(node, false);
  }
}

async function checkForUpdates(node) {
  node.disabled = true;
  $('check-label').textContent = 'Checking…';
  try {
    const info = await call('checkUpdate');
    if (info && info.available) {
      showUpdate(info);
      go('home');
    } else {
      hideUpdate();
      toast("You're on the latest BETA");
    }
  } catch (err) {
    toast(message(err), true);
  } finally {
    $('check-label').textContent = 'Check for updates';
    node.disabled = false;
  }
}

function initUpdate() {
  $('banner-update').addEventListener('click', () => installUpdate($('banner-update')));
  $('check-update').addEventListener('click', () => checkForUpdates($('check-update')));
}
