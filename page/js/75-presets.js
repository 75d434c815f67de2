// The presets page, and saving and loading setup files.

function loadPresets() {
  return loadPageData(state, 'presets', 'preset-list', 'Loading presets…',
    async () => listOf(await call('presets')), drawPresets);
}

// The tweaks of a preset that exist on this PC, are available and act here.
function presetTweaks(preset) {
  return listOf(preset.tweaks).map(tweakById).filter((t) => t && takesEffect(t));
}

function drawPresets() {
  const holder = $('preset-list');
  if (state.presetsError) {
    holder.replaceChildren(el('p', 'failed', state.presetsError));
    return;
  }
  if (!state.presets) return;
  // The cards count tweaks that are on, which only the tweak list can say.
  const note = tweakListNote();
  if (note) {
    holder.replaceChildren(note);
    return;
  }
  holder.replaceChildren(el('div', 'presets', ...state.presets.map(presetCard)));
}

function presetCard(preset) {
  const tweaks = presetTweaks(preset);
  const on = tweaks.filter((t) => t.on).length;
  const open = state.openPresets.has(preset.id);
  const names = el('ul', 'preset-list' + (open ? '' : ' hidden'), ...tweaks.map((t) => el('li', null, t.name)));
  const toggle = el('button', 'link', open ? 'Hide tweaks' : 'See tweaks');
  toggle.type = 'button';
  toggle.addEventListener('click', () => {
    const nowOpen = names.classList.toggle('hidden') === false;
    if (nowOpen) state.openPresets.add(preset.id);
    else state.openPresets.delete(preset.id);
    toggle.textContent = nowOpen ? 'Hide tweaks' : 'See tweaks';
  });
  const all = on === tweaks.length;
  const apply = button(all ? 'All on' : 'Apply', all ? 'small' : 'primary small');
  if (all) apply.disabled = true;
  else bindAction(apply, `preset:${preset.id}`, () => applyPreset(preset));
  return el('div', 'card',
    el('h2', 'sub-head', preset.name),
    el('p', 'card-desc', preset.desc),
    el('div', 'preset-bars', ...tweaks.map((t) => el('span', 'bar' + (t.on ? ' lit' : '')))),
    el('div', null, toggle),
    names,
    el('div', 'preset-foot', el('span', 'muted', `${on} of ${tweaks.length} tweaks on`), apply));
}

async function applyPreset(preset) {
  if (!await haveTweakList()) return;
  const off = presetTweaks(preset).filter((t) => !t.on);
  const noted = off.filter((t) => t.note);
  const restore = checkbox('Create a restore point first', true);
  const answer = await confirmList(`Apply the ${preset.name} preset?`, `${count(off.length, 'tweak')} will be turned on:`,
    off.map((t) => t.name), 'Apply preset', [
      noted.length ? el('h4', null, 'Good to know') : null,
      noted.length ? el('ul', null, ...noted.map((t) => el('li', null, el('strong', null, t.name), ': ', t.note))) : null,
      restore.row,
    ]);
  if (answer !== 'yes') return;
  if (restore.input.checked && !await restorePointFirst('Tessarune still keeps its own backup of every setting it changes.')) return;
  await applyTweaks(off.map((t) => t.id), `${preset.name} preset applied`, restartIntro);
}

async function saveSetup() {
  const path = await call('exportSetup');
  if (path) toast('Setup saved. Load it on another PC from Presets');
}

async function loadSetup() {
  const preview = await askFor('importSetup');
  if (preview === FAILED) return;
  if (!preview || !preview.path) return;
  if (!await haveTweakList()) return;
  const todo = listOf(preview.tweaks).map(tweakById).filter((t) => t && t.available && !t.on);
  if (!todo.length) {
    toast('Everything in that setup is already on');
    return;
  }
  const answer = await confirmList(`Load setup: ${count(todo.length, 'tweak')}`, null, todo.map((t) => t.name), 'Turn these on');
  if (answer !== 'yes') return;
  await applyTweaks(todo.map((t) => t.id), 'Setup loaded', restartIntro);
}

pageLoaders.presets = loadPresets;

function initPresets() {
  bindAction($('save-setup'), 'saveSetup', saveSetup);
  bindAction($('load-setup'), 'loadSetup', loadSetup);
}
