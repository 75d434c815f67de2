// The NVIDIA page and the Potato page's texture card against the program under Wine, with the
// driver stand-in (nvapi64.dll in the prefix's system folder, standing for NVIDIA's display
// driver) keeping its settings store in C:\ProgramData\TessaruneStandins\nvapi.json: a driver
// that does not load and then does, the first use, applying and restoring with the driver's
// store and the registry read back, settings changed outside the program and applied again,
// and failures given from the page side.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { prefix, stopAll, waitFor } from './harness.mjs';
import { answer, callsOf, interfaceForSuite, layoutFaults, regDelete, regSet, regValue, toasts } from './page-support.mjs';

after(stopAll);

const storeFolder = path.join(prefix, 'drive_c', 'ProgramData', 'TessaruneStandins');
const store = path.join(storeFolder, 'nvapi.json');
const nvidiaKey = 'HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}\\0001';
const intelKey = 'HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}\\0002';
const POWER = '0x1057EB71';
const CAP = '0x10835002';
const LOD_BIAS = '0x00738E8F';

function readStore() {
  return JSON.parse(fs.readFileSync(store, 'utf8'));
}

function writeStore(state) {
  fs.mkdirSync(storeFolder, { recursive: true });
  fs.writeFileSync(store, JSON.stringify(state, null, 2));
}

// A driver as installed: nothing of the table held, a few predefined values, and a Fortnite
// profile.
function freshDriver(fail = []) {
  writeStore({
    profiles: {
      'Base Profile': { settings: {}, predefined: { [POWER]: 0, '0x00A879CF': 0x60925292 } },
      Fortnite: { settings: {}, predefined: {} },
    },
    fail,
    missing: [],
  });
}

describe('the NVIDIA page', () => {
  let page;
  let savedStore = null;
  before(() => {
    if (fs.existsSync(store)) savedStore = fs.readFileSync(store);
    freshDriver(['load']);
    regDelete(nvidiaKey, 'DisableDynamicPstate');
  });
  interfaceForSuite({}, (opened) => { page = opened; });
  // Wine rebuilds the display class key when a program with windows starts, so the adapters go
  // in once the program is up.
  before(() => {
    regSet(nvidiaKey, 'ProviderName', 'REG_SZ', 'NVIDIA');
    regSet(nvidiaKey, 'DriverDesc', 'REG_SZ', 'NVIDIA GeForce RTX 3060 Laptop GPU');
    regSet(intelKey, 'ProviderName', 'REG_SZ', 'Intel Corporation');
    regSet(intelKey, 'DriverDesc', 'REG_SZ', 'Intel(R) UHD Graphics');
  });
  after(() => {
    regDelete(nvidiaKey, 'DisableDynamicPstate');
    if (savedStore) fs.writeFileSync(store, savedStore);
    else fs.rmSync(store, { force: true });
  });

  const body = () => page.locator('#nvidia-body');
  const box = (key) => body().locator(`input[type="checkbox"][data-key="${key}"]`);
  const row = (name) => body().locator('.nv-row', { hasText: name });
  const held = () => readStore().profiles['Base Profile'].settings;
  const sawToast = (text) => waitFor(`the toast "${text}"`, async () => (await toasts(page)).includes(text));

  test('a driver that does not load shows the panel, and Check again finds the card', async () => {
    await page.click('.nav-item[data-page="nvidia"]');
    const panel = body().locator('.panel');
    await panel.waitFor();
    assert.equal(await panel.locator('h2').textContent(), 'No NVIDIA graphics card found');
    assert.equal(await panel.locator('p').first().textContent(), 'no NVIDIA graphics card or driver was found on this PC');
    assert.equal(await page.locator('#nav-nvidia').textContent(), '');
    freshDriver();
    await panel.locator('button', { hasText: 'Check again' }).click();
    await body().locator('.nv-gpu').waitFor();
    assert.equal(await body().locator('.nv-gpu').textContent(), 'NVIDIA GeForce RTX 3060 Laptop GPU');
  });

  test('on first use every row but the frame-rate cap is ticked', async () => {
    assert.equal(await body().locator('.nv-hint').textContent(),
      'Tick what you want, then press Apply. Unticking something Tessarune changed puts your old value back.');
    const keys = await body().locator('input[type="checkbox"]').evaluateAll((boxes) => boxes.map((b) => [b.dataset.key, b.checked]));
    assert.equal(keys.length, 14);
    for (const [key, checked] of keys) assert.equal(checked, key !== 'fpscap' && key !== 'pstate', key);
    assert.match(await row('Max frame rate').innerText(), /No cap/);
    assert.equal(await body().locator('select.nv-cap').isVisible(), false);
    assert.equal(await body().locator('button', { hasText: 'Restore my original settings' }).count(), 0);
    assert.deepEqual(await layoutFaults(page), []);
  });

  test('Apply writes the ticked settings and the cap to the driver, and the sidebar says Tuned', async () => {
    await box('fpscap').check();
    await body().locator('select.nv-cap').selectOption('117');
    assert.match(await row('Max frame rate').innerText(), /117 FPS/);
    await body().locator('button', { hasText: 'Apply' }).click();
    await sawToast('NVIDIA settings applied');
    assert.equal(held()[POWER], 1);
    assert.equal(held()[CAP], 117);
    assert.equal(await page.locator('#nav-nvidia').textContent(), 'Tuned');
    assert.match(await row('Power management mode').innerText(), /Set now/);
    await body().locator('button', { hasText: 'Restore my original settings' }).waitFor();

    await box('pstate').check();
    await body().locator('button', { hasText: 'Apply' }).click();
    await sawToast('NVIDIA settings applied. Restart your PC for the clock change');
    assert.deepEqual(regValue(nvidiaKey, 'DisableDynamicPstate'), { type: 'REG_DWORD', data: '0x1' });
    assert.equal(regValue(intelKey, 'DisableDynamicPstate'), null);
  });

  test('settings changed outside Tessarune are noted, left unticked, and Apply again brings back the values applied', async () => {
    // The driver's own panel: power back to adaptive, the cap from 117 to 60.
    const state = readStore();
    state.profiles['Base Profile'].settings[POWER] = 0;
    state.profiles['Base Profile'].settings[CAP] = 60;
    writeStore(state);
    await page.click('.nav-item[data-page="home"]');
    await page.click('.nav-item[data-page="nvidia"]');
    await row('Power management mode').locator('.nv-drift').waitFor();
    assert.equal(await row('Power management mode').locator('.nv-drift').textContent(), 'Changed outside Tessarune');
    assert.equal(await row('Max frame rate').locator('.nv-drift').textContent(), 'Changed outside Tessarune');
    assert.equal(await body().locator('.nv-drift').count(), 2);
    assert.equal(await box('power').isChecked(), false);
    assert.doesNotMatch(await row('Power management mode').innerText(), /Set now/);
    assert.match(await row('Max frame rate').innerText(), /60 FPS/);
    assert.equal(await page.locator('#nav-nvidia').textContent(), '');
    const again = body().locator('button', { hasText: 'Apply again' });
    assert.equal(await again.count(), 1);
    await again.click();
    await sawToast('NVIDIA settings applied');
    await waitFor('the notes to go', async () => (await body().locator('.nv-drift').count()) === 0);
    assert.equal(held()[POWER], 1);
    assert.equal(held()[CAP], 117);
    assert.equal(await box('power').isChecked(), true);
    assert.match(await row('Max frame rate').innerText(), /117 FPS/);
    assert.equal(await body().locator('button', { hasText: 'Apply again' }).count(), 0);
    assert.deepEqual(regValue(nvidiaKey, 'DisableDynamicPstate'), { type: 'REG_DWORD', data: '0x1' });
  });

  test('a failed apply or restore is a bad toast, and the page reads the driver again', async () => {
    const reads = (await callsOf(page, 'nvStatus')).length;
    await answer(page, 'nvApply', { error: "the NVIDIA driver didn't save the settings (-1)" });
    await body().locator('button', { hasText: 'Apply' }).click();
    await sawToast("the NVIDIA driver didn't save the settings (-1)");
    await waitFor('a fresh read', async () => (await callsOf(page, 'nvStatus')).length > reads);
    await answer(page, 'nvApply', null);

    await answer(page, 'nvRestore', { error: "couldn't reset an NVIDIA setting (-1)" });
    await body().locator('button', { hasText: 'Restore my original settings' }).click();
    await page.locator('.dialog button', { hasText: 'Restore' }).click();
    await sawToast("couldn't reset an NVIDIA setting (-1)");
    assert.equal(await page.locator('.toast.bad', { hasText: "couldn't reset" }).count(), 1);
    await answer(page, 'nvRestore', null);
    assert.equal(held()[POWER], 1);
  });

  test('Restore asks first, then puts back everything the program changed', async () => {
    await body().locator('button', { hasText: 'Restore my original settings' }).click();
    const dialog = page.locator('.dialog');
    assert.equal(await dialog.locator('.dialog-title').textContent(), 'Restore your NVIDIA settings?');
    assert.equal(await dialog.locator('.dialog-body').textContent(), 'Puts every NVIDIA setting Tessarune changed back to what it was before.');
    await dialog.locator('button', { hasText: 'Restore' }).click();
    await sawToast('Original NVIDIA settings restored');
    // The base profile held none of them: each is reset to the driver's own default again,
    // not pinned to the value that default had.
    assert.deepEqual(held(), {});
    assert.equal(regValue(nvidiaKey, 'DisableDynamicPstate'), null);
    await waitFor('the restore button to go', async () =>
      (await body().locator('button', { hasText: 'Restore my original settings' }).count()) === 0);
  });

  test('the Potato page sets Fortnite\'s textures and puts them back', async () => {
    await page.click('.nav-item[data-page="potato"]');
    const card = page.locator('#potato-textures .texture-card');
    await card.waitFor();
    assert.equal(await card.locator('.chip').textContent(), 'Normal textures');
    await card.locator('button', { hasText: 'Flat colours (+15)' }).click();
    await sawToast('Potato textures on. Restart Fortnite to see them');
    assert.equal(await card.locator('.chip').textContent(), 'Flat colours textures on');
    assert.match(await card.getAttribute('class'), /\bon\b/);
    assert.equal(readStore().profiles.Fortnite.settings[LOD_BIAS], 120);
    await card.locator('button', { hasText: 'Restore normal textures' }).click();
    await sawToast("Fortnite's normal textures are back. Restart Fortnite");
    assert.equal(await card.locator('.chip').textContent(), 'Normal textures');
    assert.deepEqual(readStore().profiles.Fortnite.settings, {});

    await answer(page, 'fnTexStatus', { result: { available: false, error: 'no NVIDIA graphics card or driver was found on this PC', level: '', changed: false } });
    await page.click('.nav-item[data-page="home"]');
    await page.click('.nav-item[data-page="potato"]');
    await waitFor('the unavailable card', async () => (await card.locator('.chip').textContent()) === 'Needs an NVIDIA graphics card');
    assert.equal(await card.locator('.failed-text').textContent(), 'no NVIDIA graphics card or driver was found on this PC');
    assert.equal(await card.locator('button').count(), 0);
    await answer(page, 'fnTexStatus', null);
  });
});
