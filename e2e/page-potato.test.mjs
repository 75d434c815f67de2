// The Potato graphics page's low-spec cards against the program under Wine: Fortnite's settings
// file and a Roblox installation are planted in the user's folders (Minecraft is left out, so
// its card says why), the files and the registry the buttons change are read back, and an
// answer that carries its list beside an error is given from the page side.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { dataFolder, prefix, stopAll, waitFor } from './harness.mjs';
import { answer, interfaceForSuite, regValue, toasts } from './page-support.mjs';
import { fortniteIni, userFolder } from './used-pc.mjs';

after(stopAll);

const local = path.join(userFolder(prefix), 'AppData', 'Local');
const fortniteFolder = path.join(local, 'FortniteGame');
const fortniteFile = path.join(fortniteFolder, 'Saved', 'Config', 'WindowsClient', 'GameUserSettings.ini');
const fortniteBackup = path.join(local, 'Tessarune', 'Fortnite-GameUserSettings-original.ini');
const robloxFolder = path.join(local, 'Roblox');
const robloxFlags = path.join(robloxFolder, 'Versions', 'version-7ab7ab', 'ClientSettings', 'ClientAppSettings.json');
const robloxOwn = '{"DFIntTextureQualityOverride": 3, "FFlagDebugGraphicsPreferD3D11": true}\n';
const minecraft = path.join(userFolder(prefix), 'AppData', 'Roaming', '.minecraft');
const effectsKey = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\VisualEffects';

function put(file, content) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, content);
}

function removeFixtures() {
  for (const folder of [fortniteFolder, robloxFolder, minecraft, path.join(dataFolder, 'potato')]) {
    fs.rmSync(folder, { recursive: true, force: true });
  }
  fs.rmSync(fortniteBackup, { force: true });
}

const card = (page, id) => page.locator(`#potato-games .potato-card[data-game="${id}"]`);
const chip = (page, id) => card(page, id).locator('.chip').textContent();

describe('the Potato graphics page', () => {
  let page;
  before(() => {
    removeFixtures();
    put(fortniteFile, fortniteIni);
    put(path.join(robloxFolder, 'Versions', 'version-7ab7ab', 'RobloxPlayerBeta.exe'), Buffer.alloc(4096, 3));
    put(robloxFlags, robloxOwn);
  });
  interfaceForSuite({}, (opened) => { page = opened; });
  after(removeFixtures);

  test('one card per game in the program’s order; a game not found shows why and no buttons', async () => {
    await page.click('.nav-item[data-page="potato"]');
    await card(page, 'windows').waitFor();
    assert.deepEqual(await page.locator('#potato-games .potato-card h3').allTextContents(), ['Fortnite', 'Roblox', 'Minecraft', 'Windows']);
    assert.equal(await chip(page, 'minecraft'), 'Not found');
    assert.match(await card(page, 'minecraft').textContent(), /Minecraft Java Edition's settings weren't found/);
    assert.equal(await card(page, 'minecraft').locator('button').count(), 0);
    for (const id of ['fortnite', 'roblox']) {
      assert.equal(await chip(page, id), 'Normal graphics');
      assert.deepEqual(await card(page, id).locator('.potato-buttons button').allTextContents(), ['Potato', 'Clear']);
    }
  });

  test('Roblox: Potato writes its flags and keeps a backup; Restore puts the file back', async () => {
    await card(page, 'roblox').getByRole('button', { name: 'Potato' }).click();
    await waitFor('Roblox to be potato', async () => (await chip(page, 'roblox')) === 'Potato on');
    const flags = JSON.parse(fs.readFileSync(robloxFlags, 'utf8'));
    assert.equal(flags.DFIntTextureQualityOverride, 0);
    assert.equal(flags.FFlagDebugGraphicsPreferD3D11, true);
    assert.match(await card(page, 'roblox').textContent(), /Your original settings are backed up/);
    assert.ok((await toasts(page)).includes('Roblox set to Potato. Restart Roblox to see the change.'));

    await card(page, 'roblox').getByRole('button', { name: 'Restore' }).click();
    await waitFor('Roblox to be normal', async () => (await chip(page, 'roblox')) === 'Normal graphics');
    assert.equal(fs.readFileSync(robloxFlags, 'utf8'), robloxOwn);
    assert.equal(await card(page, 'roblox').getByRole('button', { name: 'Restore' }).count(), 0);
  });

  test('Fortnite: Clear writes the settings file, and the file section shows what it holds', async () => {
    await card(page, 'fortnite').getByRole('button', { name: 'Clear' }).click();
    await waitFor('Fortnite to be clear', async () => (await chip(page, 'fortnite')) === 'Clear on');
    const ini = fs.readFileSync(fortniteFile, 'utf8');
    assert.match(ini, /sg\.ResolutionQuality=100\.000000/);
    assert.match(ini, /sg\.ViewDistanceQuality=1\r\n/);
    assert.ok(fs.existsSync(fortniteBackup));
    const file = card(page, 'fortnite').locator('details.fn-file');
    await waitFor('the file section to read the new state', async () => /Performance mode, no FPS cap, 100% 3D resolution, view distance Medium/.test(await file.textContent()));
  });

  test('Fortnite settings file: Apply writes the chosen options, the lock makes it read-only, Restore brings the original', async () => {
    const file = () => card(page, 'fortnite').locator('details.fn-file');
    await file().locator('summary').click();
    await file().getByLabel('Frame-rate cap').selectOption('60');
    await file().getByLabel('3D resolution').selectOption('50');
    await file().getByLabel('View distance').selectOption('2');
    await file().getByLabel('Show the frame counter').check();
    await file().getByRole('button', { name: 'Apply settings' }).click();
    await waitFor('the saved toast', async () => (await toasts(page)).includes('Fortnite settings saved. Restart Fortnite to see them'));
    const ini = fs.readFileSync(fortniteFile, 'utf8');
    for (const line of ['FrameRateLimit=60.000000', 'sg.ResolutionQuality=50.000000', 'sg.ViewDistanceQuality=2', 'bShowFPS=True']) {
      assert.ok(ini.includes(line + '\r\n'), line);
    }

    await file().getByLabel('Lock the file so Fortnite can’t change these').check();
    await waitFor('the lock toast', async () => (await toasts(page)).includes('Fortnite can’t change its settings file now'));
    assert.equal(fs.statSync(fortniteFile).mode & 0o222, 0, 'the file is read-only');
    assert.equal(await file().getByLabel('Lock the file so Fortnite can’t change these').isChecked(), true);

    await file().getByRole('button', { name: 'Restore my settings' }).click();
    await waitFor('Fortnite to be normal', async () => (await chip(page, 'fortnite')) === 'Normal graphics');
    assert.equal(fs.readFileSync(fortniteFile, 'utf8'), fortniteIni);
    assert.equal(fs.existsSync(fortniteBackup), false);
    assert.notEqual(fs.statSync(fortniteFile).mode & 0o200, 0, 'the restore unlocked the file');
  });

  test('Windows: Potato turns the visual effects down in the registry, Restore puts them back', async () => {
    const before = regValue(effectsKey, 'VisualFXSetting');
    await card(page, 'windows').getByRole('button', { name: 'Potato' }).click();
    await waitFor('Windows to be potato', async () => (await chip(page, 'windows')) === 'Potato on');
    assert.equal(regValue(effectsKey, 'VisualFXSetting')?.data, '0x3');
    await card(page, 'windows').getByRole('button', { name: 'Restore' }).click();
    await waitFor('Windows to be normal', async () => (await chip(page, 'windows')) === 'Normal graphics');
    assert.deepEqual(regValue(effectsKey, 'VisualFXSetting'), before);
  });

  test('a failed change redraws the card from the list it carries, with the error on the card', async () => {
    const list = [
      { id: 'fortnite', installed: true, running: true, applied: false, detail: 'DirectX 12' },
      { id: 'roblox', installed: true, running: false, applied: true, detail: 'version-7ab7ab' },
      { id: 'minecraft', installed: false, running: false, applied: false, detail: '' },
      { id: 'windows', installed: true, running: false, applied: false, detail: '' },
    ];
    const error = 'close Fortnite first. It rewrites its settings file when it exits';
    await answer(page, 'potatoApply', { result: list, error });
    await card(page, 'fortnite').getByRole('button', { name: 'Potato' }).click();
    await waitFor('the error on the card', async () => (await card(page, 'fortnite').locator('.failed-text').textContent().catch(() => '')) === error);
    assert.match(await card(page, 'fortnite').textContent(), /Running/);
    assert.match(await card(page, 'fortnite').textContent(), /Close Fortnite first\. It rewrites its settings file when it exits/);
    assert.equal(await chip(page, 'roblox'), 'Low-spec on', 'the other cards come from the same list');
    assert.ok((await toasts(page)).includes(error));
    await answer(page, 'potatoApply', null);
  });
});
