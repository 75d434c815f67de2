// What the page remembers between calls.

const categories = [
  {
    short: 'Performance',
    name: 'Performance',
    lede: 'Make Windows itself feel faster: a higher-performance power plan, fewer animations and no artificial delays.',
  },
  {
    short: 'Gaming',
    name: 'Gaming & latency',
    lede: 'Settings competitive players change first: game scheduling priority, raw mouse input and less background recording.',
  },
  {
    short: 'Network',
    name: 'Network',
    lede: 'Small TCP changes that can lower ping in games that use TCP. Most modern shooters use UDP, so expect a small difference at most.',
  },
  {
    short: 'Privacy',
    name: 'Privacy & debloat',
    lede: 'Turn off ads, suggestions, Copilot and the data Windows sends to Microsoft in the background.',
  },
  {
    short: 'Services',
    name: 'Services',
    lede: "Over 100 background Windows services, grouped by what they do. Switching one off disables it; switching it back restores its original start type exactly. Cards with a red note break something specific, so only switch those off if you don't use it.",
  },
  {
    short: 'Interface',
    name: 'Interface',
    lede: 'Quality-of-life changes to the taskbar, File Explorer and right-click menu. Some need Explorer restarted to show up.',
  },
];

// On in a fresh Windows installation, so not counted as changes in the sidebar status.
const stockOn = new Set(['gamemode', 'pointerspeed', 'boostmode']);

const state = {
  tweaks: [],
  listed: false, // the tweak list has arrived at least once
  listError: '', // why it has not, when asking for it failed
  filters: categories.map(() => 'all'),
  page: 'home',
  lastCat: 'cat0',
  beforeSearch: 'home',
  fullscreen: false,
  boost: null,
  update: null,
  history: { cpu: [], mem: [], procs: [] },
  ramTotal: 0,
  system: null,
  presets: null,
  presetsError: '',
  openPresets: new Set(),
};

// Pages that load their data when they are opened register a loader here under their name.
const pageLoaders = {};

// Parts of a page that load their own data when it is opened, beside its loader, by page name.
const pageParts = {};

function alsoOnOpen(name, load) {
  (pageParts[name] = pageParts[name] || []).push(load);
}

const restartIntro = 'Restart your PC so every change takes full effect.';

function tweakById(id) {
  return state.tweaks.find((t) => t.id === id);
}

function availableTweaks() {
  return state.tweaks.filter((t) => t.available);
}

// What presets, Optimize and "Disable all safe ones" switch and count: available tweaks whose
// values act on this PC.
function takesEffect(t) {
  return t.available && !t.noEffect;
}
