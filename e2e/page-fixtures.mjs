// Small tweak lists for page tests whose point is the page's own logic (search, filters,
// counts), so that the expected texts do not move with the catalogue.
export function view(id, name, cat, extra = {}) {
  return {
    id, name, desc: `${name} for testing.`, note: '', cat, recommended: false,
    on: false, backed: false, available: true, advanced: false, needsAdmin: false, ...extra,
  };
}

export const fixtureTweaks = [
  view('mouseaccel', 'Raw mouse input', 1, { desc: 'Turns off mouse acceleration so aim follows your hand.', recommended: true }),
  view('mousequeue', 'Mouse queue size', 1, { desc: 'A smaller mouse input queue.', on: true, backed: true }),
  view('kbdqueue', 'Keyboard queue size', 1, { desc: 'A smaller keyboard input queue.', note: 'Can drop keys on old keyboards', advanced: true }),
  view('rawmouse', 'Pointer precision', 1, { desc: 'Keeps raw input for the mouse in games.', available: false }),
  view('adid', 'Advertising ID', 3, { desc: 'Stops apps from using your advertising ID.' }),
  view('bing', 'Bing in Start', 3, { desc: 'Start menu searches stay on this PC.' }),
];
