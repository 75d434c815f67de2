// Screenshots of the overview, a category page and a dialog at the smallest window size and the
// two sizes people use most, and of the ping and DNS charts at the smallest, saved under the build folder's e2e-artifacts for checking the look
// by eye; each also checks that nothing runs sideways or is cut off, that the sidebar reaches
// its bottom buttons, and that text stands out enough from its background.
import { after, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowsers, sleep, startProgram, stopAll, waitFor } from './harness.mjs';
import { answer, contrastFaults, layoutFaults, openInterface, screenshot, tabFaults } from './page-support.mjs';
import { view } from './page-fixtures.mjs';

after(stopAll);

// The meter's bars are built when the tweak list arrives, and light up one after another.
const meterLit = (page, program) => waitFor('the meter to light up', () => {
  if (!program.running) throw new Error('the program ended before its tweak list arrived');
  return page.evaluate(() => !!document.querySelector('.bar') && !document.querySelector('.bar.waiting'));
});

describe('the look', () => {
  let program;
  after(async () => {
    await closeBrowsers();
    await program?.stop();
  });

  // 940 × 620 is the smallest the window can be made.
  for (const [width, height] of [[940, 620], [1120, 760], [1600, 1000]]) {
    test(`overview, category page and dialog at ${width} × ${height}`, async () => {
      program ??= await startProgram();
      const page = await openInterface(program.url, { width, height });
      await meterLit(page, program);
      await sleep(1500); // a few monitor samples for the graphs
      await screenshot(page, 'overview');
      assert.deepEqual(await layoutFaults(page), []);
      assert.deepEqual(await contrastFaults(page), []);

      await page.click('.nav-item[data-page="tweaks"]');
      await page.locator('#page-cat0 .tab').first().waitFor();
      await sleep(300); // the page's fade-in
      await screenshot(page, 'category');
      assert.deepEqual(await layoutFaults(page), []);
      assert.deepEqual(await contrastFaults(page), []);
      assert.equal(await page.locator('#page-cat0 .grid').evaluate((g) => getComputedStyle(g).gridTemplateColumns.split(' ').length),
        width >= 1400 ? 3 : 2);

      await page.click('.nav-item[data-page="home"]');
      const box = page.locator('.dialog');
      if ((await page.textContent('#optimize')).includes('Optimized')) {
        // Every recommended tweak is on already: show the revert dialog instead.
        await answer(page, 'revertPreview', {
          result: { tweaks: 4, gameOptions: 2, dns: true, fortnite: true, fortniteRunning: true, timer: true, nvidia: true, potato: 2, unsaved: 1, total: 13 },
        });
        await page.click('#revert-all');
      } else {
        await page.click('#optimize');
      }
      await box.waitFor();
      await sleep(300);
      await screenshot(page, 'dialog');
      assert.deepEqual(await layoutFaults(page), []);
      assert.deepEqual(await contrastFaults(page), []);
      await page.keyboard.press('Escape');
      await box.waitFor({ state: 'detached' });
    });
  }

  test('the ping and DNS charts at 940 × 620', async () => {
    program ??= await startProgram();
    // Numbers as a real line gives them: a region with lost tries, one that never answered, a
    // server in use and one that never replied.
    const tries = [[24.1, 25.3, 23.8, 31.2, 24.6, 24.9, 25.0, 24.2], [88.2, null, 92.5, 140.3, 90.1, null, 89.7, 91.0], Array(8).fill(null)];
    const region = (id, name, place, samples, extra = {}) => ({ id, name, place, avg: 30, min: 20, jitter: 2.5, loss: 0, samples, ...extra });
    const server = (id, name, ms, extra = {}) => ({ id, name, desc: `${name} DNS`, primary: '1.1.1.1', ms, failed: false, current: false, ...extra });
    const page = await openInterface(program.url, { width: 940, height: 620, answers: {
      pingTest: { result: [region('nae', 'NA East', 'Virginia', tries[0]), region('eu', 'Europe', 'Frankfurt', tries[1], { avg: 100.3, loss: 25 }),
        region('me', 'Middle East', 'Bahrain', tries[2], { avg: 0, min: 0, jitter: 0, loss: 100, error: 'no response' })] },
      dnsBench: { result: [server('cloudflare', 'Cloudflare', 11.4, { current: true }), server('google', 'Google', 18.9), server('quad9', 'Quad9', 42.6),
        server('opendns', 'OpenDNS', 61.0), server('adguard', 'AdGuard', 0, { failed: true })] },
      dnsHasBackup: { result: true },
    } });
    await page.click('.nav-item[data-page="nettest"]');
    await page.click('#ping-run');
    await page.click('#dns-run');
    await page.locator('.ping-chart').first().waitFor();
    await page.locator('.dns-chart').waitFor();
    await sleep(300); // the page's fade-in
    await screenshot(page, 'charts');
    assert.deepEqual(await layoutFaults(page), []);
    assert.deepEqual(await contrastFaults(page), []);
    await page.locator('.dns-chart').scrollIntoViewIfNeeded();
    await screenshot(page, 'charts-dns');
  });

  test('the category tabs never run into each other, down to a 560 px wide page', async () => {
    program ??= await startProgram();
    const page = await openInterface(program.url, { width: 1900, height: 900 });
    await page.click('.nav-item[data-page="tweaks"]');
    await page.locator('#page-cat0 .tab .count:not(:empty)').first().waitFor({ timeout: 60000 });
    for (const width of [1900, 1400, 1120, 940, 800, 700, 620, 560]) {
      await page.setViewportSize({ width, height: 900 });
      assert.deepEqual(await tabFaults(page), [], `at ${width} px`);
    }
    await screenshot(page, 'category');
  });

  // The History page, the Potato page's low-spec cards, what a boost stops and the overview's
  // card for tweaks changed back, each filled from the page side so every part shows.
  test('the newer sections at the smallest window size', async () => {
    program ??= await startProgram();
    const games = [
      { id: 'fortnite', installed: true, running: true, applied: true, detail: 'Performance' },
      { id: 'roblox', installed: true, running: false, applied: false, detail: 'version-7ab7ab' },
      { id: 'minecraft', installed: false, running: false, applied: false, detail: '' },
      { id: 'windows', installed: true, running: false, applied: false, detail: '' },
    ];
    const page = await openInterface(program.url, {
      width: 940,
      height: 620,
      answers: {
        tweaks: { result: [view('menudelay', 'Instant menus', 0, { backed: true }), view('visualfx', 'Reduce animations & transparency effects', 0, { backed: true, recommended: true })] },
        potatoStatus: { result: games },
        fnStatus: { result: { installed: true, running: true, locked: true, hasBackup: true, mode: 'Performance', fps: 60, resolution: 50, view: 0, textures: 0, shadows: 0, effects: 0, showFps: true, grass: false, screenW: 1920, screenH: 1080 } },
        unneededServices: { result: [
          { id: 'DiagTrack', label: 'Telemetry', desc: 'Sends usage data to Microsoft', impact: '', tweak: 'telemetry', running: true },
          { id: 'Spooler', label: 'Print Spooler', desc: 'Sends documents to printers', impact: 'Printing stops working', tweak: 'svc_print', running: false },
        ] },
        cleanupReport: { result: { removed: ['Tessarune 3.9.1.exe (3.9.1)'], kept: ['Tessarune 3.9.2.exe (open right now)'], renamed: '' } },
        activity: { result: [
          { time: '2026-03-06T09:30:00+00:00', action: 'Changed back outside Tessarune', detail: 'Instant menus' },
          { time: '2026-03-05T14:07:00+00:00', action: 'Turned on', detail: 'A tweak with a long name that has to wrap on a narrow window without running sideways' },
        ] },
      },
    });
    await page.locator('#changed-back:not(.hidden)').waitFor();
    const shots = [
      ['home', 'changed-back', '#changed-back'],
      ['potato', 'potato', '#potato-games .potato-card'],
      ['games', 'boost-stops', '#boost-services li'],
      ['history', 'history', '#history-list .history-row'],
    ];
    for (const [name, shot, ready] of shots) {
      await page.click(`.nav-item[data-page="${name}"]`);
      await page.locator(ready).first().waitFor();
      if (name === 'potato') await page.locator('details.fn-file summary').click();
      if (name === 'games') await page.locator('#boost-stops-title').scrollIntoViewIfNeeded();
      await sleep(300); // the page's fade-in
      await screenshot(page, shot);
      assert.deepEqual(await layoutFaults(page), [], shot);
      assert.deepEqual(await contrastFaults(page), [], shot);
      // The game table's own headings are outside this section; it only adds an h2 below the h1.
      if (name === 'games') assert.equal(await page.locator('#boost-stops-title').evaluate((h) => h.tagName), 'H2');
      else assert.deepEqual(await headingFaults(page, `page-${name}`), [], shot);
    }
  });
});

// Headings of a page section that skip a level, or a section whose first heading is not its h1.
function headingFaults(page, sectionId) {
  return page.evaluate((id) => {
    const levels = [...document.getElementById(id).querySelectorAll('h1, h2, h3, h4, h5, h6')]
      .filter((h) => h.getClientRects().length)
      .map((h) => [Number(h.tagName[1]), h.textContent]);
    const faults = [];
    if (!levels.length || levels[0][0] !== 1) faults.push('no main heading first');
    for (let i = 1; i < levels.length; i++) {
      if (levels[i][0] > levels[i - 1][0] + 1) faults.push(`${levels[i][1]} skips from h${levels[i - 1][0]}`);
    }
    return faults;
  }, sectionId);
}
