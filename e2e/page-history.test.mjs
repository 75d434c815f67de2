// The History page against the program under Wine: activity.log is written before the program
// starts, an unfinished download of the program is planted in Downloads for the start-up
// clean-up to remove, and a failed read is given from the page side.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { dataFolder, prefix, stopAll, waitFor } from './harness.mjs';
import { answer, interfaceForSuite } from './page-support.mjs';
import { userFolder } from './used-pc.mjs';

after(stopAll);

const logFile = path.join(dataFolder, 'activity.log');
const download = path.join(userFolder(prefix), 'Downloads', 'Tessarune 3.9.9.exe.crdownload');

// Oldest first, as the program appends them; the middle line is not an entry.
const written = [
  { time: '2026-03-05T14:07:00+00:00', action: 'Turned on', detail: 'Visual effects' },
  'not a log line',
  { time: '2026-03-06T09:30:00+00:00', action: 'Boost', detail: '4 apps closed' },
];

// What the page shows for a logged time: the local short month and day, then the local hour and
// two-digit minutes.
function shown(time) {
  const when = new Date(time);
  return [when.toLocaleDateString('en-US', { month: 'short', day: 'numeric' }), String(when.getMinutes()).padStart(2, '0')];
}

describe('the History page', () => {
  let page;
  let savedLog = null;
  before(() => {
    if (fs.existsSync(logFile)) savedLog = fs.readFileSync(logFile);
    fs.mkdirSync(dataFolder, { recursive: true });
    fs.writeFileSync(logFile, written.map((l) => (typeof l === 'string' ? l : JSON.stringify(l))).join('\n') + '\n');
    fs.mkdirSync(path.dirname(download), { recursive: true });
    fs.writeFileSync(download, Buffer.alloc(2048, 7));
  });
  interfaceForSuite({}, (opened) => { page = opened; });
  after(() => {
    if (savedLog) fs.writeFileSync(logFile, savedLog);
    else fs.rmSync(logFile, { force: true });
    fs.rmSync(download, { force: true });
  });

  test('lists the log newest first with local times, under its main heading', async () => {
    await page.click('.nav-item[data-page="history"]');
    const rows = page.locator('#history-list .history-row');
    await waitFor('the history rows', async () => (await rows.count()) >= 2);
    assert.equal(await page.locator('#page-history h1').textContent(), 'History');
    const texts = await rows.allTextContents();
    // The program logs its own start-up clean-up too, so the written entries are the last two.
    const [boost, turnedOn] = texts.slice(-2);
    assert.match(boost, /Boost 4 apps closed$/);
    assert.match(turnedOn, /Turned on Visual effects$/);
    for (const [text, entry] of [[boost, written[2]], [turnedOn, written[0]]]) {
      const [day, minutes] = shown(entry.time);
      assert.ok(text.startsWith(day), `${text} starts with ${day}`);
      assert.match(text, new RegExp(`:${minutes}\\b`));
    }
    assert.equal(await rows.last().locator('strong').textContent(), 'Turned on');
  });

  test('shows the start-up clean-up in one line, with the details on click', async () => {
    assert.equal(fs.existsSync(download), false, 'the clean-up removed the unfinished download');
    const line = page.locator('#history-cleanup .history-cleanup');
    await line.waitFor();
    // The prefix may hold other leftovers of earlier runs; the planted download is one of them.
    assert.match(await line.textContent(), /^At start-up, Tessarune removed \d+ old versions? of Tessarune\. See details$/);
    await line.locator('button').click();
    const box = page.locator('.dialog');
    assert.equal(await box.locator('.dialog-title').textContent(), 'Start-up clean-up');
    assert.ok((await box.locator('.results li.ok').allTextContents()).includes('✓Tessarune 3.9.9.exe.crdownload (unfinished download)'));
    await page.keyboard.press('Escape');
    await box.waitFor({ state: 'detached' });
  });

  test('a copy left open is a failed row; no report means no line', async () => {
    await answer(page, 'cleanupReport', { result: { removed: [], kept: ['Tessarune 3.9.2.exe (open right now)', 'Tessarune 9.0.exe (newer, 9.0.0)'], renamed: '' } });
    await page.click('.nav-item[data-page="home"]');
    await page.click('.nav-item[data-page="history"]');
    const line = page.locator('#history-cleanup .history-cleanup');
    await waitFor('the open copy line', async () => (await line.textContent().catch(() => '')).includes("couldn't"));
    assert.equal(await line.textContent(), "At start-up, Tessarune couldn't remove 1 that was open. See details");
    await line.locator('button').click();
    const bad = page.locator('.dialog .results li.bad');
    assert.equal(await bad.count(), 1);
    assert.equal(await bad.textContent(), '✕Tessarune 3.9.2.exe (open right now)close it, then start Tessarune again to remove it');
    await page.keyboard.press('Escape');

    await answer(page, 'cleanupReport', { result: { removed: null, kept: null, renamed: '' } });
    await page.click('.nav-item[data-page="home"]');
    await page.click('.nav-item[data-page="history"]');
    await waitFor('the line to go', async () => (await line.count()) === 0);
    await answer(page, 'cleanupReport', null);
  });

  test('an empty log and a failed read both show the empty text', async () => {
    const empty = page.locator('#history-list .history-empty');
    for (const reply of [{ result: [] }, { error: 'the log could not be read' }]) {
      await answer(page, 'activity', reply);
      await page.click('.nav-item[data-page="home"]');
      await page.click('.nav-item[data-page="history"]');
      await empty.waitFor();
      assert.equal(await empty.textContent(), 'Nothing yet. Changes you make in Tessarune show up here.');
      assert.equal(await page.locator('#history-list .history-row').count(), 0);
    }
    await answer(page, 'activity', null);
  });
});
