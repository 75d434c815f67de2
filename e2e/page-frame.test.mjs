// The page's frame against the program under Wine: helpers, search, filters and counts, the
// keyboard, and the start-up overlay. Where an answer must have a given shape (a tweak list
// with known texts, a start-up report with a file that is open), the page answers that call
// itself; everything else goes to the program.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { closeBrowsers, prefix, startProgram, stopAll, waitFor } from './harness.mjs';
import { answer, callsOf, interfaceForSuite, openInterface, release, toastOnTop } from './page-support.mjs';
import { fixtureTweaks, view } from './page-fixtures.mjs';

after(stopAll);

describe('the page frame', () => {
  let page;
  interfaceForSuite({ answers: { tweaks: { result: fixtureTweaks } } }, (opened) => { page = opened; });

  test('the size helper formats bytes', async () => {
    const cases = [
      [0, '0 B'], [1023, '1023 B'], [1024, '1.0 KB'], [1536, '1.5 KB'], [10700000, '10 MB'],
      [-5, '0 B'], [null, '0 B'], [5 * 1024 ** 4, '5.0 TB'], [2048 * 1024 ** 4, '2048 TB'],
    ];
    const got = await page.evaluate((list) => list.map(([n]) => size(n)), cases);
    assert.deepEqual(got, cases.map(([, text]) => text));
  });

  test('an answer for an id that is not pending is ignored', async () => {
    const alive = await page.evaluate(async () => {
      window.__resolve(987654, { stray: true }, null);
      return call('elevation');
    });
    assert.deepEqual(alive, { admin: true });
  });

  test('search for two words shows tweaks holding both and highlights nothing', async () => {
    await page.click('.nav-item[data-page="presets"]');
    await page.fill('#search', '  mouse  queue ');
    assert.equal(await page.locator('#page-search').isVisible(), true);
    assert.equal(await page.textContent('#search-title'), 'Results for “mouse  queue”');
    assert.equal(await page.textContent('#search-lede'), '1 tweak found. Switch them on or off right here.');
    assert.deepEqual(await page.locator('#search-results .card').evaluateAll((cards) => cards.map((c) => c.dataset.id)),
      ['mousequeue']);
    assert.equal(await page.locator('#search-results mark').count(), 0);
    assert.equal(await page.textContent('#search-results .card-cat'), 'Gaming & latency');
  });

  test('a one-word search marks its first occurrence in name and description', async () => {
    await page.fill('#search', 'MOUSE');
    assert.equal(await page.textContent('#search-lede'), '3 tweaks found. Switch them on or off right here.');
    const first = page.locator('#search-results .card[data-id="mouseaccel"]');
    assert.deepEqual(await first.locator('mark').allTextContents(), ['mouse', 'mouse']);
    assert.equal(await first.locator('.card-title').textContent(), 'Raw mouse input');
    const named = page.locator('#search-results .card[data-id="mousequeue"]');
    assert.deepEqual(await named.locator('mark').allTextContents(), ['Mouse', 'mouse']);
  });

  test('a search without matches says so, and emptying it goes back', async () => {
    await page.fill('#search', 'zzz nothing');
    assert.equal(await page.textContent('#search-lede'),
      'No tweaks match. Try a shorter word, like “mouse”, “ads” or “xbox”.');
    assert.equal(await page.locator('#search-results .card').count(), 0);
    await page.focus('#search');
    await page.keyboard.press('Escape');
    assert.equal(await page.inputValue('#search'), '');
    assert.equal(await page.locator('#page-presets').isVisible(), true);
  });

  test('category filters and tab counts follow the tweak list', async () => {
    await page.click('.nav-item[data-page="tweaks"]');
    await page.locator('.page.showing .tab', { hasText: 'Gaming' }).click();
    const cat = page.locator('#page-cat1');
    assert.equal(await cat.locator('h1').textContent(), 'Gaming & latency');
    assert.deepEqual(await cat.locator('.filter').allTextContents(), ['All 4', 'On 1', 'Off 2', 'No side effects 3']);
    assert.deepEqual(await cat.locator('.tab .count').allTextContents(), ['0/0', '1/3', '0/0', '0/2', '0/0', '0/0']);
    const shown = () => cat.locator('.card').evaluateAll((cards) => cards.map((c) => c.dataset.id));
    assert.deepEqual(await shown(), ['mouseaccel', 'mousequeue', 'kbdqueue', 'rawmouse']);
    const unavailable = cat.locator('.card[data-id="rawmouse"]');
    assert.equal(await unavailable.locator('.switch').isDisabled(), true);
    assert.deepEqual(await unavailable.locator('.tag').allTextContents(), ['Not on this PC']);
    assert.deepEqual(await cat.locator('.card[data-id="kbdqueue"] .tag').allTextContents(),
      ['Advanced', 'Can drop keys on old keyboards']);
    assert.deepEqual(await cat.locator('.card[data-id="mouseaccel"] .tag').allTextContents(), ['Recommended']);
    assert.deepEqual(await cat.locator('.card.on').evaluateAll((cards) => cards.map((c) => c.dataset.id)), ['mousequeue']);
    await cat.locator('.filter', { hasText: /^On \d+$/ }).click();
    assert.deepEqual(await shown(), ['mousequeue']);
    await cat.locator('.filter', { hasText: /^Off \d+$/ }).click();
    assert.deepEqual(await shown(), ['mouseaccel', 'kbdqueue']);
    await cat.locator('.filter', { hasText: 'No side effects' }).click();
    assert.deepEqual(await shown(), ['mouseaccel', 'mousequeue', 'rawmouse']);
    await page.locator('.page.showing .tab', { hasText: 'Performance' }).click();
    assert.equal(await page.locator('#page-cat0 .empty').textContent(), 'Nothing here with this filter.');
    assert.equal(await page.textContent('#nav-tweaks'), '1/5');
  });

  test('Undo all where nothing is backed or on refreshes and says so', async () => {
    await page.locator('.page.showing .tab', { hasText: 'Privacy' }).click();
    const before = (await callsOf(page, 'tweaks')).length;
    await page.locator('#page-cat3 button', { hasText: 'Undo all' }).click();
    await page.locator('.toast', { hasText: "Back to Windows' default settings" }).waitFor();
    assert.equal((await callsOf(page, 'tweaks')).length, before + 1);
    assert.deepEqual(await callsOf(page, 'setTweak'), []);
    assert.deepEqual(await callsOf(page, 'undoMany'), []);
  });

  test('Disable all safe ones offers the services without a note that are off', async () => {
    const services = [
      view('svc_fax', 'Fax', 4), view('svc_maps', 'Maps manager', 4),
      view('svc_print', 'Print spooler', 4, { note: 'Breaks printing', advanced: true }),
      view('svc_wer', 'Error reporting', 4, { on: true, backed: true }), view('svc_gone', 'Gone', 4, { available: false }),
    ];
    await answer(page, 'tweaks', { result: services });
    await answer(page, 'applyMany', { result: [{ name: 'Fax', ok: true }, { name: 'Maps manager', ok: true }] });
    try {
      await page.evaluate(() => refresh());
      await page.locator('.page.showing .tab', { hasText: 'Services' }).click();
      await page.locator('#page-cat4 button', { hasText: 'Disable all safe ones' }).click();
      const box = page.locator('.dialog');
      await box.waitFor();
      assert.equal(await box.locator('.dialog-title').textContent(), 'Disable 2 services?');
      assert.deepEqual(await box.locator('li').allTextContents(), ['Fax', 'Maps manager']);
      await box.locator('button', { hasText: 'Disable them' }).click();
      await page.locator('.dialog-title', { hasText: 'Services disabled' }).waitFor();
      assert.deepEqual(await box.locator('.dialog-body > p').allTextContents(), ['Restart your PC to finish.']);
      assert.deepEqual((await callsOf(page, 'applyMany')).at(-1), [['svc_fax', 'svc_maps']]);
      await box.locator('button', { hasText: 'Done' }).click();

      await answer(page, 'tweaks', { result: services.map((t) => (t.note ? t : { ...t, on: t.available })) });
      await page.evaluate(() => refresh());
      await page.locator('#page-cat4 button', { hasText: 'Disable all safe ones' }).click();
      await page.locator('.toast', { hasText: 'All services without side effects are already off' }).waitFor();
      assert.equal(await box.count(), 0);
    } finally {
      await answer(page, 'tweaks', { result: fixtureTweaks });
      await answer(page, 'applyMany', null);
      await page.evaluate(() => refresh());
    }
  });

  test('Escape with a dialog open cancels it and keeps full screen', async () => {
    await page.keyboard.press('F11');
    await page.locator('html.fullscreen').waitFor({ state: 'attached' });
    assert.deepEqual(await callsOf(page, 'fullscreen'), [[true]]);
    await answer(page, 'revertPreview', {
      result: { tweaks: 2, gameOptions: 0, dns: true, fortnite: false, fortniteRunning: false, timer: false, nvidia: false, potato: 1, unsaved: 1, total: 5 },
    });
    await page.click('#revert-all');
    const box = page.locator('.dialog');
    await box.waitFor();
    assert.equal(await box.locator('.dialog-title').textContent(), 'Revert everything?');
    assert.deepEqual(await box.locator('li').allTextContents(), [
      '2 tweaks, back to your original settings',
      "1 tweak whose originals weren't saved, back to Windows' default settings",
      'your DNS',
      'Potato graphics in 1 game',
    ]);
    await page.keyboard.press('Escape');
    await box.waitFor({ state: 'detached' });
    assert.deepEqual(await callsOf(page, 'revertAll'), []);
    assert.equal(await page.textContent('#fullscreen-label'), 'Exit full screen');
    assert.deepEqual(await callsOf(page, 'fullscreen'), [[true]]);
    // With no dialog open, Escape leaves full screen.
    await page.keyboard.press('Escape');
    await page.locator('html.fullscreen').waitFor({ state: 'detached' });
    assert.equal(await page.textContent('#fullscreen-label'), 'Full screen');
    assert.deepEqual(await callsOf(page, 'fullscreen'), [[true], [false]]);
  });

  test('a failed call becomes a bad toast with the program\'s message', async () => {
    await page.click('.nav-item[data-page="home"]');
    await answer(page, 'releaseMemory', { error: 'the memory lists could not be read' });
    await page.click('#memory-run');
    await page.locator('.toast.bad', { hasText: 'the memory lists could not be read' }).waitFor();
    assert.equal(await page.locator('#memory-run').isDisabled(), false);
  });

  test('checking for updates shows the banner, or says there is none', async () => {
    const info = (available) => ({ current: '3.9.3', latest: available ? '3.9.4' : '3.9.3', available, notes: 'One\nTwo\nThree\nFour\nFive', size: 5 });
    await page.click('.nav-item[data-page="presets"]');
    await answer(page, 'checkUpdate', { result: info(true) });
    await page.click('#check-update');
    await page.locator('#update-banner').waitFor();
    assert.equal(await page.locator('#page-home').isVisible(), true);
    assert.equal(await page.textContent('#banner-notes'), 'One\nTwo\nThree\nFour');
    assert.equal(await page.locator('#update-badge').isVisible(), true);
    assert.equal(await page.textContent('#check-label'), 'Check for updates');

    await answer(page, 'installUpdate', { error: 'the download did not match its checksum' });
    await page.click('#banner-update');
    await page.locator('.toast.bad', { hasText: 'the download did not match its checksum' }).waitFor();
    assert.equal(await page.textContent('#banner-update'), 'Update now');
    assert.equal(await page.locator('#banner-update').isEnabled(), true);

    await answer(page, 'checkUpdate', { result: info(false) });
    await page.click('#check-update');
    await page.locator('.toast', { hasText: "You're on the latest BETA" }).waitFor();
    assert.equal(await page.locator('#update-banner').isVisible(), false);
    assert.equal(await page.locator('#update-badge').isVisible(), false);

    await answer(page, 'checkUpdate', { error: 'the update service did not answer' });
    await page.click('#check-update');
    await page.locator('.toast.bad', { hasText: 'the update service did not answer' }).waitFor();
    assert.equal(await page.textContent('#check-label'), 'Check for updates');
  });

  test('dialogs keep the focus inside, are labelled, and give it back to their button', async () => {
    const focused = () => page.evaluate(() => {
      const now = document.activeElement;
      return { inDialog: !!now.closest('.dialog'), text: now.id || now.textContent || now.closest('label')?.textContent };
    });
    await answer(page, 'apps', {
      result: [
        { exe: 'widgets.exe', name: 'Widgets', processes: 1, memory: 1024, kind: 'windows', suggested: true },
        { exe: 'chrome.exe', name: 'Google Chrome', processes: 2, memory: 2048, kind: 'browser', suggested: false },
      ],
    });
    try {
      await page.focus('#apps-run');
      await page.keyboard.press('Enter');
      const box = page.locator('.dialog');
      await box.waitFor();
      assert.equal(await box.getAttribute('role'), 'dialog');
      assert.equal(await box.getAttribute('aria-modal'), 'true');
      assert.equal(await page.locator(`#${await box.getAttribute('aria-labelledby')}`).textContent(), 'Close background apps');

      // The last button has the focus; Tab goes round the two boxes and the two buttons.
      const ring = [];
      for (let i = 0; i < 5; i++) {
        ring.push(await focused());
        await page.keyboard.press('Tab');
      }
      assert.deepEqual(ring.map((f) => f.inDialog), [true, true, true, true, true]);
      assert.deepEqual(ring.map((f) => f.text), ['Close selected', 'Widgets 1 process, 1.0 KB RAM',
        'Google Chrome 2 processes, 2.0 KB RAM', 'Cancel', 'Close selected']);
      await page.keyboard.press('Shift+Tab');
      assert.deepEqual(await focused(), { inDialog: true, text: 'Close selected' });
      await page.keyboard.press('Shift+Tab');
      assert.deepEqual(await focused(), { inDialog: true, text: 'Cancel' });

      await page.keyboard.press('Escape');
      await box.waitFor({ state: 'detached' });
      await page.locator('#apps-run:focus').waitFor();
    } finally {
      await answer(page, 'apps', null);
    }
  });

  test('a double click opens one dialog, and its button stays busy until it closes', async () => {
    await answer(page, 'revertPreview', {
      result: { tweaks: 1, gameOptions: 0, dns: false, fortnite: false, fortniteRunning: false, timer: false, nvidia: false, potato: 0, unsaved: 0, total: 1 },
    });
    const before = (await callsOf(page, 'revertPreview')).length;
    await page.dblclick('#revert-all');
    const box = page.locator('.dialog');
    await box.first().waitFor();
    assert.equal((await callsOf(page, 'revertPreview')).length, before + 1);
    assert.equal(await box.count(), 1);
    assert.equal(await page.locator('#revert-all').isDisabled(), true);
    await page.keyboard.press('Escape');
    await box.waitFor({ state: 'detached' });
    assert.equal(await page.locator('#revert-all').isEnabled(), true);
  });

  test('a switch waiting for its answer keeps its wanted position through redraws', async () => {
    await page.click('.nav-item[data-page="tweaks"]');
    await page.locator('.page.showing .tab', { hasText: 'Gaming' }).click();
    const toggle = page.locator('#page-cat1 .card[data-id="mouseaccel"] .switch');
    await answer(page, 'setTweak', { hold: true });
    try {
      await toggle.click();
      assert.equal(await toggle.isChecked(), true);
      assert.equal(await toggle.isDisabled(), true);
      // Another action's answer redraws every card from the list, where the tweak is still off.
      const refreshes = (await callsOf(page, 'tweaks')).length;
      // Toasts of earlier tests may still show the same text.
      await page.evaluate(() => document.querySelectorAll('.toast').forEach((t) => t.remove()));
      await page.locator('.page.showing .tab', { hasText: 'Privacy' }).click();
      await page.locator('#page-cat3 button', { hasText: 'Undo all' }).click();
      await page.locator('.toast', { hasText: "Back to Windows' default settings" }).waitFor();
      assert.equal((await callsOf(page, 'tweaks')).length, refreshes + 1);
      assert.equal(await toggle.isChecked(), true);
      assert.equal(await toggle.isDisabled(), true);

      await answer(page, 'tweaks', { result: fixtureTweaks.map((t) => (t.id === 'mouseaccel' ? { ...t, on: true, backed: true } : t)) });
      await release(page, 'setTweak', { result: { ...fixtureTweaks[0], on: true, backed: true } });
      await page.locator('.toast', { hasText: 'Raw mouse input is on' }).waitFor();
      await toggle.and(page.locator(':enabled')).waitFor({ state: 'attached' });
      assert.equal(await toggle.isChecked(), true);
    } finally {
      await answer(page, 'setTweak', null);
      await answer(page, 'tweaks', { result: fixtureTweaks });
      await page.evaluate(() => refresh());
    }
  });
});

describe('the start-up clean-up of the program itself', () => {
  const downloads = path.join(prefix, 'drive_c', 'users', os.userInfo().username, 'Downloads');
  const copy = path.join(downloads, 'Tessarune old.exe');
  let program;
  before(async () => {
    // An older copy as the clean-up recognises one: at least 1 MiB, with the text every build
    // holds and the identity line of version 3.9.1.
    fs.mkdirSync(downloads, { recursive: true });
    fs.writeFileSync(copy, Buffer.concat([
      Buffer.from('MZ'), Buffer.alloc(1 << 20),
      Buffer.from('Tessarune - before tweaks <assemblyIdentity version="3.9.1.0" processorArchitecture="amd64" name="Tessarune"/>'),
    ]));
    program = await startProgram();
  });
  after(async () => {
    await closeBrowsers();
    await program.stop();
    fs.rmSync(copy, { force: true });
  });

  test('runs once the page is up, and the overlay shows what it removed', async () => {
    const page = await openInterface(program.url, { settle: false });
    const step = page.locator('#step-cleanup');
    await step.locator('.step-title', { hasText: 'Removed 1 old version' }).waitFor({ timeout: 30000 });
    assert.equal(await step.locator('.step-detail').textContent(), 'Tessarune old.exe');
    assert.equal(fs.existsSync(copy), false);
  });
});

describe('the start-up overlay', () => {
  let program;
  before(async () => {
    program = await startProgram();
  });
  after(async () => {
    await closeBrowsers();
    await program.stop();
  });

  const report = (removed, kept) => ({
    cleanup: { removed, kept, renamed: '' },
    update: { current: '3.9.3', latest: '3.9.3', available: false, notes: '', size: 0 },
  });

  async function overlayFor(result) {
    const page = await openInterface(program.url, { answers: { startupCheck: { hold: true } }, settle: false });
    assert.equal(await page.locator('#overlay .step-title').first().textContent(), 'Removing old versions');
    await release(page, 'startupCheck', { result });
    return page;
  }

  const cases = [
    {
      what: 'a kept copy that is open shows the clean-up step although nothing was removed',
      removed: [], kept: ['Tessarune 3.8.0.exe (open right now)', 'Tessarune 9.0.0.exe (newer than this one)'],
      title: 'No old versions found', detail: 'Close Tessarune 3.8.0.exe to remove it too',
    },
    {
      what: 'several open copies are named together',
      removed: ['Tessarune 3.1.0.exe (old version)'], kept: ['A.exe (open right now)', 'B.exe (open right now)'],
      title: 'Removed 1 old version', detail: 'Close A.exe, B.exe to remove them too',
    },
    {
      what: 'removed copies are listed by name',
      removed: ['Tessarune 3.1.0.exe (old version)', 'Tessarune.exe.crdownload (unfinished download)'], kept: [],
      title: 'Removed 2 old versions', detail: 'Tessarune 3.1.0.exe, Tessarune.exe.crdownload',
    },
  ];
  for (const c of cases) {
    test(c.what, async () => {
      const page = await overlayFor(report(c.removed, c.kept));
      const step = page.locator('#step-cleanup');
      assert.equal(await step.isVisible(), true);
      assert.equal(await step.locator('.step-title').textContent(), c.title);
      assert.equal(await step.locator('.step-detail').textContent(), c.detail);
      assert.equal(await page.textContent('#step-update .step-title'), "You're up to date");
      // Without an update the overlay goes away by itself.
      await page.locator('#overlay').waitFor({ state: 'detached', timeout: 20000 });
    });
  }

  test('nothing removed and nothing open hides the step; an update keeps the overlay', async () => {
    const page = await overlayFor({
      cleanup: { removed: null, kept: null, renamed: '' },
      update: { current: '3.9.3', latest: '3.9.4', available: true, notes: 'Faster boost\nFixes', size: 1 },
    });
    assert.equal(await page.locator('#step-cleanup').isVisible(), false);
    assert.equal(await page.textContent('#step-update .step-title'), 'A new BETA is available');
    assert.equal(await page.textContent('#step-update .step-detail'), 'Faster boost');
    assert.equal(await page.locator('#update-badge').isVisible(), true);
    await page.waitForTimeout(1800);
    assert.equal(await page.locator('#overlay').isVisible(), true);
    await page.click('#overlay-later');
    await page.locator('#overlay').waitFor({ state: 'detached' });
    assert.equal(await page.locator('#update-banner').isVisible(), true);
    assert.equal(await page.textContent('#banner-notes'), 'Faster boost\nFixes');
  });

  test('toasts show above the overlay and above dialogs', async () => {
    const page = await openInterface(program.url, { answers: { startupCheck: { hold: true } }, settle: false });
    await page.locator('#overlay').waitFor();
    await page.evaluate(() => window.__boostEvent({ what: 'started', report: { session: { game: 'Fortnite' } } }));
    assert.equal(await toastOnTop(page, 'Fortnite started'), true);
    await release(page, 'startupCheck', { result: report([], []) });
    await page.locator('#overlay').waitFor({ state: 'detached', timeout: 20000 });
    await page.evaluate(() => {
      dialog('Over the page', 'Its dimmed backdrop covers the whole window.', [['Close', 'close']]);
      toast('Shown over the dialog');
    });
    assert.equal(await toastOnTop(page, 'Shown over the dialog'), true);
  });
});

// The page stops waiting for a quick call after its time limit (shortened here to 2 s) and
// shows the failure; long steps wait as long as they take.
describe('calls that do not answer', () => {
  let program;
  let page;
  const late = "Tessarune didn't answer within 2 seconds. It may still be busy with an earlier change";
  before(async () => {
    program = await startProgram();
    page = await openInterface(program.url, {
      quickLimit: 2000,
      settle: false,
      answers: {
        startupCheck: { hold: true }, usage: { hold: true }, revertPreview: { hold: true }, setTweak: { hold: true },
        restorePoint: { hold: true }, tweaks: { result: fixtureTweaks }, applyMany: { result: [] },
        // Answered here, so that a slow machine cannot make them the calls that time out.
        elevation: { result: { admin: true } }, system: { result: { drive: 'C:', diskFree: 1, diskTotal: 2 } },
        boostStatus: { result: { session: null, mode: 'close', auto: false } },
      },
    });
  });
  after(async () => {
    await closeBrowsers();
    await program.stop();
  });

  test('the overlay can be left and the usage poll goes on', async () => {
    await page.locator('#overlay').waitFor({ state: 'detached', timeout: 20000 });
    await release(page, 'startupCheck', {
      result: { cleanup: { removed: [], kept: [], renamed: '' }, update: { current: '3.9.3', latest: '3.9.4', available: true, notes: 'Newer', size: 1 } },
    });
    // The late answer still tells of the update.
    await page.locator('#update-badge').waitFor();
    await waitFor('a second usage poll', async () => (await callsOf(page, 'usage')).length >= 2);
  });

  test('a stalled status read gives its button back with the failure; a restore point keeps waiting', async () => {
    await page.click('#optimize');
    await page.locator('.dialog-buttons button', { hasText: 'Apply' }).click();
    await page.locator('.toast', { hasText: 'Creating a restore point' }).waitFor();
    assert.equal(await page.locator('#optimize').isDisabled(), true);

    // The revert preview asks every tweak's state, as the tweak list does, and waits as long.
    await page.click('#revert-all');
    assert.equal(await page.locator('#revert-all').isDisabled(), true);
    await page.locator('.toast.bad', { hasText: late.replace('2 seconds', '8 seconds') }).waitFor({ timeout: 20000 });
    await page.locator('#revert-all:enabled').waitFor();
    // The restore point has waited longer than the limit by now and is still going.
    assert.equal(await page.locator('#optimize').isDisabled(), true);
    assert.equal(await page.locator('.dialog').count(), 0);

    await release(page, 'restorePoint');
    await page.locator('.dialog-title', { hasText: 'Recommended tweaks applied' }).waitFor();
    await page.keyboard.press('Escape');
    await page.locator('#optimize:enabled').waitFor();
    assert.deepEqual(await callsOf(page, 'applyMany'), [[['mouseaccel']]]);
  });

  test('a stalled switch goes back, and its late answer brings the list up to date', async () => {
    await page.click('.nav-item[data-page="tweaks"]');
    await page.locator('.page.showing .tab', { hasText: 'Gaming' }).click();
    const toggle = page.locator('#page-cat1 .card[data-id="mouseaccel"] .switch');
    await toggle.click();
    await page.locator('.toast.bad', { hasText: late }).last().waitFor();
    await toggle.and(page.locator(':enabled')).waitFor();
    assert.equal(await toggle.isChecked(), false);

    const refreshes = (await callsOf(page, 'tweaks')).length;
    await answer(page, 'tweaks', { result: fixtureTweaks.map((t) => (t.id === 'mouseaccel' ? { ...t, on: true, backed: true } : t)) });
    await release(page, 'setTweak', { result: { ...fixtureTweaks[0], on: true, backed: true } });
    await toggle.and(page.locator(':checked')).waitFor();
    assert.equal((await callsOf(page, 'tweaks')).length, refreshes + 1);
  });
});
