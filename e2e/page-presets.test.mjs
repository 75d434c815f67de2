// The presets page, setup files and "Revert everything", against the program under Wine: first
// with the preset list, setup files and revert figures answered from the page side, then with
// the program's own answers, its real file dialogs and the PowerShell stand-in's restore points.
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { answerFileDialog, prefix, stopAll, waitFor } from './harness.mjs';
import { answer, callsOf, interfaceForSuite, regDelete, regSet, regValue, toasts } from './page-support.mjs';
import { fixtureTweaks } from './page-fixtures.mjs';

after(stopAll);

const presets = [
  { id: 'gaming', name: 'Gaming', desc: 'Built for a desktop gaming PC.', tweaks: ['mouseaccel', 'mousequeue', 'kbdqueue', 'rawmouse', 'nosuchtweak'] },
  { id: 'small', name: 'Small', desc: 'Already done.', tweaks: ['mousequeue'] },
];

describe('presets, setups and revert', () => {
  let page;
  interfaceForSuite({ answers: { tweaks: { result: fixtureTweaks } } }, (opened) => { page = opened; });

  const box = () => page.locator('.dialog');
  const press = (label) => page.locator('.dialog-buttons button', { hasText: label }).click();

  test('a failed load shows the message in place of the presets', async () => {
    await answer(page, 'presets', { error: 'the catalogue is not ready' });
    await page.click('.nav-item[data-page="presets"]');
    await page.locator('#preset-list .failed', { hasText: 'the catalogue is not ready' }).waitFor();
  });

  test('preset cards count the tweaks that exist here and are available', async () => {
    await answer(page, 'presets', { result: presets });
    await page.click('.nav-item[data-page="presets"]');
    const [gaming, small] = [page.locator('#preset-list .card').nth(0), page.locator('#preset-list .card').nth(1)];
    await gaming.waitFor();
    assert.equal(await gaming.locator('.bar').count(), 3);
    assert.equal(await gaming.locator('.bar.lit').count(), 1);
    assert.equal(await gaming.locator('.preset-foot .muted').textContent(), '1 of 3 tweaks on');
    assert.equal(await gaming.locator('.preset-list').isVisible(), false);
    await gaming.locator('button', { hasText: 'See tweaks' }).click();
    assert.deepEqual(await gaming.locator('.preset-list li').allTextContents(), ['Raw mouse input', 'Mouse queue size', 'Keyboard queue size']);
    assert.equal(await gaming.locator('.link').textContent(), 'Hide tweaks');
    const done = small.locator('.preset-foot button');
    assert.equal(await done.textContent(), 'All on');
    assert.equal(await done.isDisabled(), true);
  });

  test('applying a preset turns on what is off, with notes and the restore point box', async () => {
    await answer(page, 'applyMany', { result: [{ name: 'Raw mouse input', ok: true }, { name: 'Keyboard queue size', ok: true }] });
    await page.locator('#preset-list .card').nth(0).locator('.preset-foot button').click();
    await box().waitFor();
    assert.equal(await box().locator('.dialog-title').textContent(), 'Apply the Gaming preset?');
    assert.deepEqual(await box().locator('.dialog-body > p').allTextContents(), ['2 tweaks will be turned on:']);
    assert.deepEqual(await box().locator('h4').allTextContents(), ['Good to know']);
    assert.deepEqual(await box().locator('li').allTextContents(),
      ['Raw mouse input', 'Keyboard queue size', 'Keyboard queue size: Can drop keys on old keyboards']);
    const restore = box().locator('.check input');
    assert.equal(await restore.isChecked(), true);
    await restore.uncheck();
    await press('Apply preset');
    await page.locator('.dialog-title', { hasText: 'Gaming preset applied' }).waitFor();
    assert.deepEqual(await callsOf(page, 'restorePoint'), []);
    assert.deepEqual(await callsOf(page, 'applyMany'), [[['mouseaccel', 'kbdqueue']]]);
    await press('Done');
  });

  test('loading a setup offers the listed tweaks that are off', async () => {
    await answer(page, 'importSetup', { result: { path: '', tweaks: [] } });
    await page.click('#load-setup');
    await answer(page, 'importSetup', { result: { path: 'C:\\Users\\me\\my.tessarune', tweaks: ['mousequeue', 'gone'] } });
    await page.click('#load-setup');
    await page.locator('.toast', { hasText: 'Everything in that setup is already on' }).waitFor();
    assert.equal(await box().count(), 0);

    await answer(page, 'importSetup', { result: { path: 'C:\\Users\\me\\my.tessarune', tweaks: ['bing', 'mousequeue', 'rawmouse'] } });
    await page.click('#load-setup');
    await box().waitFor();
    assert.equal(await box().locator('.dialog-title').textContent(), 'Load setup: 1 tweak');
    assert.deepEqual(await box().locator('li').allTextContents(), ['Bing in Start']);
    await press('Cancel');
    assert.deepEqual((await callsOf(page, 'applyMany')).length, 1);

    await answer(page, 'exportSetup', { result: 'C:\\Users\\me\\Documents\\setup.tessarune' });
    await page.click('#save-setup');
    await page.locator('.toast', { hasText: 'Setup saved. Load it on another PC from Presets' }).waitFor();
  });

  test('Revert everything with nothing to revert only says so', async () => {
    await answer(page, 'revertPreview', {
      result: { tweaks: 0, gameOptions: 0, dns: false, fortnite: false, fortniteRunning: false, timer: false, nvidia: false, potato: 0, unsaved: 0, total: 0 },
    });
    await page.click('#revert-all');
    await page.locator('.toast', { hasText: 'Nothing to revert. Your PC is on its original settings.' }).waitFor();
    assert.equal(await box().count(), 0);
  });

  test('Revert everything lists every part and reports problems', async () => {
    await answer(page, 'revertPreview', {
      result: { tweaks: 1, gameOptions: 3, dns: false, fortnite: true, fortniteRunning: true, timer: true, nvidia: true, potato: 2, unsaved: 0, total: 9 },
    });
    await answer(page, 'revertAll', {
      result: [{ name: 'Raw mouse input', ok: true }, { name: 'Fortnite graphics', ok: false, error: 'the file is in use' }],
    });
    await page.click('#revert-all');
    await box().waitFor();
    assert.deepEqual(await box().locator('li').allTextContents(), [
      '1 tweak, back to your original settings', '3 game boost settings', 'Fortnite graphics settings',
      'NVIDIA graphics settings', 'Potato graphics in 2 games', 'the 0.5 ms timer',
    ]);
    assert.equal(await box().locator('.warn-line').textContent(), "Close Fortnite first, or its settings can't be restored.");
    await press('Revert everything');
    await page.locator('.dialog-title', { hasText: 'Reverted, with 1 problem' }).waitFor();
    assert.deepEqual(await box().locator('.dialog-body > p').allTextContents(),
      ['Restart your PC so Windows fully returns to your original settings.']);
    await press('Done');
  });
});

describe('presets, setups and revert answered by the program', () => {
  let page;
  interfaceForSuite({}, (opened) => { page = opened; });

  const box = () => page.locator('.dialog');
  const press = (label) => page.locator('.dialog-buttons button', { hasText: label }).click();
  const standins = path.join(prefix, 'drive_c', 'ProgramData', 'TessaruneStandins');
  const setups = path.join(prefix, 'drive_c', 'setups');
  const restoreKey = 'HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\SystemRestore';

  function setSystemProtection(on) {
    const file = path.join(standins, 'powershell.json');
    const state = fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, 'utf8')) : { memoryCompression: true };
    state.systemProtection = on;
    fs.mkdirSync(standins, { recursive: true });
    fs.writeFileSync(file, JSON.stringify(state));
  }

  after(() => {
    setSystemProtection(true);
    fs.rmSync(setups, { recursive: true, force: true });
  });

  test('the presets page shows the seven presets of this catalogue', async () => {
    await page.click('.nav-item[data-page="presets"]');
    await page.locator('#preset-list .card').first().waitFor({ timeout: 60000 });
    assert.deepEqual(await page.locator('#preset-list .card h2').allTextContents(),
      ['Essentials', 'Recommended', 'Gaming', 'Max FPS', 'Laptop', 'Privacy', 'Clean desktop']);
    assert.equal(await page.locator('#preset-list .card .card-desc').nth(5).textContent(),
      'Turns off telemetry, tracking, ads and data collection everywhere Tessarune can.');
  });

  test('a refused restore point offers to apply without it, and the 24-hour limit is left as it was', async () => {
    setSystemProtection(false);
    regSet(restoreKey, 'SystemRestorePointCreationFrequency', 'REG_DWORD', '1440');
    await page.locator('#preset-list .card').nth(6).locator('.preset-foot button').click();
    await box().locator('.dialog-title', { hasText: 'Apply the Clean desktop preset?' }).waitFor();
    assert.equal(await box().locator('.check input').isChecked(), true);
    await press('Apply preset');
    await page.locator('.dialog-title', { hasText: "Couldn't create a restore point" }).waitFor({ timeout: 60000 });
    const body = await box().locator('.dialog-body > p').allTextContents();
    assert.match(body[0], /^Checkpoint-Computer : The service cannot be started/);
    assert.equal(body[1], 'Tessarune still keeps its own backup of every setting it changes.');
    assert.deepEqual(await box().locator('.dialog-buttons button').allTextContents(), ['Cancel', 'Apply anyway']);
    await press('Cancel');
    assert.deepEqual(await callsOf(page, 'applyMany'), []);
    assert.deepEqual(regValue(restoreKey, 'SystemRestorePointCreationFrequency'), { type: 'REG_DWORD', data: '0x5a0' });
    regDelete(restoreKey, 'SystemRestorePointCreationFrequency');
  });

  test('a saved setup loads back, and a file that is not ours is refused', async () => {
    fs.mkdirSync(setups, { recursive: true });
    await page.click('#save-setup');
    answerFileDialog('Save your Tessarune setup', 'C:\\setups\\mine.tessarune');
    await waitFor('the saved toast', async () => (await toasts(page)).includes('Setup saved. Load it on another PC from Presets'));
    const saved = JSON.parse(fs.readFileSync(path.join(setups, 'mine.tessarune'), 'utf8'));
    assert.deepEqual(Object.keys(saved), ['app', 'version', 'saved', 'tweaks']);
    assert.equal(saved.app, 'Tessarune');

    // Everything the file lists is on already.
    await page.click('#load-setup');
    answerFileDialog('Load a Tessarune setup', 'C:\\setups\\mine.tessarune');
    await waitFor('the loaded toast', async () => (await toasts(page)).includes('Everything in that setup is already on'));

    fs.writeFileSync(path.join(setups, 'other.tessarune'), JSON.stringify({ app: 'tessarune', tweaks: ['fileext'] }));
    await page.click('#load-setup');
    answerFileDialog('Load a Tessarune setup', 'C:\\setups\\other.tessarune');
    await page.locator('.toast.bad', { hasText: "that isn't a Tessarune setup file" }).waitFor();
    assert.equal(await box().count(), 0);
  });

  test('the revert preview counts a tweak switched on here', async () => {
    const before = await page.evaluate(() => call('revertPreview'));
    const tweak = await page.evaluate(() => call('tweaks').then((list) =>
      list.find((t) => t.available && !t.on && !t.needsAdmin)));
    await page.evaluate((id) => call('setTweak', id, true), tweak.id);
    try {
      await page.click('#revert-all');
      await box().locator('.dialog-title', { hasText: 'Revert everything?' }).waitFor();
      const lines = await box().locator('li').allTextContents();
      const n = before.tweaks + 1;
      assert.equal(lines[0], `${n} ${n === 1 ? 'tweak' : 'tweaks'}, back to your original settings`);
      await press('Cancel');
    } finally {
      await page.evaluate((id) => call('setTweak', id, false), tweak.id);
    }
    assert.deepEqual(await page.evaluate(() => call('revertPreview')), before);
  });
});
