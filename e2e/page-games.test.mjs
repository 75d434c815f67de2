// The Game boost page against the program under Wine: the real timer switch, a game added by
// the user (written into settings.json before the program starts) whose three options are
// switched in the registry and read back, and its removal. Failures and the file dialog's
// answer are given from the page side.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { dataFolder, prefix, stopAll, waitFor } from './harness.mjs';
import { answer, callsOf, interfaceForSuite, regDelete, regValue, toasts } from './page-support.mjs';

after(stopAll);

const gameFolder = path.join(prefix, 'drive_c', 'Games', 'Tsr Page Game');
const gameExe = 'C:\\Games\\Tsr Page Game\\TsrPageGame.exe';
const ifeo = 'HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\TsrPageGame.exe\\PerfOptions';
const gpuKey = 'HKCU\\Software\\Microsoft\\DirectX\\UserGpuPreferences';
const layersKey = 'HKCU\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers';
const settingsFile = path.join(dataFolder, 'settings.json');

function cleanRegistry() {
  regDelete(ifeo, 'CpuPriorityClass');
  regDelete(gpuKey, gameExe);
  regDelete(layersKey, gameExe);
}

describe('the Game boost page', () => {
  let page;
  let savedSettings = null;
  before(() => {
    fs.mkdirSync(gameFolder, { recursive: true });
    fs.writeFileSync(path.join(gameFolder, 'TsrPageGame.exe'), Buffer.alloc(4096, 1));
    if (fs.existsSync(settingsFile)) savedSettings = fs.readFileSync(settingsFile);
    fs.mkdirSync(dataFolder, { recursive: true });
    // The timer switch was left on when the program last ran, so this start asks again.
    fs.writeFileSync(settingsFile, JSON.stringify({ extraGames: [gameExe], timerRes: true }));
    cleanRegistry();
  });
  interfaceForSuite({}, (opened) => { page = opened; });
  after(() => {
    cleanRegistry();
    fs.rmSync(gameFolder, { recursive: true, force: true });
    if (savedSettings) fs.writeFileSync(settingsFile, savedSettings);
    else fs.rmSync(settingsFile, { force: true });
  });

  const row = () => page.locator('.game-row', { hasText: 'TsrPageGame' }).filter({ hasNot: page.locator('.game-head') });
  const option = (key) => row().locator(`.switch[data-option="${key}"]`);
  const enabled = (key) => waitFor(`the ${key} switch to be usable`, () => option(key).isEnabled());

  test('the timer switch asks the program and shows its answer', async () => {
    await page.click('.nav-item[data-page="games"]');
    const timer = page.locator('#timer-panel .switch');
    await timer.waitFor();
    // The request kept in the settings was made again at start.
    assert.equal(await timer.isChecked(), true);
    assert.match(await page.locator('#timer-panel .chip').textContent(), /^Now \d+\.\d\d ms$/);
    await timer.click();
    await waitFor('the timer to go off', async () => (await toasts(page)).includes('Timer back to Windows default'));
    assert.equal(await page.locator('#timer-panel .card-title').innerText(), '0.5 ms timer resolution');
    assert.equal(await timer.isChecked(), false);
    // This system has no global timer mode switched on, so the advice is shown.
    assert.equal(await page.locator('#timer-panel strong').textContent(),
      'On Windows 11, also turn on “Global timer resolution” in Gaming so games get it too.');
    await timer.click();
    await page.locator('#timer-panel .chip').waitFor();
    assert.match(await page.locator('#timer-panel .chip').textContent(), /^Now \d+\.\d\d ms$/);
    await waitFor('the timer toast', async () => (await toasts(page)).some((t) => /^Timer set to \d+\.\d\d ms$/.test(t)));
    assert.equal(JSON.parse(fs.readFileSync(settingsFile, 'utf8')).timerRes, true);
    await page.locator('#timer-panel .switch').click();
    await waitFor('the timer to go back', async () => (await page.locator('#timer-panel .chip').count()) === 0);
    assert.equal(await page.locator('#timer-panel .switch').isChecked(), false);
    assert.equal(JSON.parse(fs.readFileSync(settingsFile, 'utf8')).timerRes, false);
  });

  test('a refused timer request puts the switch back with the reason', async () => {
    await answer(page, 'setTimer', { error: 'Windows refused the timer request (0xc0000022)' });
    await page.locator('#timer-panel .switch').click();
    await waitFor('the refusal', async () => (await toasts(page)).includes('Windows refused the timer request (0xc0000022)'));
    await waitFor('the switch to go back', async () => !(await page.locator('#timer-panel .switch').isChecked()));
    await answer(page, 'setTimer', null);
  });

  test('a game added by the user lists its source and file, and each option switches its registry value', async () => {
    await row().waitFor();
    assert.match(await row().locator('.game-exe').textContent(), /^Added by you · TsrPageGame\.exe$/);
    assert.equal(await row().locator('.game-exe').getAttribute('title'), gameExe);
    assert.equal(await row().getAttribute('class'), 'game-row');
    const cases = [
      ['priority', () => regValue(ifeo, 'CpuPriorityClass'), { type: 'REG_DWORD', data: '0x3' }],
      ['gpu', () => regValue(gpuKey, gameExe), { type: 'REG_SZ', data: 'GpuPreference=2;' }],
      ['nofso', () => regValue(layersKey, gameExe), { type: 'REG_SZ', data: '~ DISABLEDXMAXIMIZEDWINDOWEDMODE' }],
    ];
    for (const [key, read, on] of cases) {
      await option(key).click();
      await enabled(key);
      assert.deepEqual(read(), on, key);
      assert.match(await row().getAttribute('class'), /\bon\b/);
      await option(key).click();
      await enabled(key);
      assert.equal(read(), null, key);
    }
    assert.equal(await row().getAttribute('class'), 'game-row');
  });

  test('a switch the program refuses flips back with a bad toast', async () => {
    await answer(page, 'setGame', { error: "that game isn't at this location anymore" });
    await option('gpu').click();
    await waitFor('the refusal', async () => (await toasts(page)).includes("that game isn't at this location anymore"));
    await enabled('gpu');
    assert.equal(await option('gpu').isChecked(), false);
    assert.equal(await page.locator('.toast.bad', { hasText: 'location anymore' }).count(), 1);
    await answer(page, 'setGame', null);
  });

  test('Add a game reloads the list after a path, and a cancelled dialog does nothing', async () => {
    const before = (await callsOf(page, 'games')).length;
    await answer(page, 'addGame', { result: '' });
    await page.click('#add-game');
    await waitFor('the dialog answer', async () => (await callsOf(page, 'addGame')).length === 1);
    await waitFor('the button to come back', () => page.locator('#add-game').isEnabled());
    assert.equal((await callsOf(page, 'games')).length, before);
    assert.equal((await toasts(page)).includes('Game added'), false);
    await answer(page, 'addGame', { result: gameExe });
    await page.click('#add-game');
    await waitFor('the toast', async () => (await toasts(page)).includes('Game added'));
    await waitFor('the reload', async () => (await callsOf(page, 'games')).length === before + 1);
    await answer(page, 'addGame', null);
  });

  test('a Remove that reports a failure still shows the list as it now is', async () => {
    const before = (await callsOf(page, 'games')).length;
    await answer(page, 'removeGame', { error: "couldn't turn off priority: access denied" });
    try {
      await row().locator('button.link', { hasText: 'Remove' }).click();
      await page.locator('.toast.bad', { hasText: "couldn't turn off priority: access denied" }).waitFor();
      await waitFor('the reload', async () => (await callsOf(page, 'games')).length === before + 1);
    } finally {
      await answer(page, 'removeGame', null);
    }
  });

  test('Remove takes the game off the list and resets its options', async () => {
    await option('priority').click();
    await enabled('priority');
    assert.deepEqual(regValue(ifeo, 'CpuPriorityClass'), { type: 'REG_DWORD', data: '0x3' });
    await row().locator('button.link', { hasText: 'Remove' }).click();
    await waitFor('the game to leave the list', async () => (await row().count()) === 0);
    assert.equal(regValue(ifeo, 'CpuPriorityClass'), null);
    assert.deepEqual(JSON.parse(fs.readFileSync(settingsFile, 'utf8')).extraGames, []);
    await page.locator('#game-list .panel h2', { hasText: 'No games found' }).waitFor();
  });
});
