// The Clean up, Remove bloat, Install apps and Startup apps pages against the program under
// Wine. Junk files are planted in the prefix's shader cache beside a link to the user's own
// files; Store apps and programs live in the PowerShell and winget stand-ins' state files;
// startup entries are real registry values read back after each switch. The Recycle Bin's
// confirmation and a refused switch are given from the page side.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { prefix, stopAll, waitFor } from './harness.mjs';
import { answer, callsOf, contrastFaults, interfaceForSuite, layoutFaults, regDelete, regSet, regValue, screenshot, toasts } from './page-support.mjs';

after(stopAll);

const users = path.join(prefix, 'drive_c', 'users');
const user = fs.readdirSync(users).find((name) => name !== 'Public');
const local = path.join(users, user, 'AppData', 'Local');
const shaderCache = path.join(local, 'D3DSCache');
const userFiles = path.join(users, user, 'Documents', 'Tsr kept files');
const standIns = path.join(prefix, 'drive_c', 'ProgramData', 'TessaruneStandins');
const runKey = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run';
const approvedKey = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run';

function writeState(tool, state) {
  fs.mkdirSync(standIns, { recursive: true });
  fs.writeFileSync(path.join(standIns, `${tool}.json`), JSON.stringify(state));
}

function readState(tool) {
  return JSON.parse(fs.readFileSync(path.join(standIns, `${tool}.json`), 'utf8'));
}

describe('the clean-up, apps and startup pages', () => {
  let page;
  const saved = {};
  before(() => {
    fs.rmSync(shaderCache, { recursive: true, force: true });
    fs.mkdirSync(path.join(shaderCache, 'game'), { recursive: true });
    fs.writeFileSync(path.join(shaderCache, 'a.bin'), Buffer.alloc(200000, 1));
    fs.writeFileSync(path.join(shaderCache, 'game', 'b.bin'), Buffer.alloc(100000, 2));
    fs.mkdirSync(userFiles, { recursive: true });
    fs.writeFileSync(path.join(userFiles, 'essay.txt'), Buffer.alloc(500000, 3));
    fs.symlinkSync(userFiles, path.join(shaderCache, 'game', 'my files'));
    for (const tool of ['powershell', 'winget']) {
      const file = path.join(standIns, `${tool}.json`);
      saved[tool] = fs.existsSync(file) ? fs.readFileSync(file) : null;
    }
    writeState('powershell', {
      appxPackages: ['Microsoft.BingNews', 'Microsoft.GamingApp', 'king.com.CandyCrushSaga', 'Microsoft.WindowsStore'],
      provisionedPackages: ['Microsoft.BingNews'],
    });
    writeState('winget', {
      available: { 'Discord.Discord': '1.0.9175', 'Valve.Steam': '2.10.91.91', '7zip.7zip': '24.08' },
      installed: { 'Valve.Steam': '2.10.91.91', '7zip.7zip': '23.01' },
    });
    regSet(runKey, 'TsrPageChat', 'REG_SZ', 'C:\\Chat\\chat.exe --tray');
    regSet(approvedKey, 'TsrPageChat', 'REG_BINARY', '030000000000000000000000');
  });
  interfaceForSuite({}, (opened) => { page = opened; });
  after(() => {
    fs.rmSync(shaderCache, { recursive: true, force: true });
    fs.rmSync(userFiles, { recursive: true, force: true });
    for (const [tool, data] of Object.entries(saved)) {
      const file = path.join(standIns, `${tool}.json`);
      if (data) fs.writeFileSync(file, data);
      else fs.rmSync(file, { force: true });
    }
    regDelete(runKey, 'TsrPageChat');
    regDelete(approvedKey, 'TsrPageChat');
  });

  const dialogTitle = () => page.locator('.dialog .dialog-title');
  const press = (label) => page.locator('.dialog-buttons button', { hasText: label }).click();
  const row = (list, text) => page.locator(`#${list} .app-row`, { hasText: text });
  const box = (list, text) => row(list, text).locator('input[type="checkbox"]');

  test('Clean up measures the shader cache without what a link points at, and cleans only that', async () => {
    await page.click('.nav-item[data-page="clean"]');
    await row('clean-list', 'DirectX shader cache').waitFor();
    assert.equal(await row('clean-list', 'DirectX shader cache').locator('.app-status').textContent(), '293 KB');
    assert.equal(await box('clean-list', 'Recycle Bin').isChecked(), false);
    assert.equal(await box('clean-list', 'DirectX shader cache').isChecked(), true);
    assert.equal(await row('clean-list', 'NVIDIA OpenGL cache').locator('.app-status').textContent(), 'Empty');
    assert.equal(await box('clean-list', 'NVIDIA OpenGL cache').isDisabled(), true);
    for (const input of await page.locator('#clean-list input:checked').all()) {
      if (!(await input.getAttribute('aria-label')).startsWith('DirectX')) await input.uncheck();
    }
    assert.equal(await page.locator('#clean-total').textContent(), '293 KB selected');
    const systemCalls = (await callsOf(page, 'system')).length;
    await page.click('#clean-run');
    await waitFor('the clean toast', async () => (await toasts(page)).includes('Cleaned up 293 KB'));
    assert.deepEqual(await callsOf(page, 'cleanJunk'), [[['d3d']]]);
    assert.equal(await row('clean-list', 'DirectX shader cache').locator('.app-status').textContent(), '293 KB freed');
    assert.equal(await page.locator('#clean-total').textContent(), '293 KB freed');
    assert.equal(await page.locator('#clean-list input:not(:disabled)').count(), 0);
    assert.equal(await page.locator('#clean-run').isDisabled(), true);
    await waitFor('the system facts to reload', async () => (await callsOf(page, 'system')).length > systemCalls);
    assert.equal(fs.existsSync(path.join(shaderCache, 'a.bin')), false);
    assert.equal(fs.statSync(path.join(userFiles, 'essay.txt')).size, 500000);
  });

  test('cleaning the Recycle Bin asks first, and cancelling leaves everything as it was', async () => {
    await answer(page, 'scanJunk', { result: [
      { id: 'usertemp', name: 'Your temp files', desc: 'Leftovers from installers and apps', bytes: 0 },
      { id: 'recycle', name: 'Recycle Bin', desc: "Everything you've deleted - this can't be undone", bytes: 2048 },
    ] });
    await answer(page, 'cleanJunk', { result: { recycle: 2048 } });
    await page.click('#clean-scan');
    await waitFor('the new scan', async () => (await row('clean-list', 'Recycle Bin').locator('.app-status').textContent()) === '2.0 KB');
    assert.equal(await page.locator('#clean-total').textContent(), 'Nothing selected');
    assert.equal(await page.locator('#clean-run').isDisabled(), true);
    await box('clean-list', 'Recycle Bin').check();
    assert.equal(await page.locator('#clean-total').textContent(), '2.0 KB selected');
    await page.click('#clean-run');
    await dialogTitle().waitFor();
    assert.equal(await dialogTitle().textContent(), 'Empty the Recycle Bin?');
    assert.equal(await page.locator('.dialog .dialog-body').textContent(), 'Files in the Recycle Bin will be permanently deleted.');
    await press('Cancel');
    await waitFor('the button to come back', () => page.locator('#clean-run').isEnabled());
    assert.equal(await box('clean-list', 'Recycle Bin').isChecked(), true);
    assert.equal((await callsOf(page, 'cleanJunk')).length, 1);
    await page.click('#clean-run');
    await press('Empty it');
    await waitFor('the clean toast', async () => (await toasts(page)).includes('Cleaned up 2.0 KB'));
    assert.deepEqual((await callsOf(page, 'cleanJunk')).at(-1), [['recycle']]);
    assert.equal(await row('clean-list', 'Recycle Bin').locator('.app-status').textContent(), '2.0 KB freed');
    await answer(page, 'scanJunk', null);
    await answer(page, 'cleanJunk', null);
  });

  test('Remove bloat groups the apps found, ticks the suggested ones and removes the chosen', async () => {
    await page.click('.nav-item[data-page="debloat"]');
    await row('bloat-list', 'News').waitFor();
    assert.deepEqual(await page.locator('#bloat-list .app-group-title').allTextContents(), ['Microsoft extras', 'Xbox', 'Sponsored']);
    assert.equal(await row('bloat-list', 'Xbox app').locator('.app-note').textContent(), 'Needed for Game Pass PC games');
    assert.equal(await box('bloat-list', 'Xbox app').isChecked(), false);
    assert.equal(await page.locator('#remove-bloat').textContent(), 'Remove 2 apps');
    await page.click('#bloat-list button.link:text-is("Clear")');
    assert.equal(await page.locator('#remove-bloat').textContent(), 'Remove selected');
    assert.equal(await page.locator('#remove-bloat').isDisabled(), true);
    await page.click('#bloat-list button.link:text-is("Select suggested")');
    await box('bloat-list', 'Candy Crush Saga').uncheck();
    assert.equal(await page.locator('#remove-bloat').textContent(), 'Remove 1 app');
    await page.click('#remove-bloat');
    assert.equal(await dialogTitle().textContent(), 'Remove 1 app?');
    assert.deepEqual(await page.locator('.dialog li').allTextContents(), ['News']);
    await press('Remove');
    await page.locator('.dialog-title', { hasText: 'Apps removed' }).waitFor();
    assert.deepEqual(await page.locator('.dialog .results li').allTextContents(), ['✓News']);
    await press('Done');
    await waitFor('News to leave the list', async () => (await row('bloat-list', 'News').count()) === 0);
    const state = readState('powershell');
    assert.deepEqual(state.appxPackages, ['Microsoft.GamingApp', 'king.com.CandyCrushSaga', 'Microsoft.WindowsStore']);
    assert.deepEqual(state.provisionedPackages, []);
  });

  test('a removal that fails as a whole leaves no row "Removing…" and reads the list again', async () => {
    const loads = (await callsOf(page, 'bloat')).length;
    await answer(page, 'removeBloat', { error: 'the removal could not be started' });
    await box('bloat-list', 'Candy Crush Saga').check();
    await page.click('#remove-bloat');
    await press('Remove');
    await waitFor('the failure', async () => (await toasts(page)).includes('the removal could not be started'));
    await waitFor('the list to be read again', async () => (await callsOf(page, 'bloat')).length === loads + 1);
    await waitFor('the rows to settle', async () => !(await page.locator('#bloat-list .app-status').allTextContents()).includes('Removing…'));
    assert.equal(await row('bloat-list', 'Candy Crush Saga').count(), 1);
    await answer(page, 'removeBloat', null);
  });

  test('an install list that came back empty is asked for again on the next visit', async () => {
    await answer(page, 'installables', { result: [] });
    await page.click('.nav-item[data-page="install"]');
    await waitFor('the empty list', async () => (await callsOf(page, 'installables')).length === 1);
    await answer(page, 'installables', null);
    await page.click('.nav-item[data-page="clean"]');
    await page.click('.nav-item[data-page="install"]');
    await row('install-list', 'Discord').waitFor();
    assert.equal((await callsOf(page, 'installables')).length, 2);
  });

  test('Install apps installs one after another and an update run counts current apps as up to date', async () => {
    await page.click('.nav-item[data-page="install"]');
    await row('install-list', 'Discord').waitFor();
    assert.equal(await row('install-list', 'Steam').locator('.app-status').textContent(), 'Installed');
    assert.equal(await box('install-list', 'Steam').isDisabled(), true);
    assert.equal(await page.locator('#install-selected').isDisabled(), true);
    await box('install-list', 'Discord').check();
    await box('install-list', 'GOG Galaxy').check(); // not in winget's source on this PC
    assert.equal(await page.locator('#install-selected').textContent(), 'Install 2 apps');
    await page.click('#install-selected');
    await waitFor('the install toast', async () => (await toasts(page)).includes('Installed 1, 1 failed. Hover “Failed” for the reason'));
    assert.equal(await row('install-list', 'Discord').locator('.app-status').textContent(), 'Installed');
    assert.equal(await box('install-list', 'Discord').isDisabled(), true);
    const failed = row('install-list', 'GOG Galaxy').locator('.app-status');
    assert.equal(await failed.textContent(), 'Failed');
    assert.equal(await failed.getAttribute('title'), 'No package found matching input criteria.');
    // Only an app that got installed is unticked; the failed one stays ticked for another try.
    assert.equal(await box('install-list', 'Discord').isChecked(), false);
    assert.equal(await box('install-list', 'GOG Galaxy').isChecked(), true);
    assert.equal(await box('install-list', 'GOG Galaxy').isEnabled(), true);
    assert.equal(await page.locator('#install-selected').textContent(), 'Install 1 app');
    assert.deepEqual(await callsOf(page, 'installApp'), [['Discord.Discord', false], ['GOG.Galaxy', false]]);

    await page.click('#update-installed');
    await waitFor('the update toast', async () => (await toasts(page)).includes('All 3 apps are up to date'));
    for (const name of ['Discord', 'Steam', '7-Zip']) {
      assert.equal(await row('install-list', name).locator('.app-status').textContent(), 'Up to date', name);
    }
    assert.deepEqual(readState('winget').installed,
      { 'Valve.Steam': '2.10.91.91', '7zip.7zip': '24.08', 'Discord.Discord': '1.0.9175' });
  });

  test('Startup apps switches an entry through its approval value', async () => {
    await page.click('.nav-item[data-page="startup"]');
    const entry = row('startup-list', 'TsrPageChat');
    await entry.waitFor();
    assert.equal(await entry.locator('.tag').textContent(), 'Just you');
    assert.equal(await entry.locator('.startup-command').textContent(), 'C:\\Chat\\chat.exe --tray');
    const toggle = entry.locator('.switch');
    assert.equal(await toggle.isChecked(), false);
    await toggle.click();
    await waitFor('the toast', async () => (await toasts(page)).includes('TsrPageChat will start with Windows'));
    assert.deepEqual(regValue(approvedKey, 'TsrPageChat'), { type: 'REG_BINARY', data: '020000000000000000000000' });
    assert.deepEqual(regValue(runKey, 'TsrPageChat'), { type: 'REG_SZ', data: 'C:\\Chat\\chat.exe --tray' });

    await answer(page, 'setStartup', { error: 'TsrPageChat is no longer set to start with Windows' });
    await toggle.click();
    await waitFor('the refusal', async () => (await toasts(page)).includes('TsrPageChat is no longer set to start with Windows'));
    await waitFor('the switch to go back', async () => (await toggle.isChecked()) && (await toggle.isEnabled()));
    await answer(page, 'setStartup', null);
  });

  test('each page fits the window and its text is readable', async () => {
    await page.setViewportSize({ width: 980, height: 640 });
    for (const [name, list] of [['clean', 'clean-list'], ['debloat', 'bloat-list'], ['install', 'install-list'], ['startup', 'startup-list']]) {
      await page.click(`.nav-item[data-page="${name}"]`);
      await page.locator(`#${list} .app-row`).first().waitFor();
      await waitFor(`the ${name} page to settle`, async () => (await page.locator('.page.showing .loading').count()) === 0);
      await screenshot(page, `upkeep-${name}`);
      assert.deepEqual(await layoutFaults(page), [], name);
      assert.deepEqual(await contrastFaults(page), [], name);
    }
  });
});
