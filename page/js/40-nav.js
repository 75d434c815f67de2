// Going between pages, the keyboard and full screen.

function go(name) {
  if (name === 'tweaks') name = state.lastCat;
  const isCat = /^cat\d$/.test(name);
  state.page = name;
  if (isCat) state.lastCat = name;
  for (const item of document.querySelectorAll('.nav-item')) {
    const target = item.dataset.page;
    item.classList.toggle('current', target === name || (target === 'tweaks' && isCat));
  }
  for (const section of document.querySelectorAll('.page')) {
    const showing = section.id === 'page-' + name;
    section.classList.remove('showing');
    if (showing) {
      void section.offsetWidth; // restarts the fade-in
      section.classList.add('showing');
    }
  }
  $('main').scrollTop = 0;
  if (name !== 'search') $('search').value = '';
  if (name === 'home') drawMonitor();
  const load = pageLoaders[name];
  if (load) load();
  for (const part of pageParts[name] || []) part();
}

function showFullscreen(on) {
  state.fullscreen = !!on;
  document.documentElement.classList.toggle('fullscreen', state.fullscreen);
  $('fullscreen-label').textContent = state.fullscreen ? 'Exit full screen' : 'Full screen';
}

async function setFullscreen(on) {
  try {
    showFullscreen(await call('fullscreen', on));
  } catch (err) {
    toast(message(err), true);
    // The window may have changed after the page stopped waiting.
    catchUp(err, (late, error) => {
      if (!error) showFullscreen(late);
    });
  }
}

function onKey(event) {
  if (event.key === 'F11') {
    event.preventDefault();
    setFullscreen(!state.fullscreen);
    return;
  }
  if (event.key !== 'Escape') return;
  const open = topDialog();
  if (open) {
    event.preventDefault();
    open.press(open.first);
    return;
  }
  if (document.activeElement === $('search')) {
    event.preventDefault();
    clearSearch();
    return;
  }
  if (state.fullscreen) {
    event.preventDefault();
    setFullscreen(false);
  }
}

function initNav() {
  for (const item of document.querySelectorAll('.nav-item')) {
    item.addEventListener('click', () => go(item.dataset.page));
  }
  $('fullscreen').addEventListener('click', () => setFullscreen(!state.fullscreen));
  document.addEventListener('keydown', onKey);
}
