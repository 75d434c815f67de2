// Tweaks changed back outside Tessarune, against the program under Wine: a tweak is switched on
// through the page, the test then writes Windows' own value back behind the program's back, and
// the reloaded page marks it, names it once in the activity log and applies it again.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { dataFolder, stopAll, waitFor } from './harness.mjs';
import { interfaceForSuite, regSet, regValue } from './page-support.mjs';

after(stopAll);

const desktop = 'HKCU\\Control Panel\\Desktop';
const logFile = path.join(dataFolder, 'activity.log');

function changedBackLines() {
  if (!fs.existsSync(logFile)) return [];
  return fs.readFileSync(logFile, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l))
    .filter((e) => e.action === 'Changed back outside Tessarune');
}

// The page's own bridge call, as the page makes it.
const invoke = (page, ...args) => page.evaluate((a) => call(...a), args);

async function reload(page) {
  await page.reload();
  await page.locator('#overlay').waitFor({ state: 'detached', timeout: 60000 });
  await waitFor('the tweak list', () => page.evaluate(() => state.listed));
}

describe('tweaks changed back outside Tessarune', () => {
  let page;
  let before_ = null;
  before(() => {
    before_ = regValue(desktop, 'MenuShowDelay');
    regSet(desktop, 'MenuShowDelay', 'REG_SZ', '400');
  });
  interfaceForSuite({}, (opened) => { page = opened; });
  after(async () => {
    await invoke(page, 'setTweak', 'menudelay', false).catch(() => {});
    if (before_) regSet(desktop, 'MenuShowDelay', before_.type, before_.data);
  });

  test('a tweak turned back behind the program is marked, shown on the overview and logged once', async () => {
    await invoke(page, 'setTweak', 'menudelay', true);
    assert.equal(regValue(desktop, 'MenuShowDelay').data, '0');
    const logged = changedBackLines().length;
    regSet(desktop, 'MenuShowDelay', 'REG_SZ', '400');
    await reload(page);

    const card = page.locator('#changed-back');
    await card.waitFor();
    assert.equal(await page.locator('#changed-back-title').textContent(), '1 tweak was changed back outside Tessarune');
    assert.equal(await page.locator('#changed-back-names').textContent(), 'Instant menus');
    await page.click('.nav-item[data-page="tweaks"]');
    const tag = page.locator('#page-cat0 .card[data-id="menudelay"] .tag', { hasText: 'Changed back outside Tessarune' });
    assert.equal(await tag.count(), 1);

    await reload(page);
    const lines = changedBackLines().slice(logged);
    assert.deepEqual(lines.map((e) => e.detail), ['Instant menus'], 'named once, not again on the next look');
  });

  test('Apply again re-applies exactly those tweaks and the card goes', async () => {
    await page.click('.nav-item[data-page="home"]');
    await page.click('#apply-again');
    const done = page.locator('.dialog', { hasText: 'Tweaks applied again' });
    await done.waitFor();
    assert.deepEqual(await done.locator('.results li').allTextContents(), ['✓Instant menus']);
    assert.equal(regValue(desktop, 'MenuShowDelay').data, '0');
    await done.getByRole('button', { name: 'Done' }).click();
    assert.equal(await page.locator('#changed-back').isVisible(), false);
    assert.equal(await page.locator('#page-cat0 .card[data-id="menudelay"] .tag', { hasText: 'Changed back' }).count(), 0);
  });
});
