// Switches while the program is busy, against the program under Wine: a switch flipped while
// a long change holds the program (the Add a game dialog, open until the test answers it) waits
// for it and is then made, and a switch the page stopped waiting for takes the answer that
// comes late. Also the accessibility audit and the heading order of every page. The page waits 3 s for quick calls here.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { answerFileDialog, dataFolder, prefix, sleep, stopAll, waitFor, windowInfo } from './harness.mjs';
import { answer, auditFaults, interfaceForSuite, regDelete, regValue, toasts } from './page-support.mjs';

after(stopAll);

const quickLimit = 3000;
const gameFolder = path.join(prefix, 'drive_c', 'Games', 'Tsr Wait Game');
const gameExe = 'C:\\Games\\Tsr Wait Game\\TsrWaitGame.exe';
const ifeo = 'HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\TsrWaitGame.exe\\PerfOptions';
const settingsFile = path.join(dataFolder, 'settings.json');
const gaveUp = `Tessarune didn't answer within ${quickLimit / 1000} seconds. It may still be busy with an earlier change`;

describe('switches while the program is busy', () => {
  let page;
  let savedSettings = null;
  before(() => {
    fs.mkdirSync(gameFolder, { recursive: true });
    fs.writeFileSync(path.join(gameFolder, 'TsrWaitGame.exe'), Buffer.alloc(4096, 1));
    if (fs.existsSync(settingsFile)) savedSettings = fs.readFileSync(settingsFile);
    fs.mkdirSync(dataFolder, { recursive: true });
    fs.writeFileSync(settingsFile, JSON.stringify({ extraGames: [gameExe] }));
    regDelete(ifeo, 'CpuPriorityClass');
  });
  interfaceForSuite({ quickLimit }, (opened) => { page = opened; });
  after(() => {
    regDelete(ifeo, 'CpuPriorityClass');
    fs.rmSync(gameFolder, { recursive: true, force: true });
    if (savedSettings) fs.writeFileSync(settingsFile, savedSettings);
    else fs.rmSync(settingsFile, { force: true });
  });

  const timer = () => page.locator('#timer-panel .switch');
  const priority = () => page.locator('.game-row', { hasText: 'TsrWaitGame' }).locator('.switch[data-option="priority"]');

  test('a switch flipped during a long change waits for it, is not given up on, and is then made', async () => {
    await page.click('.nav-item[data-page="games"]');
    await timer().waitFor();
    assert.equal(await timer().isChecked(), false);
    await page.click('#add-game');
    // The dialog is open inside the program's change, which holds every other change back.
    const title = "Choose a game's .exe";
    await waitFor('the file dialog', () => windowInfo(title));
    await timer().click();
    await waitFor('the switch to show that it waits', () => page.locator('#timer-panel .switch.waiting').count());
    assert.equal(await timer().getAttribute('title'), 'Waiting for Tessarune to finish its current change');
    assert.equal(await timer().isDisabled(), true);
    // Twice the time the page gives a quick call: counted from the call, it would have failed.
    await sleep(2 * quickLimit);
    assert.equal(await timer().isChecked(), true);
    assert.equal(await page.locator('#timer-panel .switch.waiting').count(), 1);
    assert.equal(await page.locator('.toast', { hasText: "didn't answer" }).count(), 0);

    answerFileDialog(title, null);
    await waitFor('the timer toast', async () => (await toasts(page)).some((t) => /^Timer set to \d+\.\d\d ms$/.test(t)));
    assert.equal(await timer().isChecked(), true);
    assert.equal(await timer().isEnabled(), true);
    assert.equal(await timer().getAttribute('title'), null);
    assert.equal(JSON.parse(fs.readFileSync(settingsFile, 'utf8')).timerRes, true);
    assert.equal(await page.locator('.toast', { hasText: "didn't answer" }).count(), 0);

    await timer().click();
    await waitFor('the timer to go off', async () => (await toasts(page)).includes('Timer back to Windows default'));
  });

  test('a switch the page stopped waiting for shows the change the program made late', async () => {
    await priority().waitFor();
    await answer(page, 'setGame', { delay: quickLimit + 2000 });
    await priority().click();
    await waitFor('the page to give up', async () => (await toasts(page)).includes(gaveUp));
    assert.equal(await priority().isChecked(), false);
    assert.equal(regValue(ifeo, 'CpuPriorityClass'), null);
    // The program makes the change after all; the switch follows it.
    await waitFor('the late answer to show', () => priority().isChecked());
    assert.deepEqual(regValue(ifeo, 'CpuPriorityClass'), { type: 'REG_DWORD', data: '0x3' });
    assert.match(await page.locator('.game-row', { hasText: 'TsrWaitGame' }).getAttribute('class'), /\bon\b/);

    await answer(page, 'setGame', null);
    await priority().click();
    await waitFor('the option to go off', async () => regValue(ifeo, 'CpuPriorityClass') === null);
  });

  test('every page passes the accessibility audit and keeps one heading order', async () => {
    // A long history with no start-up clean-up line to focus makes the main area scroll with
    // nothing in it for the keyboard, unless the area itself takes the focus.
    const entries = Array.from({ length: 150 }, (_, i) => ({ time: '2026-03-05T14:07:00+01:00', action: 'Tweak', detail: `change ${i}` }));
    await answer(page, 'activity', { result: entries });
    await answer(page, 'cleanupReport', { result: { removed: [], kept: [] } });
    try {
      const pages = await page.locator('.nav-item').evaluateAll((items) => items.map((i) => i.dataset.page));
      for (const name of pages) {
        await page.click(`.nav-item[data-page="${name}"]`);
        await waitFor(`the ${name} page to load`, async () =>
          (await page.locator('.page.showing').count()) === 1 && (await page.locator('.page.showing .loading').count()) === 0);
        const faults = await page.evaluate(() => {
          const shown = [...document.querySelectorAll('h1, h2, h3, h4, h5, h6')].filter((h) => h.getClientRects().length);
          const found = [];
          const mains = shown.filter((h) => h.tagName === 'H1').length;
          if (mains !== 1) found.push(`${mains} main headings`);
          let last = 0;
          for (const h of shown) {
            const level = Number(h.tagName[1]);
            if (level > last + 1) found.push(`h${level} "${h.textContent.trim()}" after h${last}`);
            last = level;
          }
          return found;
        });
        assert.deepEqual(faults, [], name);
        assert.deepEqual(await auditFaults(page), [], name);
      }
    } finally {
      await answer(page, 'activity', null);
      await answer(page, 'cleanupReport', null);
    }
  });
});
