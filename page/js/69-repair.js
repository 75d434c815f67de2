// The Repair page: Windows' repair, restore and maintenance tools, one panel each.

async function startRepair() {
  const answer = await dialog('Start repair?', [
    'Tessarune opens a separate window that runs DISM, which repairs the Windows component store, and then SFC, which checks your system files.',
    'This takes 10 to 30 minutes. You can keep using your PC meanwhile.',
  ], [['Cancel', 'cancel'], ['Start repair', 'start', 'primary']]);
  if (answer !== 'start') return;
  await call('repair');
  toast('Repair started in a new window');
}

async function repairRestorePoint() {
  try {
    await makeRestorePoint();
  } catch (err) {
    toast("Couldn't create a restore point: " + message(err), true);
  }
}

async function startNetworkReset() {
  const answer = await dialog('Reset network?',
    "Resets Winsock and TCP/IP to Windows defaults. VPN apps may need reinstalling afterwards, and you'll need to restart your PC.",
    [['Cancel', 'cancel'], ['Reset network', 'reset', 'primary']]);
  if (answer !== 'reset') return;
  await call('resetNetwork');
  toast('Network reset started. Restart your PC when it finishes');
}

const repairPanels = [
  // title, description, button, action name, work
  ['Repair Windows system files', 'Finds and replaces damaged Windows files with DISM and SFC, Windows’ own repair tools.',
    'Start repair', 'repair', startRepair],
  ['Flush DNS cache', 'Forgets the web and game server addresses Windows remembered, so the next lookups are fresh.',
    'Flush DNS', 'flushDNS', async () => { await call('flushDNS'); toast('DNS cache flushed'); }],
  ['Create a restore point', 'Saves a snapshot of your system settings that Windows can go back to.',
    'Create restore point', 'restorePoint', repairRestorePoint],
  ['Roll back with System Restore', 'Opens Windows’ System Restore to take your PC back to an earlier restore point.',
    'Open System Restore', 'systemRestore', () => call('systemRestore')],
  ['Optimize drives', 'Trims SSDs and defragments hard drives, in a window of its own.',
    'Optimize drives', 'optimizeDrives', async () => { await call('optimizeDrives'); toast('Drive optimization started in a new window'); }],
  ['Reset network', 'Puts Winsock and TCP/IP back to Windows defaults when the connection keeps failing.',
    'Reset network', 'resetNetwork', startNetworkReset],
];

function initRepair() {
  $('repair-panels').replaceChildren(...repairPanels.map(([title, desc, label, action, work]) => {
    const node = button(label);
    node.dataset.repair = action;
    bindAction(node, action, work);
    return el('div', 'panel repair-panel', el('h2', 'sub-head', title), el('p', 'card-desc', desc), node);
  }));
}
