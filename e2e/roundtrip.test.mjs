// The whole-PC round trip, in two rounds. First on the fresh prefix as it comes, where the
// values the tweaks set are mostly absent: every preset and every tweak, then one of each pair
// of tweaks that share a value undone alone, then revert everything. Then on the same prefix
// dressed like a PC in use, where every catalogue location holds a value of the user's own: the
// program under Wine applies everything it can (every preset, every tweak, every per-game
// option on two games, a DNS switch, Fortnite and low-spec settings, NVIDIA settings, the
// timer, a boost that ends), then reverts everything. After each round the registry, the game
// files and the stand-ins' system state must read as before, apart from the named entries
// below. Every call goes through the page's own bridge to the real program; nothing is
// answered from the page side.
import './fresh-prefix.mjs';
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { closeBrowsers, dataFolder, prefix, startProgram, stopAll, wineEnv } from './harness.mjs';
import { openInterface } from './page-support.mjs';
import { differences, fileSnapshot, jsonSnapshot, merged, regId, registrySnapshot } from './snapshot.mjs';
import { HKCU, HKLM, arenaExe, displayAdapters, dressUsedPC, fortniteExe, interfaceKey, touchedFolders } from './used-pc.mjs';

const env = wineEnv;
const wineserver = (flag) => spawnSync('wineserver', [flag], { env, stdio: 'ignore', timeout: 60000 });
// A persistent wineserver with Wine's services already up, started with their output detached,
// so that no later command waits on pipes those services inherited.
function warmWine() {
  wineserver('-p');
  spawnSync('wine', ['cmd', '/c', 'exit'], { env, stdio: 'ignore', timeout: 120000 });
}

after(async () => {
  await stopAll();
  wineserver('-k');
});

// The registry the program changes: the machine's software and system settings and the user's.
const hives = ['HKLM\\SOFTWARE', 'HKLM\\SYSTEM', 'HKCU'];
const folders = touchedFolders(prefix);
// The tool stand-ins keep the state of the Windows parts they stand for in JSON files; their
// logs of what ran are no state.
const standinStates = ['powercfg', 'bcdedit', 'schtasks', 'dism', 'powershell', 'nvapi'].map((t) => path.join(folders.standins, `${t}.json`));

async function snapshot() {
  return merged(
    await registrySnapshot(hives, { prefix, env }),
    fileSnapshot(folders.files),
    ...standinStates.map(jsonSnapshot),
  );
}

// What revert everything deliberately leaves, or what changes without the program: each rule
// picks differences (`when`, given { id, shown, before, after }) and says why they may stay.
function allowedDifferences({ createdScheme, fresh }) {
  const exactly = (key, name, before, after) => (d) =>
    fresh && d.id === regId(key, name) && d.before === before && d.after === after;
  return [
    {
      why: "the fresh prefix already holds the value the foreground lock tweak sets (Wine's own 0), so that tweak is on without a backup, and revert everything resets such a tweak to Windows' default",
      when: exactly(`${HKCU}\\Control Panel\\Desktop`, 'ForegroundLockTimeout', 'type 4: 0', 'type 4: 200000'),
    },
    {
      why: 'hibernation was on in the fresh prefix without the value that says so (absent reads as on); turning it back on writes the value',
      when: exactly(`${HKLM}\\SYSTEM\\CurrentControlSet\\Control\\Power`, 'HibernateEnabled', undefined, 'type 4: 1'),
    },
    {
      why: 'keys that applying created stay (registry values are put back into them or deleted, keys are never removed)',
      when: (d) => d.id.startsWith('key:') && d.before === undefined,
    },
    {
      why: 'the power scheme the power plan tweak created stays installed (its activation is undone)',
      when: (d) => createdScheme && d.id.startsWith(`json:powercfg.json:/schemes/${createdScheme}`),
    },
    {
      why: "Wine's service manager counts the services it started in ServiceCurrent; the boost's restarts raise it",
      when: (d) => d.id === regId(`${HKLM}\\SYSTEM\\CurrentControlSet\\Control\\ServiceCurrent`, ''),
    },
    {
      why: 'the MapsBroker stand-in marks itself unable to start again once stopped (standins/install-prefix), as a broken service would; the boost stops it',
      when: (d) => d.id === regId(`${HKLM}\\SYSTEM\\CurrentControlSet\\Services\\MapsBroker`, 'StandinBroken'),
    },
    {
      why: "the NVIDIA stand-in's count of saved sessions is bookkeeping of the stand-in, no driver setting",
      when: (d) => d.id === 'json:nvapi.json:/saves',
    },
  ];
}

// Calls an action of the program through the page's bridge, as the page itself does.
const act = (page, action, ...args) => page.evaluate(([a, list]) => call(a, ...list), [action, args]);
const failedRows = (rows) => (rows || []).filter((r) => !r.ok).map((r) => `${r.name}: ${r.error}`);
const backupFile = () => JSON.parse(fs.readFileSync(path.join(dataFolder, 'backup.json'), 'utf8'));

// Presets first, then every tweak still off: the tweaks record the shared values first.
async function applyEveryTweak(page) {
  const available = async () => (await act(page, 'tweaks')).filter((t) => t.available);
  const applied = [];
  const presets = await act(page, 'presets');
  for (const preset of presets) {
    const off = new Set((await available()).filter((t) => !t.on).map((t) => t.id));
    const ids = preset.tweaks.filter((id) => off.has(id));
    if (ids.length) applied.push(...failedRows(await act(page, 'applyMany', ids)).map((f) => `${preset.id}: ${f}`));
  }
  const rest = (await available()).filter((t) => !t.on).map((t) => t.id);
  applied.push(...failedRows(await act(page, 'applyMany', rest)));
  const tweaks = await available();
  console.log(`${presets.length} presets and ${tweaks.length} available tweaks applied; ${tweaks.filter((t) => t.on).length} read as on`);
  assert.deepEqual(applied, [], 'every available tweak switches on');
}

// Reverts everything and checks that the PC reads as `original` did, apart from the named
// entries.
async function revertAndCompare(page, original, { fresh = false } = {}) {
  const backups = backupFile();
  const createdScheme = backups.powerplan?.extra?.created;
  const preview = await act(page, 'revertPreview');
  console.log(`revert preview: ${JSON.stringify(preview)}`);
  const rows = await act(page, 'revertAll');
  console.log(`revert everything: ${rows.length} rows`);
  assert.deepEqual(failedRows(rows), [], 'every revert row succeeds');

  const afterSnap = await snapshot();
  const allowed = allowedDifferences({ createdScheme, fresh });
  const left = [];
  const kept = new Map(allowed.map((a) => [a.why, 0]));
  for (const d of differences(original, afterSnap)) {
    const rule = allowed.find((a) => a.when(d));
    if (rule) kept.set(rule.why, kept.get(rule.why) + 1);
    else left.push(`${d.shown}: ${d.before ?? '(absent)'} → ${d.after ?? '(absent)'}`);
  }
  const count = (kind) => [...original.keys()].filter((id) => id.startsWith(kind)).length;
  console.log(`compared ${count('reg:')} registry values in ${count('key:')} keys, ${count('file:')} files and ${count('json:')} stand-in settings`);
  for (const [why, n] of kept) if (n) console.log(`  left on purpose (${n}): ${why}`);
  assert.deepEqual(left, [], 'nothing differs from before outside the named entries');
}

// The program on the prefix as it stands, with its interface open, for one round.
function programForRound(prepare) {
  const round = {};
  before(async () => {
    if (prepare) await prepare();
    round.program = await startProgram();
    await displayAdapters({ prefix, env });
    round.page = await openInterface(round.program.url);
    round.original = await snapshot();
  });
  after(async () => {
    await closeBrowsers();
    await round.program?.stop();
  });
  return round;
}

before(warmWine);

// Pairs of tweaks that set one value: undoing the older alone must leave the newer with what
// was there before either, here nothing.
const sharing = [['copilot', 'recall'], ['tailored', 'feedback']];

describe('apply every tweak, revert everything, on a fresh PC', () => {
  const round = programForRound();

  test('values that were absent are absent again', async () => {
    const { page, original } = round;
    await applyEveryTweak(page);
    const backups = backupFile();
    for (const pair of sharing) {
      assert.ok(pair.every((id) => backups[id]), `${pair.join(' and ')} are both on`);
      const [older] = [...pair].sort((a, b) => (backups[a].order ?? 0) - (backups[b].order ?? 0));
      const view = await act(page, 'setTweak', older, false);
      assert.equal(view.backed, false, `${older} is undone alone`);
    }
    const changed = differences(original, await snapshot());
    assert.ok(changed.some((d) => d.before === undefined && d.id.startsWith('reg:')), 'applying wrote values that were absent');
    await revertAndCompare(page, original, { fresh: true });
  });
});

describe('apply everything, revert everything, on a PC in use', () => {
  let dressed;
  const round = programForRound(async () => {
    dressed = await dressUsedPC({ prefix, env });
  });

  test('nothing of the user\'s is lost', async () => {
    const { page, original } = round;
    console.log(`dressed ${dressed.dressed} of the catalogue's ${dressed.locations} registry locations with values of the user's own`);
    await applyEveryTweak(page);

    // Every per-game option on Fortnite's client and a Steam game, both found in their libraries.
    const games = await act(page, 'games');
    for (const exe of [fortniteExe, arenaExe]) {
      assert.ok(games.some((g) => g.exe.toLowerCase() === exe.toLowerCase()), `${exe} is found`);
      for (const option of ['priority', 'gpu', 'nofso']) await act(page, 'setGame', exe, option, true);
    }
    await act(page, 'setDNS', 'cloudflare');
    const fn = await act(page, 'fnApply', { fps: 0, resolution: 50, view: 0, performance: true, showFps: true, lock: true });
    assert.equal(fn.locked, true);
    for (const [game, level] of [['roblox', 'potato'], ['minecraft', 'potato'], ['fortnite', 'clear'], ['windows', 'potato']]) {
      const list = await act(page, 'potatoApply', game, level);
      assert.equal(list.find((g) => g.id === game).applied, true, `${game} low-spec is applied`);
    }
    const nv = await act(page, 'nvStatus');
    assert.equal(nv.found, true, nv.error);
    const ticks = Object.fromEntries([...nv.settings.map((s) => [s.key, true]), ['pstate', true]]);
    const tuned = await act(page, 'nvApply', ticks, 141);
    assert.equal(tuned.pstate, true);
    assert.equal(tuned.fpsCap, 141);
    await act(page, 'fnTexApply', 'flat');
    assert.equal((await act(page, 'setTimer', true)).on, true);
    await act(page, 'boostRun');
    await act(page, 'boostEnd');

    const changed = differences(original, await snapshot());
    console.log(`applying changed ${changed.length} values, files and stand-in settings`);
    assert.ok(changed.length > dressed.dressed / 2, 'applying everything changes the PC');
    // Two records each hold these values, the tweak's first: revert must give back the user's.
    const shared = [
      regId(`${HKLM}\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\FortniteClient-Win64-Shipping.exe\\PerfOptions`, 'CpuPriorityClass'),
      regId(interfaceKey, 'NameServer'),
    ];
    for (const id of shared) assert.ok(changed.some((d) => d.id === id), `${id} was changed`);

    await revertAndCompare(page, original);
    // The timer request lives in the program and its settings, not in what is compared above.
    assert.equal((await act(page, 'timer')).on, false);
    assert.equal(JSON.parse(fs.readFileSync(path.join(dataFolder, 'settings.json'), 'utf8')).timerRes, false);
  });
});
