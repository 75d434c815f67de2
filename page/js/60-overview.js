// The overview's hero: the ring, the meter and the texts that follow the tweak list.

const ringLength = 2 * Math.PI * 52;
let meterIds = null;

function drawOverview() {
  const avail = availableTweaks();
  const total = avail.length;
  const on = avail.filter((t) => t.on).length;
  const listed = state.listed;

  // Until the list has arrived nothing here may say how many tweaks are on: the status shows
  // that the settings are being read, or why they could not be.
  $('ring-on').textContent = listed ? String(on) : '–';
  $('ring-of').textContent = listed ? `of ${total} on` : '';
  $('ring-fill').style.strokeDashoffset = String(ringLength * (1 - (total ? on / total : 0)));
  $('nav-tweaks').textContent = listed ? `${on}/${total}` : '';

  $('meter-count').textContent = listed ? `${on} of ${total} tweaks on` : '';
  $('meter-title').textContent = !listed ? state.listError
    : on === 0 ? 'Running stock Windows settings'
      : on === total ? 'Every tweak is on' : `${count(on, 'tweak')} past stock Windows`;

  const active = avail.filter((t) => t.on && !stockOn.has(t.id)).length;
  $('status-text').textContent = !listed ? state.listError || 'Reading settings…'
    : active ? `${count(active, 'tweak')} active` : 'Stock Windows settings';
  $('status-text').classList.toggle('failed-text', !listed && !!state.listError);
  $('status-dot').classList.toggle('lit', active > 0);

  if (listed) {
    const n = recommendedToApply().length;
    $('hero-lede').textContent = n
      ? `Optimize turns on ${count(n, 'recommended tweak')}. Every change saves your original setting, so you can undo it any time.`
      : 'All recommended tweaks are on. Pick extra tweaks from the sidebar, or undo everything below.';
    setLabel($('optimize'), n ? 'Optimize' : 'Optimized');
  }

  drawMeter(avail);
}

// One group of bars per category, one bar per available tweak. The first time, the bars
// light up from left to right.
function drawMeter(avail) {
  const ids = avail.map((t) => t.id).join(' ');
  const first = meterIds === null && avail.length > 0;
  if (ids !== meterIds) {
    meterIds = avail.length ? ids : null;
    let position = 0;
    const groups = categories.map((cat, c) => {
      const bars = avail.filter((t) => t.cat === c).map((t) => {
        const bar = el('span', 'bar');
        bar.dataset.id = t.id;
        if (first) {
          bar.classList.add('waiting');
          setTimeout(() => bar.classList.remove('waiting'), 120 + 35 * position);
        }
        position++;
        return bar;
      });
      const group = el('button', 'meter-group', el('span', 'meter-bars', ...bars), el('span', 'meter-name', cat.name));
      group.type = 'button';
      // Wider groups for categories with more tweaks, but room for every name.
      group.style.flexGrow = String(Math.max(bars.length, 8));
      group.title = cat.name;
      group.addEventListener('click', () => go('cat' + c));
      return group;
    });
    $('meter-groups').replaceChildren(...groups);
  }
  for (const bar of $('meter-groups').querySelectorAll('.bar')) {
    const t = tweakById(bar.dataset.id);
    bar.classList.toggle('lit', !!(t && t.on));
  }
}

// What Optimize turns on: recommended tweaks that are off and act on this PC.
function recommendedToApply() {
  return state.tweaks.filter((t) => takesEffect(t) && t.recommended && !t.on);
}

async function optimize() {
  if (!await haveTweakList()) return;
  const todo = recommendedToApply();
  if (!todo.length) {
    toast('All recommended tweaks are already on');
    return;
  }
  const answer = await confirmList('Apply recommended tweaks?', `These ${todo.length} tweaks will be turned on:`,
    todo.map((t) => t.name), 'Apply');
  if (answer !== 'yes') return;
  if ($('restore-first').checked) {
    const goOn = await restorePointFirst(
      'To make restore points, turn on System Protection for your system drive in Windows. Tessarune still keeps its own backup of every setting it changes, so you can undo each one either way.');
    if (!goOn) return;
  }
  await applyTweaks(todo.map((t) => t.id), 'Recommended tweaks applied', restartIntro);
}

function initOverview() {
  $('ring-fill').style.strokeDasharray = String(ringLength);
  bindAction($('optimize'), 'optimize', optimize);
  $('browse-presets').addEventListener('click', () => go('presets'));
}
