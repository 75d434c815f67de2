// The boost against the program under Wine, with real stand-in services and sleeper copies
// standing in for a game and a chat app: the watcher's automatic boost and its end reach the
// open page as events, and a boost survives the program being killed outright.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { closeBrowsers, dataFolder, prefix, runWine, startProgram, stopAll, waitFor } from './harness.mjs';
import { openInterface, serviceRunning, serviceState, toasts } from './page-support.mjs';

after(stopAll);

const build = process.env.TESSARUNE_BUILD || path.resolve(import.meta.dirname, '..', 'build');
const settingsFile = path.join(dataFolder, 'settings.json');
const sessionFile = path.join(dataFolder, 'boost-session.json');
const gameDir = 'Program Files/Steam/steamapps/common/Counter-Strike Global Offensive/game/bin/win64';
const chatDir = 'users/Public/TsrChat/app-1.0.9';

// A sleeper copy under the exe name, started in the prefix.
function startApp(folder, exe) {
  const dir = path.join(prefix, 'drive_c', folder);
  fs.mkdirSync(dir, { recursive: true });
  fs.copyFileSync(path.join(build, 'bin', 'sleeper.exe'), path.join(dir, exe));
  return runWine([`C:\\${folder.replaceAll('/', '\\')}\\${exe}`]);
}

// Records every boost event the page receives, then hands it on to the page's own handler.
const recordEvents = (page) => page.evaluate(() => {
  window.__events = [];
  const own = window.__boostEvent;
  window.__boostEvent = (event) => {
    window.__events.push(event.what);
    own(event);
  };
});
const events = (page) => page.evaluate(() => window.__events);
const boostIsOn = (page) => page.locator('#boost-restore').isVisible();

describe('the boost with the program', () => {
  let program;
  let page;
  let savedSettings = null;
  before(async () => {
    if (fs.existsSync(settingsFile)) savedSettings = fs.readFileSync(settingsFile);
    fs.mkdirSync(dataFolder, { recursive: true });
    fs.writeFileSync(settingsFile, JSON.stringify({ autoBoost: true }));
    fs.rmSync(sessionFile, { force: true });
    await serviceRunning('DiagTrack');
    program = await startProgram();
    page = await openInterface(program.url);
    await recordEvents(page);
  });
  after(async () => {
    await closeBrowsers();
    await program?.stop();
    if (savedSettings) fs.writeFileSync(settingsFile, savedSettings);
    else fs.rmSync(settingsFile, { force: true });
    fs.rmSync(sessionFile, { force: true });
  });

  test('a game starting and closing boosts and restores in the open page', async () => {
    assert.equal(await boostIsOn(page), false);
    const game = startApp(gameDir, 'cs2.exe');
    await waitFor('the started event', async () => (await events(page)).includes('started'), 30000);
    await waitFor('the page to show the boost', () => boostIsOn(page));
    assert.match(await page.locator('#boost-desc').textContent(), /^Boost is on for Counter-Strike 2:/);
    assert.ok((await toasts(page)).includes('Counter-Strike 2 started, so Tessarune boosted your PC'));
    assert.equal(JSON.parse(fs.readFileSync(sessionFile, 'utf8')).auto, true);
    await game.stop();
    await waitFor('the ended event', async () => (await events(page)).includes('ended'), 30000);
    await waitFor('the page to show the boost off', async () => !(await boostIsOn(page)));
    assert.deepEqual(await events(page), ['started', 'ended']);
    assert.equal(fs.existsSync(sessionFile), false);
  });

  test('a boost outlives a killed program, which closes its apps again and restores later', async () => {
    const chat = startApp(chatDir, 'TsrChat.exe');
    await page.locator('#boost-run').click();
    await page.locator('.dialog-title', { hasText: 'What Boost changed' }).waitFor();
    await page.locator('.dialog-buttons button', { hasText: 'Done' }).click();
    await chat.exited;
    const saved = fs.readFileSync(sessionFile, 'utf8');
    const session = JSON.parse(saved);
    assert.ok(session.closed.includes('TsrChat'));
    assert.ok(session.services.includes('DiagTrack'));
    assert.equal(serviceState('DiagTrack'), 'STOPPED');

    await closeBrowsers();
    await program.stop();  // SIGKILL: no clean exit
    program = await startProgram();
    page = await openInterface(program.url);
    await waitFor('the page to show the boost still on', () => boostIsOn(page));
    assert.equal(fs.readFileSync(sessionFile, 'utf8'), saved);

    const again = startApp(chatDir, 'TsrChat.exe');
    await waitFor('the guard to close the chat app again', () => !again.running, 20000);
    await waitFor('the page to count it', async () => /\(1 so far\)/.test(await page.locator('#boost-desc').textContent()), 20000);

    await page.locator('#boost-restore').click();
    await page.locator('.dialog-title', { hasText: 'Boost is off' }).waitFor();
    const started = await page.locator('.dialog li').allTextContents();
    assert.ok(started.includes('DiagTrack'), started.join(', '));
    await page.locator('.dialog-buttons button', { hasText: 'Done' }).click();
    assert.equal(serviceState('DiagTrack'), 'RUNNING');
    assert.equal(fs.existsSync(sessionFile), false);
  });
});
