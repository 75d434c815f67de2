// Where tweaks take effect, against the program under Wine: the prefix's Windows version values
// are set to a Home and then a Pro edition, and the tweak cards, Optimize and the presets are
// read on each. The values are put back afterwards.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowsers, startProgram, stopAll } from './harness.mjs';
import { callsOf, openInterface, regDelete, regSet, regValue, screenshot } from './page-support.mjs';

after(stopAll);

const currentVersion = 'HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion';
const priorityControl = 'HKLM\\SYSTEM\\CurrentControlSet\\Control\\PriorityControl';
// Values this suite sets, with what they held before it.
const touched = [
  [currentVersion, 'EditionID'],
  [currentVersion, 'CurrentBuildNumber'],
  [priorityControl, 'Win32PrioritySeparation'],
];

describe('where tweaks take effect', () => {
  let program;
  let page;
  let original;
  before(async () => {
    original = touched.map(([key, name]) => regValue(key, name));
    program = await startProgram();
    page = await openInterface(program.url, { answers: { applyMany: { result: [] }, openURL: { result: null } } });
  });
  after(async () => {
    await closeBrowsers();
    await program.stop();
    touched.forEach(([key, name], i) => {
      if (original[i]) regSet(key, name, original[i].type, original[i].data);
      else regDelete(key, name);
    });
  });

  // Reloads the page, which asks for the tweak list again, and waits for the cards.
  async function reload() {
    await page.reload();
    await page.locator('#overlay').waitFor({ state: 'detached', timeout: 60000 });
    await page.locator('#page-cat3 .card[data-id="consumer"]').waitFor({ state: 'attached' });
  }
  async function runAs(editionId, build) {
    regSet(currentVersion, 'EditionID', 'REG_SZ', editionId);
    regSet(currentVersion, 'CurrentBuildNumber', 'REG_SZ', build);
    await reload();
  }
  const card = (cat, id) => page.locator(`#page-cat${cat} .card[data-id="${id}"]`);
  const tagsOf = (cat, id) => card(cat, id).locator('.tag').allTextContents();
  const show = (cat) => page.evaluate((c) => go(`cat${c}`), cat);
  const dialogItems = () => page.locator('.dialog li').allTextContents();
  const cancel = () => page.locator('.dialog-buttons button', { hasText: 'Cancel' }).click();

  test('a Home PC says which tweaks do nothing there and what acts only in part', async () => {
    await runAs('Core', '22631');
    await show(3);
    assert.ok((await tagsOf(3, 'consumer')).includes('No effect on Windows 11 Home'));
    assert.ok((await tagsOf(3, 'recall')).includes('Needs Windows 11 24H2 or later'));
    assert.ok((await tagsOf(3, 'telemetry')).includes(
      'On Windows 11 Home, Windows treats the lowest level as Required: only the DiagTrack service is turned off'));
    assert.ok((await tagsOf(3, 'copilot')).includes("Doesn't cover the newer Copilot app"));
    await card(3, 'telemetry').scrollIntoViewIfNeeded();
    await screenshot(page, 'tweaks-on-home');
    assert.ok((await tagsOf(0, 'deferupdates')).includes('No effect on Windows 11 Home'));
    assert.ok(!(await tagsOf(3, 'adid')).some((t) => t.startsWith('No effect') || t.startsWith('Needs')));
    // Writing a policy is harmless, so the switch stays usable.
    assert.equal(await card(3, 'consumer').locator('.switch').isDisabled(), false);
  });

  test('on Home, Optimize and the presets leave out the tweaks without effect', async () => {
    await page.evaluate(() => go('home'));
    const lede = await page.locator('#hero-lede').textContent();
    await page.locator('#optimize').click();
    const names = await dialogItems();
    assert.ok(names.includes('Remove Bing web results from Start search'));
    assert.ok(!names.includes('Block sponsored apps for new accounts'));
    assert.ok(!names.includes('Turn off Recall snapshots'));
    assert.match(lede, new RegExp(`turns on ${names.length} recommended tweak`));
    await cancel();

    await page.click('.nav-item[data-page="presets"]');
    const privacy = page.locator('#preset-list .card', { has: page.locator('h2', { hasText: 'Privacy' }) });
    await privacy.locator('.preset-foot button').click();
    const listed = await dialogItems();
    assert.ok(listed.includes('Disable advertising ID'));
    assert.ok(!listed.includes('Block sponsored apps for new accounts'));
    assert.ok(!listed.includes('Turn off Recall snapshots'));
    await page.locator('.dialog .check input').uncheck();
    await page.locator('.dialog-buttons button', { hasText: 'Apply preset' }).click();
    await page.locator('.dialog-title', { hasText: 'Privacy preset applied' }).waitFor();
    await page.locator('.dialog-buttons button').last().click();
    const [ids] = (await callsOf(page, 'applyMany')).at(-1);
    assert.ok(ids.includes('adid'));
    for (const skipped of ['consumer', 'recall']) assert.ok(!ids.includes(skipped), skipped);
    const count = await privacy.locator('.preset-foot .muted').textContent();
    assert.match(count, new RegExp(` of ${ids.length + Number(count.split(' ')[0])} tweaks on$`));
  });

  test('a Pro PC on 24H2 keeps Recall and deferred updates, but not consumer features', async () => {
    await runAs('Professional', '26100');
    await show(3);
    assert.ok((await tagsOf(3, 'consumer')).includes('No effect on Windows 11 Pro'));
    assert.ok(!(await tagsOf(3, 'recall')).some((t) => t.startsWith('Needs')));
    assert.ok(!(await tagsOf(0, 'deferupdates')).some((t) => t.startsWith('No effect')));

    await page.evaluate(() => go('home'));
    await page.locator('#optimize').click();
    const names = await dialogItems();
    assert.ok(names.includes('Turn off Recall snapshots'));
    assert.ok(!names.includes('Block sponsored apps for new accounts'));
    await cancel();
  });

  test('five tweaks warn of what else they do', async () => {
    const notes = [
      [0, 'fastclose', 'Apps with unsaved work are closed at sign-out and shutdown without asking you to save.'],
      [1, 'foreground', 'Any app may take the focus while you play.'],
      [3, 'appcompat', 'Also turns off Steps Recorder.'],
      [3, 'recall', 'Removes the Recall component and deletes the snapshots it saved. Needs a restart.'],
      [1, 'gamebar', "Win+G won't open Game Bar until you switch this back. While on, it replaces your own list of turned-off Win+ shortcuts."],
    ];
    for (const [cat, id, note] of notes) {
      assert.equal(await card(cat, id).locator('.tag.warn').textContent(), note, id);
    }
  });

  test('a documented tweak names its source and opens it', async () => {
    await show(3);
    const line = card(3, 'consumer').locator('.card-doc .link');
    assert.equal(await line.textContent(), 'Documented as Policy CSP Experience/AllowWindowsConsumerFeatures');
    await line.click();
    assert.deepEqual((await callsOf(page, 'openURL')).at(-1),
      ['https://learn.microsoft.com/windows/client-management/mdm/policy-csp-experience#allowwindowsconsumerfeatures']);
    assert.equal(await card(3, 'adid').locator('.card-doc').count(), 0);
  });

  test("a PC that already holds Windows' own value says so", async () => {
    regSet(priorityControl, 'Win32PrioritySeparation', 'REG_DWORD', '2');
    await reload();
    assert.ok((await tagsOf(1, 'prioritysep')).includes("Windows' default"));
    regSet(priorityControl, 'Win32PrioritySeparation', 'REG_DWORD', '24');
    await reload();
    assert.ok(!(await tagsOf(1, 'prioritysep')).includes("Windows' default"));
  });
});
